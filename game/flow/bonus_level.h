#pragma once
// A bonus level: a timed shooting gallery. The character stands still and looks at the
// scene while bonus enemies keep coming in along authored spawn lines and run to authored
// destinations; every kill is experience. Enemies that get to their destination leave
// alive and go back to their pool. Bonus enemies see nothing, so the level always ends when
// its countdown runs out during Gameplay, as a win.
//
// Waves already run while the start screen is shown; the countdown starts with the level.

#include "core/helpers/chance_selector.h"
#include "core/update/timer.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/tween/tween.h"
#include "game/flow/level_base.h"

#include <glm/vec2.hpp>

#include <memory>
#include <vector>

namespace fletch {

class AlertButton;
class BoxRandomPoint;
class Enemy;
class LineRandomPoint;
class Pool;

// One enemy kind of a bonus level: the pool its enemies come from and its weight.
struct BonusLevelSpawnerData {
    fletch::Pool* Pool = nullptr;
    float Chance = 1.0f;  // relative weight, >= 0
};

// The countdown of both bonus kinds: every frame the bonus timer display shows the seconds
// left truncated plus 1; when it ends during Gameplay the experience drops still flying are
// taken back and the level is won (any other state is left as it is).
std::unique_ptr<Timer> StartBonusCountdown(float seconds);

class BonusLevel : public LevelBase {
public:
    float _levelDuration = 30.0f;           // game s of the countdown, > 0
    int _startEnemiesCount = 5;             // enemies placed when the level is built, >= 0
    glm::ivec2 _rangeCountSpawn{1, 3};      // bound of the enemies per wave [min, max), >= 1
    glm::vec2 _rangeSpawnTime{3.0f, 4.0f};  // game s between waves, [min, max], > 0

    LevelType ClassLevelType() const override { return LevelType::Bonus; }

    // Authoring: set by the level's builder.
    struct Parts {
        engine::Transform* lookPoint = nullptr;
        BoxRandomPoint* startRandomPoint = nullptr;
        std::vector<LineRandomPoint*> lineRandomPoints;
        std::vector<engine::Transform*> destinations;
        std::vector<BonusLevelSpawnerData> spawnerData;
        std::vector<AlertButton*> alertButtons;
    };
    void SetParts(Parts parts) { _parts = std::move(parts); }
    const Parts& GetParts() const { return _parts; }

    // Where the character looks; null when not authored.
    engine::Transform* LookPoint() const { return _parts.lookPoint; }
    // The enemies running (not killed, not arrived).
    const std::vector<Enemy*>& EnemiesOnLevel() const { return _enemiesOnLevel; }
    bool IsNeedSpawnEnemies() const { return _isNeedSpawnEnemies; }
    const ChanceSelector<>& SpawnChanceSelector() const { return _spawnChanceSelector; }
    // The countdown; null before LevelStart.
    const Timer* LevelTimer() const { return _timerLevelDuratuion.get(); }
    // Whether the build routine has run (navigation mesh, first wave, start enemies).
    bool IsBuilt() const { return _isBuilt; }

    void Init() override;
    void LevelStart() override;
    void LevelWin() override;
    void KillAllEnemies(const glm::vec3& ammoHitPosition) override;

    // One wave, then the next one scheduled.
    void SpawnEnemies();
    // One enemy of `pool` at `start`, running to a random destination; null when the pool
    // gave none.
    Enemy* SpawnEnemy(Pool& pool, const glm::vec3& start);

    ~BonusLevel() override;

protected:
    void OnDestroy() override;

private:
    engine::Routine BuildRoutine();
    engine::Routine RunEnemy(engine::Ref<Enemy> enemy, engine::Transform* destination);
    void SpawnEnemyOnLine(Pool* pool);
    void RemoveEnemy(Enemy* enemy);
    void StopLevelTimer();

    Parts _parts;
    std::vector<Enemy*> _enemiesOnLevel;
    bool _isNeedSpawnEnemies = true;
    bool _isBuilt = false;
    ChanceSelector<> _spawnChanceSelector;
    std::unique_ptr<Timer> _timerLevelDuratuion;
    engine::Tween _delaySpawnTween;
};

}  // namespace fletch
