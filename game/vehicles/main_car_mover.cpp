/*
 * Drives the player's car, keeps its lives and plays its last swerve when the level is lost.
 * FixedUpdate moves the rigidbody and records the position that the lose animation later uses to
 * find its heading. Damage takes one life per hit, and the number of lives lost picks which
 * tailgate look is shown. Start, SetLiveCount and Damage share one guarded setup, so they may come
 * in any order.
 */
#include "game/vehicles/main_car_mover.h"

#include "core/audio/audio_manager.h"
#include "core/audio/sound_enums.h"
#include "core/helpers/random_extensions.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/world/rigidbody.h"
#include "game/flow/game_manager.h"
#include "game/player/main_character.h"
#include "ui/pages/fade_screen.h"

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace fletch {

void MainCarMover::SetParts(engine::Transform* characterPivot, engine::Rigidbody* rigidbody,
                            std::vector<engine::SceneObject*> doorsByDamage) {
    _characterPivot = characterPivot;
    _rigidbody = rigidbody;
    _doorsByDamage = std::move(doorsByDamage);
}

void MainCarMover::Start() {
    if (_started) return;
    // Later calls return above, so the engine's own Start cannot refill lives that SetLiveCount or
    // Damage has already changed.
    _started = true;
    _liveCount = _life;
    _lastPosition = GetTransform().Position();
}

void MainCarMover::ShowDoor(int index) {
    for (size_t i = 0; i < _doorsByDamage.size(); ++i)
        if (_doorsByDamage[i]) _doorsByDamage[i]->SetActive(static_cast<int>(i) == index);
}

void MainCarMover::SetLiveCount(int lives) {
    Start();
    _liveCount = std::clamp(lives, 1, std::max(1, _life));
    // The index is the number of lives lost, held to the last look: with three looks and _life at
    // 5, one life left gives 4, which becomes 2.
    ShowDoor(std::min(_life - _liveCount, static_cast<int>(_doorsByDamage.size()) - 1));
}

void MainCarMover::FixedUpdate() {
    const float dt = engine::Time::FixedDeltaTime();
    if (_isMovement && _rigidbody) {
        _rigidbody->MovePosition(_rigidbody->Position() + _velocityMovement * _speedMovement * dt);
    }
    // Recorded even when the car is not driving, because the lose animation clears _isMovement and
    // still measures its heading from here.
    _lastPosition = _rigidbody ? _rigidbody->Position() : GetTransform().Position();
    if (!_isMovement) return;
    _timeToRandomShake -= dt;
    if (_timeToRandomShake <= 0.0f) {
        if (GameManager* gm = GameManager::Instance(); gm && gm->GetMainCharacter())
            gm->GetMainCharacter()->ShakeCamera(0.4f, 0.025f, 8, 10.0f);
        _timeToRandomShake = RandomExtensions::Randomize(kShakeMin, kShakeMax);
    }
}

void MainCarMover::Damage() {
    GameManager* gm = GameManager::Instance();
    // Hits count only during gameplay, so none takes a life once the state has changed to Lose.
    if (!gm || gm->GetGameState() != GameState::Gameplay) return;
    Start();
    if (AudioManager* audio = AudioManager::Instance()) {
        SoundSettings s;
        s.Volume = kDamageVolume;
        audio->PlayRandomSound<Core::SoundHitWithMainCar>(s);
    }
    if (BloodScreen* blood = gm->GetBloodScreen()) blood->Show(0.2f, 2.0f);
    if (MainCharacter* mc = gm->GetMainCharacter()) mc->ShakeCamera(0.8f, 0.1f, 7, 0.0f);
    const int old = _liveCount;
    _liveCount -= 1;
    if (_liveCount < 1) {
        gm->SetGameStateIfChanged(GameState::Lose);
        // The last hit leaves before the looks are switched, so the car keeps the one it had.
        return;
    }
    // With _life at 3, the first hit takes the count from 3 to 2, hiding look 0 and showing look
    // 1.
    const int hide = _life - old;
    const int show = _life - _liveCount;
    const int n = static_cast<int>(_doorsByDamage.size());
    if (hide >= 0 && hide < n && _doorsByDamage[hide]) _doorsByDamage[hide]->SetActive(false);
    if (show >= 0 && show < n && _doorsByDamage[show]) _doorsByDamage[show]->SetActive(true);
}

glm::vec3 MainCarMover::GetRandomFollowPoint(int side) const {
    const engine::Transform& t = GetTransform();
    const float r = RandomExtensions::Randomize(-_roadSize * 0.5f, _roadSize * 0.5f);
    glm::vec3 p = t.Position() - _distanceForFollow * t.Forward() + r * t.Right();
    // A side replaces the random world x with a fixed lane, kSideLane to either side of the car
    // for 1 or -1; zero keeps the random spot across the road.
    if (side != 0) p.x = t.Position().x + kSideLane * static_cast<float>(side);
    return p;
}

void MainCarMover::StarLoseAnimation() {
    // Stops FixedUpdate from moving the body, so that the path tween alone drives the car.
    _isMovement = false;
    engine::Transform& t = GetTransform();
    const glm::vec3 p = t.Position();
    const std::vector<glm::vec3> path = {p + 10.0f * t.Forward(),
                                         p + 15.0f * t.Forward() + 5.0f * t.Right()};
    engine::PathOptions options;
    options.resolution = 10;
    _loseTween.Kill();
    _loseTween = engine::Tweens::Path(t, path, kLoseTime, options)
                     .SetEase(engine::Ease::OutSine)
                     .OnUpdate([this] {
                         engine::Transform& tr = GetTransform();
                         const glm::vec3 d = tr.Position() - _lastPosition;
                         // A step this short has no usable direction, so the car keeps its
                         // rotation.
                         if (glm::length(d) < 1e-5f) return;
                         // Played on game time, stepped per frame.
                         const float k =
                             std::clamp(kLoseTurnRate * engine::Time::DeltaTime(), 0.0f, 1.0f);
                         // Each frame closes a fraction k of the remaining angle: 0.1 turns a 30
                         // degree gap into 27. The clamp to 1 keeps a long frame from turning past
                         // the heading.
                         tr.SetRotation(glm::slerp(tr.Rotation(), engine::LookRotation(d), k));
                     })
                     .SetLink(&GetSceneObject());
}

void MainCarMover::OnDestroy() {
    // The tween's update callback holds this object, so it must not outlive it.
    _loseTween.Kill();
}

}  // namespace fletch
