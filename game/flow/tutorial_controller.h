#pragma once
// The two level indices that drive the teaching on the first levels, and the stored
// tutorial steps ("TutorialState." + the step's name = 1 when complete).

#include "core/helpers/action.h"
#include "engine/core/object.h"

#include "engine/tween/tween.h"

#include <glm/vec4.hpp>

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Graphic;
class MeshRenderer;
}  // namespace engine

namespace fletch {

class Enemy;
class KeyCageBase;

enum class TutorialState { FirstShoot = 0, FirstShootOnLevelWithCar = 1 };

// Hint texts and sprites placed in a level: hidden at first, shown with a 0.3 s fade when
// the level starts (the first tap) and hidden again with a fade when the character leaves
// the first station of an escape level. On other kinds of level they stay once shown.
class TutorialText : public engine::Behaviour {
public:
    static constexpr float kFadeTime = 0.3f;  // seconds

    // Screen texts or images (their colour's alpha is faded) and world sprites (their own
    // material's alpha).
    std::vector<engine::Graphic*> _texts;
    std::vector<engine::MeshRenderer*> _sprites;

    // Alpha 1 (active) or 0, at once or over 0.3 s; running fades are stopped first.
    void SetActive(bool active, bool isInst);
    // The alpha of the first text or sprite (1 when there is none).
    float Alpha() const;

protected:
    void Start() override;
    void OnDestroy() override;

private:
    std::vector<engine::Tween> _fades;
    Subscription _onStarted;
    Subscription _onCompleted;
};

// A pointing finger that loops for ever through the points under `_path` (every active
// transform below it, in hierarchy order), on a Catmull-Rom curve, one lap per `_duration`.
class InfinityFinger : public engine::Behaviour {
public:
    engine::Transform* _path = nullptr;
    float _duration = 2.0f;  // seconds per lap, > 0

    bool IsLooping() const { return _loop.IsActive(); }

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Tween _loop;
};

class TutorialController : public engine::Behaviour {
public:
    int _superShootTutorialIndex = 2;  // stored level index on which the super shot is taught
    int _tutorialsCount = 5;           // opening levels that count as tutorial levels

    int SuperShootTutorialIndex() const { return _superShootTutorialIndex; }
    int TutorialsCount() const { return _tutorialsCount; }
    // While the stored level is below TutorialsCount and is not the super-shot level.
    bool IsNeedEnemyTargets() const;
    void EnableEnemiesTargets(const std::vector<Enemy*>& enemies,
                              const std::function<void(Enemy*)>& onKilledEnemy,
                              bool isDisableAfterKill);
    // A loot-key marker 0.5 m above each cage of the list.
    void EnableLootKeysTargets(const std::vector<KeyCageBase*>& lootKeys);

    static bool IsComplete(TutorialState state);
    static void SetComplete(TutorialState state);
    static std::string GetKeyName(TutorialState state);
};

}  // namespace fletch
