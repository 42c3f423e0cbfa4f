/*
 * Runs a timed level in which pooled enemies come in waves and run to random destinations. Init
 * fills the weighted choice of pools and starts BuildRoutine, which builds the navigation mesh,
 * sends the first wave and fills the start box; SpawnEnemies then keeps rescheduling itself.
 * SpawnEnemy takes an enemy from its pool, lists it in _enemiesOnLevel and leaves RunEnemy to set
 * it moving a little later. An enemy that is killed or arrives is taken off that list by
 * RemoveEnemy. LevelStart starts the countdown, whose end sets the Win state.
 */
#include "game/flow/bonus_level.h"

#include "core/pools/pool.h"
#include "core/update/timer.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/world/navigation.h"
#include "game/enemies/alert_button.h"
#include "game/enemies/enemy.h"
#include "game/flow/box_random_point.h"
#include "game/flow/chase_level_markers.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/targets_manager.h"
#include "game/progression/dropper.h"
#include "game/vehicles/car_bot.h"
#include "ui/pages/gameplay_page.h"
#include "ui/pages/ui_timer.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>

namespace fletch {

std::unique_ptr<Timer> StartBonusCountdown(float seconds) {
    auto timer = std::make_unique<Timer>();
    // The callbacks capture nothing and look the game manager up at each call, so they hold no
    // pointer to a level or page that may be gone.
    timer
        ->OnUpdate([](float left) {
            // With 29.4 s left this shows 30 and with 0.4 s it shows 1, so the display does not
            // reach 0 while time is left.
            if (GameManager* g = GameManager::Instance())
                if (UiTimer* display = g->GetBonusLevelTimer())
                    display->SetTime(static_cast<int>(std::trunc(left)) + 1);
        })
        .OnComplete([] {
            GameManager* g = GameManager::Instance();
            // Only a level still being played is won: a loss or a page in between stays.
            if (!g || g->GetGameState() != GameState::Gameplay) return;
            if (Dropper* dropper = g->GetXpDropper()) dropper->ReturnAll();
            g->SetGameStateIfChanged(GameState::Win);
        });
    timer->PlayTimer(seconds);
    return timer;
}

BonusLevel::~BonusLevel() = default;

void BonusLevel::Init() {
    LevelBase::Init();
    _spawnChanceSelector.Clear();
    for (const BonusLevelSpawnerData& data : _parts.spawnerData) {
        Pool* pool = data.Pool;
        // The pool pointer is copied because data ends with the loop. A null pool still keeps its
        // weight in the draw, and SpawnEnemyOnLine then spawns nobody.
        _spawnChanceSelector.AddChance(data.Chance, [this, pool] { SpawnEnemyOnLine(pool); });
    }
    if (LevelManager* lm = Manager())
        if (engine::Transform* character = lm->SceneLinks().mainCharacter) {
            character->SetParent(nullptr, true);
            if (engine::Transform* start = StartLevelPoint())
                character->SetPosition(start->Position());
        }
    if (GameManager* gm = GameManager::Instance())
        if (GameplayPage* page = gm->GetGameplayPage()) page->GetProgressBar().SetFill(0.0f, true);
    StartRoutine(BuildRoutine());
    for (AlertButton* button : _parts.alertButtons)
        if (button) button->StartAlert();
}

engine::Routine BonusLevel::BuildRoutine() {
    co_await engine::WaitForEndOfFrame{};
    engine::SceneObject& root = GetSceneObject();
    auto* surface = root.GetComponent<engine::NavMeshSurface>();
    if (!surface) surface = root.AddComponent<engine::NavMeshSurface>();
    surface->BuildNavMesh();
    // The mesh has to be built first, since the agents of the spawned enemies walk on it.
    SpawnEnemies();
    // The first enemies stand in the start box, each kind equally likely.
    if (_parts.startRandomPoint && !_parts.spawnerData.empty()) {
        for (int i = 0; i < _startEnemiesCount; ++i) {
            const int kind = engine::Random::Range(0, static_cast<int>(_parts.spawnerData.size()));
            Pool* pool = _parts.spawnerData[static_cast<size_t>(kind)].Pool;
            if (!pool) continue;
            Enemy* enemy = SpawnEnemy(*pool, _parts.startRandomPoint->RandomPoint());
            if (!enemy) continue;
            glm::vec3 look = enemy->FollowPosition() - enemy->GetTransform().Position();
            // With the height removed the enemy turns without tilting. A point straight above or
            // below then leaves no direction, so the rotation stays as it was.
            look.y = 0.0f;
            if (glm::length(look) > 1e-4f)
                enemy->GetTransform().SetRotation(engine::LookRotation(look));
        }
    }
    _isBuilt = true;
}

void BonusLevel::SpawnEnemies() {
    if (!_isNeedSpawnEnemies) return;
    // The bound is drawn again before every check: with (1, 3) a second enemy comes half of
    // the time.
    for (int i = 0; i < engine::Random::Range(_rangeCountSpawn.x, _rangeCountSpawn.y); ++i)
        _spawnChanceSelector.SelectChance();
    // A direct call while a wave is pending replaces that wave, so two chains do not run side by
    // side.
    _delaySpawnTween.Kill();
    const float delay = engine::Random::Range(_rangeSpawnTime.x, _rangeSpawnTime.y);
    _delaySpawnTween =
        engine::Tweens::DelayedCall(delay, [this] { SpawnEnemies(); }).SetLink(&GetSceneObject());
}

void BonusLevel::SpawnEnemyOnLine(Pool* pool) {
    if (!pool || _parts.lineRandomPoints.empty()) return;
    const int line = engine::Random::Range(0, static_cast<int>(_parts.lineRandomPoints.size()));
    LineRandomPoint* point = _parts.lineRandomPoints[static_cast<size_t>(line)];
    if (point) SpawnEnemy(*pool, point->RandomPoint());
}

Enemy* BonusLevel::SpawnEnemy(Pool& pool, const glm::vec3& start) {
    Enemy* enemy = pool.Get<Enemy>([&start](Enemy* e) {
        if (!e) return;
        e->GetTransform().SetPosition(start);
        // The agent stays off until RunEnemy turns it on, and is moved along with the transform so
        // that both agree on the start.
        if (engine::NavMeshAgent* agent = e->Agent()) {
            agent->SetEnabled(false);
            agent->Warp(start);
        }
    });
    if (!enemy) {
        engine::Log::Error("BonusLevel: the pool {} gave no enemy", pool.GetSceneObject().Name());
        return nullptr;
    }
    engine::Transform* destination = nullptr;
    if (!_parts.destinations.empty())
        destination = _parts.destinations[static_cast<size_t>(
            engine::Random::Range(0, static_cast<int>(_parts.destinations.size())))];
    // Listed at once, so KillAllEnemies also reaches an enemy whose RunEnemy is still waiting.
    _enemiesOnLevel.push_back(enemy);
    enemy->OnKilled.Add(this, [this](bool, Enemy* e) { RemoveEnemy(e); });
    StartRoutine(RunEnemy(engine::Ref<Enemy>(enemy), destination));
    return enemy;
}

engine::Routine BonusLevel::RunEnemy(engine::Ref<Enemy> ref, engine::Transform* destination) {
    // Two frames for the agent to settle where the enemy was put.
    co_await engine::WaitForEndOfFrame{};
    co_await engine::WaitForFrame{};
    co_await engine::WaitForEndOfFrame{};
    Enemy* enemy = ref.Get();
    // The waits give the enemy time to be killed or destroyed; a dead one must not be set running.
    if (!enemy || !enemy->IsLive()) co_return;
    if (engine::NavMeshAgent* agent = enemy->Agent()) {
        agent->SetEnabled(true);
        agent->Warp(enemy->GetTransform().Position());
    }
    if (destination) enemy->MoveTo(*destination, true);
    enemy->SetEnableAI(true);
    enemy->Init();
    enemy->OnCompleteMovement([this](Enemy& e) {
        // Got away: back to the pool alive, no longer a target.
        RemoveEnemy(&e);
        if (auto* element = e.GetSceneObject().GetComponent<PoolableElement>()) element->Return();
    });
}

void BonusLevel::RemoveEnemy(Enemy* enemy) {
    if (!enemy) return;
    // Pooled enemies are used again, so a subscription left behind would add to the one the next
    // SpawnEnemy makes and call this method twice.
    enemy->OnKilled.RemoveAll(this);
    _enemiesOnLevel.erase(std::remove(_enemiesOnLevel.begin(), _enemiesOnLevel.end(), enemy),
                          _enemiesOnLevel.end());
}

void BonusLevel::LevelStart() {
    LevelBase::LevelStart();
    GameManager* gm = GameManager::Instance();
    if (gm && gm->GetTargetsManager()) gm->GetTargetsManager()->DisableAllTargets();
    // A second LevelStart ends the earlier countdown before its own begins.
    StopLevelTimer();
    _timerLevelDuratuion = StartBonusCountdown(_levelDuration);
}

void BonusLevel::LevelWin() {
    LevelBase::LevelWin();
    // The pending delayed call is left to fire; SpawnEnemies then returns at its first check and
    // schedules nothing more.
    _isNeedSpawnEnemies = false;
}

void BonusLevel::KillAllEnemies(const glm::vec3& ammoHitPosition) {
    const KillEffect effect = SelectedBowKillEffect();
    // Walked from the back, since a kill takes its entry out through OnKilled and shifts only the
    // entries after it, which are already done.
    for (int i = static_cast<int>(_enemiesOnLevel.size()) - 1; i >= 0; --i) {
        // Kills remove entries: an index may have fallen past the end.
        if (i >= static_cast<int>(_enemiesOnLevel.size())) continue;
        Enemy* enemy = _enemiesOnLevel[static_cast<size_t>(i)];
        const glm::vec3 head = enemy->HeadPoint().Position();
        const glm::vec3 d = head - ammoHitPosition;
        const float length = glm::length(d);
        // The direction is d scaled to length 1: a head 2 above the hit gives (0, 1, 0). At 1e-5
        // or closer a zero vector is passed, which avoids dividing by almost nothing.
        enemy->StartKillEffect(effect, head, length > 1e-5f ? d / length : glm::vec3(0.0f), false);
        enemy->Kill(ammoHitPosition);
        enemy->AddForce(enemy->GetTransform().Position() - ammoHitPosition);
    }
}

void BonusLevel::StopLevelTimer() {
    if (_timerLevelDuratuion) _timerLevelDuratuion->StopTimer();
    _timerLevelDuratuion.reset();
}

void BonusLevel::OnDestroy() {
    StopLevelTimer();
    _delaySpawnTween.Kill();
    // The enemies live in the level's pools and go with it (they may already be gone).
    _enemiesOnLevel.clear();
}

}  // namespace fletch
