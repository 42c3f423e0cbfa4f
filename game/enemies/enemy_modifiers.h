#pragma once
// The patrol of a calm enemy and the small appearance parts of enemies.
//
// Modifiers run while the enemy's AI is on: a rotator turns it on the spot at regular
// intervals, a movement walks it along the points of a path, pausing at each. Every move
// start, alert and kill stops all of an enemy's modifiers (Enemy::ResetMovementModifiers),
// so a rotator beside a movement only turns until the first walk starts.

#include "game/enemies/enemy_base.h"

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class MeshRenderer;
class RandomGenerator;
struct Material;
}  // namespace engine

namespace fletch {

class AnimatorController;
enum class TestEnemies;

class IEnemyModifier {
public:
    virtual ~IEnemyModifier() = default;
    virtual void Init(Enemy* enemy, AnimatorController* animatorController) = 0;
    // isNeedDelay: whether the modifier first waits its pause (the movement's stay).
    virtual void StartModifier(bool isNeedDelay) = 0;
    virtual void Stop() = 0;
};

// Turns the enemy by RotateOn degrees of yaw every cycle: wait DelayRotation, the Turn
// trigger, the turn over RotationTime, Idle. Incremental turns the same way every time, Yoyo
// alternates. A stopped rotator starts again from the enemy's rotation at that moment.
class EnemyRotator final : public IEnemyModifier {
public:
    explicit EnemyRotator(const EnemyRotatorSettings& settings) : _settings(settings) {}
    ~EnemyRotator() override;
    void Init(Enemy* enemy, AnimatorController* animatorController) override;
    // The flag is not used: the first cycle starts after StartDelay.
    void StartModifier(bool isNeedDelay) override;
    void Stop() override;
    float RotateOn() const { return _settings.RotateOn; }
    const EnemyRotatorSettings& Settings() const { return _settings; }

private:
    void StartCycle();

    EnemyRotatorSettings _settings;
    Enemy* _enemy = nullptr;
    AnimatorController* _animatorController = nullptr;
    engine::Tween _startWaitForRotate;
    engine::Sequence _modifierSequence;
    int _additionValue = 1;
};

// Walks the enemy to the active points below ParentPath (depth first), pausing DelayStay
// at each. Incremental loops from the last point to the first; Yoyo walks back and forth
// (four points: 0, 1, 2, 3, 2, 1, 0, 1, ...). A stopped movement resumes at the point after
// the one it was walking to.
class EnemyMovement final : public IEnemyModifier {
public:
    explicit EnemyMovement(const EnemyMovementSettings& settings) : _settings(settings) {}
    ~EnemyMovement() override;
    void Init(Enemy* enemy, AnimatorController* animatorController) override;
    void StartModifier(bool isNeedDelay) override;
    void Stop() override;
    ModifierLoopType LoopType() const { return _settings.LoopType; }
    engine::Transform* ParentPath() const { return _settings.ParentPath; }
    const std::vector<engine::Transform*>& Path() const { return _path; }
    // The next point it walks to.
    int IndexCurrentPoint() const { return _indexCurrentPoint; }

private:
    void Step();

    EnemyMovementSettings _settings;
    Enemy* _enemy = nullptr;
    std::vector<engine::Transform*> _path;
    engine::Tween _waitForMovement;
    int _indexCurrentPoint = 0;
    int _additionValue = 1;
};

// A set of accessories of which one at most is shown.
struct AdditionalObjectsGroup {
    std::string Name;                           // authoring label
    std::vector<engine::SceneObject*> Objects;  // a null slot shows none of the group
    // Hides all, then shows one slot drawn uniformly (nothing for an empty slot).
    void Randomize(engine::RandomGenerator& random) const;
};

// A skin and the faces that fit it.
struct EnemyMaterialDataForRandom {
    std::shared_ptr<engine::Material> Material;
    Emotion<EnemyEmotion> Emotions;
};

// Random looks for passengers in cars: accessory groups and a skin with its faces.
class EnemySkinRandomizer : public engine::Component {
public:
    std::vector<AdditionalObjectsGroup> _additionalObjectsGroups;
    std::vector<engine::MeshRenderer*> _renderers;  // the body parts that wear the skin
    std::vector<EnemyMaterialDataForRandom> _enemyMaterialDataForRandoms;
    void Randomize(Enemy& enemy);
};

struct TestEnemyData {
    TestEnemies Type{};
    std::shared_ptr<engine::Material> Material;
    std::shared_ptr<engine::Material> MaterialAfterDeath;
    std::vector<engine::MeshRenderer*> Character;
};

// The test skins of the debug menu: Stickman changes the material at Init, Terminator at
// Init and again at death.
class TestEnemyChanger : public engine::Component {
public:
    std::vector<TestEnemyData> _testEnemyDatas;
    void SetTest(TestEnemies testEnemies, Enemy* enemy);
};

// Authoring: the flat stickman material on the body.
class StickmanSwitcher : public engine::Component {
public:
    std::shared_ptr<engine::Material> _material;
    std::vector<engine::MeshRenderer*> _character;
    void SetStickman();
};

// Every renderer gets `material` as its shared material.
void SetRenderersMaterial(const std::vector<engine::MeshRenderer*>& renderers,
                          const std::shared_ptr<engine::Material>& material);

}  // namespace fletch
