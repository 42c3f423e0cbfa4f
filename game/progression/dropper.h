#pragma once
// Experience coins burst out of dead enemies (and destroyed cars and obstacles) and fly to
// the player. The dropper owns the coin pool: it builds the coin template and the pool on
// Awake, so it needs nothing else in the scene.

#include "engine/core/object.h"

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace fletch {

class Money;
class Pool;

class Dropper : public engine::Behaviour {
public:
    static constexpr int kPrewarmCoins = 24;  // coins made when the pool starts

    // Radius range (metres, min <= max) of the ring the coins land on around the centre.
    glm::vec2 _randomRangeDropPosition{1.0f, 2.0f};

    // `count` coins burst out of `centre` onto the ground and then fly to the player.
    void DropXpFromEnemy(const glm::vec3& centre, int count) { DropXp(centre, count); }
    void DropFromObstacle(const glm::vec3& centre, int count) { DropXp(centre, count); }
    // Coins that fly from `centre` into `parent` (a moving car), following it.
    void DynamicDrop(const glm::vec3& centre, engine::Transform& parent, int count) {
        DynamicDrop(centre, count, parent);
    }
    void DynamicDrop(const glm::vec3& centre, int count, engine::Transform& parent);
    // Every coin out goes back to the pool now (each credits its XP on the way).
    void ReturnAll();

    // A point on the horizontal circle of `radius` around `centre`, at the centre's height.
    static glm::vec3 RandomPointOnCircleEdge(float radius, const glm::vec3& centre);

    Pool* CoinPool() const { return _pool; }
    // Coins asked for since the start (every kind of drop), and ReturnAll calls.
    int DroppedCount() const { return _dropped; }
    int ReturnAllCount() const { return _returnAllCount; }

protected:
    void Awake() override;

private:
    void DropXp(const glm::vec3& centre, int count);
    float RandomRadius() const;
    // A coin from the pool, placed at `centre` and initialised; null without a pool.
    Money* TakeCoin(const glm::vec3& centre);

    Pool* _pool = nullptr;
    int _dropped = 0;
    int _returnAllCount = 0;
};

}  // namespace fletch
