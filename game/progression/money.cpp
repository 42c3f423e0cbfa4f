/*
 * Moves a pooled coin by tweens first and, after a ground drop, by a homing step in Update. Init
 * has to run before the coin is used, because it subscribes OnReturned, where the XP is credited
 * and the state is cleared for the next use. Drop ends its sequence by raising _isMoveToCollect,
 * which lets Update chase the character; DynamicDrop never raises it and ends the coin when its
 * path completes. With a PoolableElement present, both routes finish through its Return.
 */
#include "game/progression/money.h"

#include "core/helpers/math_extensions.h"
#include "core/helpers/random_extensions.h"
#include "core/pools/pool.h"
#include "engine/core/time.h"
#include "engine/world/physics_system.h"
#include "game/flow/game_manager.h"
#include "game/player/main_character.h"

#include <glm/geometric.hpp>

#include <limits>

namespace fletch {
namespace {

constexpr float kUnlimitedSpeed = std::numeric_limits<float>::infinity();

MainCharacter* Collector() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->GetMainCharacter() : nullptr;
}

}  // namespace

void Money::Init() {
    // A coin is reused many times; without this guard it would subscribe again and credit its XP
    // more than once per return.
    if (_isInited) return;
    _isInited = true;
    _poolableElement = GetSceneObject().GetComponent<PoolableElement>();
    if (_poolableElement) _poolableElement->OnReturned.Add(this, &Money::OnReturned);
    // A larger factor means a slower coin, since it multiplies the smoothing time: at 60 frames
    // per second 6 gives 0.1 s and 8 gives about 0.13 s.
    _movementSpeed = RandomExtensions::Randomize(kMinMovementSpeed, kMaxMovementSpeed);
}

void Money::Drop(const glm::vec3& endPosition) {
    glm::vec3 target = endPosition;
    engine::PhysicsHit hit;
    // Over a gap nothing is hit and the coin keeps the height it was given.
    if (engine::Physics::Raycast(endPosition + glm::vec3(0.0f, kRaycastHeight, 0.0f),
                                 glm::vec3(0.0f, -1.0f, 0.0f), hit)) {
        target.y = hit.point.y + kHoverHeight;
    }
    // A sequence left from an earlier drop would pull the same transform and could raise the
    // homing flag too early.
    _dropSequence.Kill();
    _dropSequence =
        engine::Tweens::Sequence()
            .Append(engine::Tweens::Jump(GetTransform(), target, kJumpHeight, 1, kJumpTime)
                        .SetEase(engine::Ease::Linear))
            .AppendInterval(kRestTime)
            .AppendCallback([this] { _isMoveToCollect = true; })
            .SetLink(&GetSceneObject());
    Spin();
}

void Money::DynamicDrop(const glm::vec3& middleLocalPosition, const glm::vec3& endLocalPosition,
                        float moveDuration) {
    _pathTween.Kill();
    engine::PathOptions options;
    options.resolution = 10;
    options.local = true;
    // The completion works on these copies. Without a pool element the coin is only hidden, so
    // OnReturned is not reached from here and no XP is credited.
    PoolableElement* element = _poolableElement;
    engine::SceneObject* self = &GetSceneObject();
    _pathTween = engine::Tweens::Path(GetTransform(), {middleLocalPosition, endLocalPosition},
                                      moveDuration, options)
                     .SetEase(engine::Ease::InSine)
                     .OnComplete([element, self] {
                         if (element)
                             element->Return();
                         else
                             self->SetActive(false);
                     });
    Spin();
}

void Money::Spin() {
    if (!_visual) return;
    // The spin loops without end, so the old one has to go before a new one starts.
    engine::Tweens::Kill(_visual);
    engine::Tweens::LocalRotate(*_visual, glm::vec3(0.0f, kSpinStep, 0.0f), kSpinStepTime)
        .SetRelative()
        .SetEase(engine::Ease::Linear)
        .SetLoops(-1, engine::LoopType::Incremental);
}

void Money::Update() {
    if (!_isMoveToCollect) return;
    MainCharacter* collector = Collector();
    if (!collector) return;
    const float dt = engine::Time::DeltaTime();
    // A paused frame would also make the smoothing time zero.
    if (dt <= 0.0f) return;
    const glm::vec3 target = collector->GetTransform().Position();
    glm::vec3 p = GetTransform().Position();
    // A critically damped step per axis; the smoothing time shrinks with the frame, so the
    // coin closes in within a few frames whatever the frame rate.
    const float smoothTime = dt * _movementSpeed;
    for (int i = 0; i < 3; ++i) {
        p[i] = MathExtensions::SmoothDamp(p[i], target[i], _movementVelocity[i], smoothTime,
                                          kUnlimitedSpeed, dt);
    }
    GetTransform().SetPosition(p);
    if (glm::distance(p, target) < kCollectDistance) {
        if (_poolableElement) _poolableElement->Return();
    }
}

void Money::OnReturned() {
    if (MainCharacter* collector = Collector()) collector->CollectXp(kXpPerCoin);
    _dropSequence.Kill();
    _pathTween.Kill();
    // Cleared so that the next drop neither homes at once nor starts with the speed of the last
    // flight.
    _isMoveToCollect = false;
    _movementVelocity = glm::vec3(0.0f);
    if (_visual) {
        engine::Tweens::Kill(_visual);
        _visual->SetLocalRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
}

}  // namespace fletch
