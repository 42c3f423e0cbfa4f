/*
 * Runs a calm enemy's patrol from tweens and applies materials and accessories to its body. A
 * modifier needs Init before StartModifier, then keeps itself going: the rotator builds its next
 * sequence at the end of the last, and the movement is started again when a walk completes. The
 * tween callbacks capture the modifier itself, so Stop kills the handles and the destructors call
 * it. The material changes below pass through SetRenderersMaterial.
 */
#include "game/enemies/enemy_modifiers.h"

#include "core/animation/animator_controller.h"
#include "game/enemies/enemy_base.h"
#include "game/flow/game_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/mesh_renderer.h"

#include <glm/gtc/quaternion.hpp>

namespace fletch {

namespace {

// An inactive child hides its whole subtree. With A (active, holding A1 and an inactive A2) beside
// B, the result is A, A1, B; the parent itself is not a point.
void CollectActive(engine::Transform& parent, std::vector<engine::Transform*>& out) {
    for (engine::Transform* child : parent.Children()) {
        if (!child->GetSceneObject().ActiveSelf()) continue;
        out.push_back(child);
        CollectActive(*child, out);
    }
}

}  // namespace

// EnemyRotator -------------------------------------------------------------------------------

EnemyRotator::~EnemyRotator() {
    Stop();
}

void EnemyRotator::Init(Enemy* enemy, AnimatorController* animatorController) {
    _enemy = enemy;
    _animatorController = animatorController;
}

void EnemyRotator::StartModifier(bool isNeedDelay) {
    (void)isNeedDelay;
    if (!_enemy) return;
    // A second start would otherwise leave two cycles turning the enemy.
    Stop();
    _startWaitForRotate = engine::Tweens::DelayedCall(_settings.StartDelay, [this] {
                              StartCycle();
                          }).SetLink(&_enemy->GetSceneObject());
}

void EnemyRotator::StartCycle() {
    engine::Transform& t = _enemy->GetTransform();
    // The turn is measured from where the enemy faces when the cycle is made.
    const glm::quat to = glm::angleAxis(glm::radians(_settings.RotateOn * float(_additionValue)),
                                        glm::vec3(0.0f, 1.0f, 0.0f)) *
                         t.Rotation();
    _modifierSequence = engine::Tweens::Sequence();
    _modifierSequence.SetLink(&_enemy->GetSceneObject());
    _modifierSequence.AppendInterval(_settings.DelayRotation);
    _modifierSequence.AppendCallback(
        [this] { _enemy->SetAnimationTrigger(EnemyAnimationType::Turn); });
    _modifierSequence.Append(engine::Tweens::Rotate(t, to, _settings.RotationTime));
    _modifierSequence.AppendCallback([this] {
        // With RotateOn 90, Yoyo faces 0, 90, 0, 90 and Incremental 0, 90, 180, 270.
        if (_settings.LoopType == ModifierLoopType::Yoyo) _additionValue = -_additionValue;
        StartCycle();
        _enemy->SetAnimationTrigger(EnemyAnimationType::Idle);
    });
}

void EnemyRotator::Stop() {
    _startWaitForRotate.Kill();
    _modifierSequence.Kill();
}

// EnemyMovement ------------------------------------------------------------------------------

EnemyMovement::~EnemyMovement() {
    Stop();
}

void EnemyMovement::Init(Enemy* enemy, AnimatorController* animatorController) {
    (void)animatorController;
    _enemy = enemy;
    _path.clear();
    if (_settings.ParentPath) CollectActive(*_settings.ParentPath, _path);
    // Yoyo with one point would step off the path: at index 0 of 1 the direction flips to -1 and
    // the index becomes -1.
    const size_t needed = _settings.LoopType == ModifierLoopType::Yoyo ? 2 : 1;
    if (_path.size() < needed)
        engine::Log::Error(
            "Enemy '{}': its patrol path needs at least {} active point(s), has {}; "
            "it stands still",
            enemy ? enemy->GetSceneObject().Name() : std::string("?"), needed, _path.size());
}

void EnemyMovement::StartModifier(bool isNeedDelay) {
    if (!_enemy) return;
    const size_t needed = _settings.LoopType == ModifierLoopType::Yoyo ? 2 : 1;
    // Init has already logged this, so a short path ends quietly here.
    if (_path.size() < needed) return;
    _waitForMovement.Kill();
    _waitForMovement =
        engine::Tweens::DelayedCall(isNeedDelay ? _settings.DelayStay : 0.0f, [this] {
            Step();
        }).SetLink(&_enemy->GetSceneObject());
}

void EnemyMovement::Step() {
    engine::Transform* point = _path[static_cast<size_t>(_indexCurrentPoint)];
    // The next step hangs on this walk's completion, with the stay in between; the index below
    // moves on at once, not on arrival.
    _enemy->MoveTo(*point, false).OnCompleteMovement([this](Enemy&) { StartModifier(true); });
    const int count = static_cast<int>(_path.size());
    if (_settings.LoopType == ModifierLoopType::Incremental) {
        _indexCurrentPoint = (_indexCurrentPoint + 1) % count;
        return;
    }
    // Turns round at the ends before stepping: of four points, 3 going up leads to 2, and 0 going
    // down leads to 1.
    if ((_additionValue > 0 && _indexCurrentPoint >= count - 1) ||
        (_additionValue < 0 && _indexCurrentPoint <= 0))
        _additionValue = -_additionValue;
    _indexCurrentPoint += _additionValue;
}

void EnemyMovement::Stop() {
    // Cancels the pause alone. A walk under way belongs to the enemy, which is why EnemyWithRadio
    // calls StopMovement as well.
    _waitForMovement.Kill();
}

// Looks --------------------------------------------------------------------------------------

void SetRenderersMaterial(const std::vector<engine::MeshRenderer*>& renderers,
                          const std::shared_ptr<engine::Material>& material) {
    // Without a material the renderers keep what they wear.
    if (!material) return;
    for (engine::MeshRenderer* r : renderers)
        if (r) r->SetMaterial(material);
}

void AdditionalObjectsGroup::Randomize(engine::RandomGenerator& random) const {
    if (Objects.empty()) return;
    for (engine::SceneObject* o : Objects)
        if (o) o->SetActive(false);
    if (engine::SceneObject* chosen =
            Objects[static_cast<size_t>(random.Range(0, static_cast<int>(Objects.size())))])
        chosen->SetActive(true);
}

void EnemySkinRandomizer::Randomize(Enemy& enemy) {
    // Groups draw first, then the skin, all from the engine's generator, so another group shifts
    // the draws after it.
    engine::RandomGenerator& random = GetEngine().GetRandom();
    for (const AdditionalObjectsGroup& group : _additionalObjectsGroups) group.Randomize(random);
    if (_enemyMaterialDataForRandoms.empty()) return;
    const EnemyMaterialDataForRandom& skin = _enemyMaterialDataForRandoms[static_cast<size_t>(
        random.Range(0, static_cast<int>(_enemyMaterialDataForRandoms.size())))];
    SetRenderersMaterial(_renderers, skin.Material);
    if (EnemyBase* body = enemy.GetEnemyBase()) body->SetEmotionData(skin.Emotions);
}

void TestEnemyChanger::SetTest(TestEnemies testEnemies, Enemy* enemy) {
    if (testEnemies == TestEnemies::Nan) return;
    for (const TestEnemyData& data : _testEnemyDatas) {
        if (data.Type != testEnemies) continue;
        SetRenderersMaterial(data.Character, data.Material);
        if (testEnemies == TestEnemies::Terminator && enemy && data.MaterialAfterDeath) {
            // The handler runs at the kill, after this call has returned, so it holds its own
            // copies of the list and the material. The renderers are plain pointers and must still
            // exist then.
            std::vector<engine::MeshRenderer*> character = data.Character;
            std::shared_ptr<engine::Material> after = data.MaterialAfterDeath;
            enemy->OnKilled.Add(
                [character, after](bool, Enemy*) { SetRenderersMaterial(character, after); });
        }
        return;
    }
}

void StickmanSwitcher::SetStickman() {
    SetRenderersMaterial(_character, _material);
}

}  // namespace fletch
