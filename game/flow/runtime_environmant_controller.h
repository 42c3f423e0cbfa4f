#pragma once
// The endless road of a chase level: a few pooled road pieces kept around the player's car;
// whenever the car reaches the front piece, the piece left farthest behind goes back to its
// pool and a new one is laid in front. The car drives towards -Z, so the road grows that
// way. Each piece covers [z, z + Size.z] from its origin, and carries the spawn points of
// enemy cars.

#include "core/helpers/controlled_random.h"
#include "engine/core/object.h"

#include <glm/vec3.hpp>

#include <optional>
#include <vector>

namespace fletch {

class LevelThemeObject;
class Pool;
class PoolableElement;

class RuntimeEnvironmentObject : public engine::Behaviour {
public:
    // The piece's extent in its own space (x across, y up, z along), and the extent's centre
    // (for drawing while authoring), units.
    void SetExtent(const glm::vec3& size, const glm::vec3& offset) {
        _size = size;
        _offset = offset;
    }
    void SetEnemySpawnPoints(std::vector<engine::Transform*> points);
    void AddLevelThemeObject(LevelThemeObject* object) { _levelThemeObjects.push_back(object); }

    // _size in world space (the piece's scale and turn).
    glm::vec3 Size() const;
    const glm::vec3& Offset() const { return _offset; }
    const std::vector<engine::Transform*>& EnemySpawnPoints() const { return _enemySpawnPoints; }
    const std::vector<engine::Transform*>& UnusedSpawnPoints() const { return _unusedSpawnPoints; }
    PoolableElement* GetPoolableElement() const;
    // A random spawn point not used since the piece was last taken from its pool, or null.
    engine::Transform* GetRandomSpawnPoint() const;
    void UseSpawnPoint(engine::Transform* spawnPoint);
    // Called when taken from its pool: every spawn point is free again.
    void RefillSpawnPoints();

protected:
    void Start() override;

private:
    glm::vec3 _size{1.0f};
    glm::vec3 _offset{0.0f};
    std::vector<engine::Transform*> _enemySpawnPoints;
    std::vector<LevelThemeObject*> _levelThemeObjects;
    std::vector<engine::Transform*> _unusedSpawnPoints;
};

class RuntimeEnvironmantController : public engine::Behaviour {
public:
    // Spawn points nearer than this behind the target, or this far or farther, are not used
    // (units along z).
    static constexpr float kMinSpawnBehind = 2.5f;
    static constexpr float kMaxSpawnBehind = 20.0f;

    int _startElementsCount = 3;  // pieces laid at Init, >= 1

    // Road-piece template names (registered with the engine) and the transform the road
    // follows (the player's car).
    void SetEnvironments(std::vector<std::string> templates) {
        _environments = std::move(templates);
    }
    void SetTarget(engine::Transform* target) { _target = target; }
    engine::Transform* Target() const { return _target; }

    // One pool of 2 per piece template, a no-repeat bag over them, and the first pieces laid
    // from the target backwards (+Z). The first entry is the piece farthest along +Z.
    void Init();
    // A free spawn point on `side` (-1 left of the centre line, +1 right, 0 either) between
    // 2.5 and 20 units behind the target, taken from the pieces in list order; marked used.
    std::optional<glm::vec3> GetRandomSpawnPoint(int side);
    const std::vector<RuntimeEnvironmentObject*>& ActiveEnvironments() const {
        return _activeEnvironments;
    }
    // Pieces moved to the front since Init.
    int LaidCount() const { return _laidCount; }

protected:
    void FixedUpdate() override;

private:
    RuntimeEnvironmentObject* TakePiece();

    std::vector<std::string> _environments;
    engine::Transform* _target = nullptr;
    ControlledRandom<Pool*> _controlledRandom;
    std::vector<RuntimeEnvironmentObject*> _activeEnvironments;
    int _laidCount = 0;
};

}  // namespace fletch
