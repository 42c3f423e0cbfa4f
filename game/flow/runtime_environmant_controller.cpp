/*
 * Keeps a fixed-length strip of pooled road pieces moving with the target and hands out enemy
 * spawn points from it. Init lays the first pieces, then FixedUpdate recycles the rearmost one
 * whenever the target reaches the front one. Both draw through TakePiece, which frees a piece's
 * spawn points again. The list must stay ordered from farthest behind to farthest ahead, since
 * FixedUpdate relies on its two ends.
 */
#include "game/flow/runtime_environmant_controller.h"

#include "core/helpers/collection_extensions.h"
#include "core/pools/pool.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_theme.h"

#include <fmt/format.h>
#include <glm/common.hpp>

#include <algorithm>
#include <cmath>

namespace fletch {

void RuntimeEnvironmentObject::SetEnemySpawnPoints(std::vector<engine::Transform*> points) {
    _enemySpawnPoints = std::move(points);
    RefillSpawnPoints();
}

// The absolute value keeps lengths positive on a turned piece: a z extent of 40 turned half round
// the y axis becomes -40, then 40 again.
glm::vec3 RuntimeEnvironmentObject::Size() const {
    return glm::abs(GetTransform().TransformVector(_size));
}

PoolableElement* RuntimeEnvironmentObject::GetPoolableElement() const {
    return GetSceneObject().GetComponent<PoolableElement>();
}

engine::Transform* RuntimeEnvironmentObject::GetRandomSpawnPoint() const {
    if (_unusedSpawnPoints.empty()) return nullptr;
    const int i = engine::Random::Range(0, static_cast<int>(_unusedSpawnPoints.size()));
    return _unusedSpawnPoints[static_cast<size_t>(i)];
}

// A point that is unknown or already used is ignored.
void RuntimeEnvironmentObject::UseSpawnPoint(engine::Transform* spawnPoint) {
    auto it = std::find(_unusedSpawnPoints.begin(), _unusedSpawnPoints.end(), spawnPoint);
    if (it != _unusedSpawnPoints.end()) _unusedSpawnPoints.erase(it);
}

void RuntimeEnvironmentObject::RefillSpawnPoints() {
    _unusedSpawnPoints = _enemySpawnPoints;
}

void RuntimeEnvironmentObject::Start() {
    GameManager* gm = GameManager::Instance();
    LevelManager* lm = gm ? gm->GetLevelManager() : nullptr;
    // Falls back to Day when there is no level manager to ask.
    const LevelThemeType theme = lm ? lm->CurrentLevel().Theme() : LevelThemeType::Day;
    for (LevelThemeObject* object : _levelThemeObjects)
        if (object) object->SetTheme(theme);
}

RuntimeEnvironmentObject* RuntimeEnvironmantController::TakePiece() {
    Pool* pool = _controlledRandom.GetRandom();
    if (!pool) return nullptr;
    auto* piece = pool->Get<RuntimeEnvironmentObject>([](RuntimeEnvironmentObject* p) {
        if (p) p->RefillSpawnPoints();
    });
    if (!piece)
        engine::Log::Error(
            "RuntimeEnvironmantController: a road piece template has no "
            "RuntimeEnvironmentObject");
    return piece;
}

void RuntimeEnvironmantController::Init() {
    std::vector<Pool*> pools;
    for (size_t i = 0; i < _environments.size(); ++i) {
        if (Pool* pool = Pool::Create(_environments[i], 2, fmt::format("Pool_Environment_{}", i),
                                      &GetTransform(), PoolType::Default))
            pools.push_back(pool);
    }
    _controlledRandom = ControlledRandom<Pool*>(std::move(pools));
    _activeEnvironments.clear();
    if (!_target) return;
    const glm::vec3 at = _target->Position();
    float z = at.z;
    for (int i = 0; i < _startElementsCount; ++i) {
        RuntimeEnvironmentObject* piece = TakePiece();
        if (!piece) break;
        piece->GetTransform().SetPosition({at.x, at.y, z});
        z += piece->Size().z;
        _activeEnvironments.push_back(piece);
    }
    // Pieces were laid from the target backwards; reversing puts the rearmost first. With pieces
    // 20 long and the target at z = 0, the list becomes 40, 20, 0.
    std::reverse(_activeEnvironments.begin(), _activeEnvironments.end());
}

void RuntimeEnvironmantController::FixedUpdate() {
    if (!_target || _activeEnvironments.empty()) return;
    RuntimeEnvironmentObject* last = _activeEnvironments.back();
    RuntimeEnvironmentObject* first = _activeEnvironments.front();
    // Waits while the target is still short of the front piece's origin. With origins 40, 20, 0
    // and the target at z = -0.5, the piece at 40 goes back and a new one is laid at -20.
    if (last->GetTransform().Position().z < _target->Position().z) return;
    PoolableElement* hook = first->GetPoolableElement();
    if (!hook) return;
    hook->Return();
    _activeEnvironments.erase(_activeEnvironments.begin());
    RuntimeEnvironmentObject* piece = TakePiece();
    if (!piece) return;
    // A piece extends towards +Z from its origin, so stepping back by the new piece's own length
    // makes it end where the last one begins.
    const glm::vec3 p = last->GetTransform().Position() - glm::vec3(0, 0, piece->Size().z);
    piece->GetTransform().SetPosition(p);
    _activeEnvironments.push_back(piece);
    ++_laidCount;
}

std::optional<glm::vec3> RuntimeEnvironmantController::GetRandomSpawnPoint(int side) {
    if (!_target) return std::nullopt;
    const float targetZ = _target->Position().z;
    // Each piece offers one random point per call; if that one fails the tests it stays free, and
    // the next piece is tried.
    for (RuntimeEnvironmentObject* piece : _activeEnvironments) {
        engine::Transform* point = piece ? piece->GetRandomSpawnPoint() : nullptr;
        if (!point) continue;
        const glm::vec3 p = point->Position();
        // Both limits are exclusive: with the target at z = -100, a point must lie between -97.5
        // and -80.
        if (!(p.z > targetZ + kMinSpawnBehind) || !(p.z - targetZ < kMaxSpawnBehind)) continue;
        // Scaling and clamping turn x into a sign, so x = -4 gives -1. A point at x = 0 gives 0
        // and matches neither side.
        if (side != 0 && std::clamp(p.x * 1000.0f, -1.0f, 1.0f) != static_cast<float>(side))
            continue;
        piece->UseSpawnPoint(point);
        return p;
    }
    return std::nullopt;
}

}  // namespace fletch
