#pragma once
// The two level indices that drive the teaching on the first levels, and the stored
// tutorial steps ("TutorialState." + the step's name = 1 when complete).

#include "core/helpers/action.h"
#include "engine/core/object.h"

#include <string>
#include <vector>

namespace fletch {

class Enemy;

enum class TutorialState { FirstShoot = 0, FirstShootOnLevelWithCar = 1 };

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

    static bool IsComplete(TutorialState state);
    static void SetComplete(TutorialState state);
    static std::string GetKeyName(TutorialState state);
};

}  // namespace fletch
