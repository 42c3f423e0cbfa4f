/*
 * Swaps an obstacle for its broken version in a single call. The pieces are thrown outwards from
 * the object's own position, and the money drops at that same point. The whole object, the broken
 * one and the dropper are each optional, and a missing one skips only its own step.
 */
#include "game/player/destructible_object.h"

#include "engine/core/random.h"

#include "core/settings/taptic_manager.h"
#include "engine/core/transform.h"
#include "engine/platform/haptics.h"
#include "engine/world/rigidbody.h"
#include "game/flow/game_manager.h"
#include "game/progression/progression.h"

#include <glm/geometric.hpp>

#include <random>
#include <vector>

namespace fletch {

void DestructibleObject::Destruct() {
    engine::Haptics::Play(static_cast<int>(TapticType::LightImpact));
    if (_normalObject) _normalObject->SetActive(false);
    const glm::vec3 centre = GetTransform().Position();
    if (engine::SceneObject* broken = _destructedObject.Get()) {
        broken->SetActive(true);
        std::vector<engine::Rigidbody*> pieces;
        broken->GetComponentsInChildren(pieces);

        for (engine::Rigidbody* piece : pieces) {
            glm::vec3 away = piece->GetTransform().Position() - centre;
            const float length = glm::length(away);
            // A piece lying on the centre has no direction and goes straight up; dividing by its
            // zero length would give invalid numbers. VelocityChange ignores mass, so heavy and
            // light pieces get the same range of speeds.
            away = length > 1e-5f ? away / length : glm::vec3(0, 1, 0);
            // The game's seeded source, so that --seed repeats the burst.
            piece->AddForce(away * engine::Random::Range(kMinBurstSpeed, kMaxBurstSpeed),
                            engine::ForceMode::VelocityChange);
        }
    }
    if (_isDropMoney)
        if (GameManager* gm = GameManager::Instance(); gm && gm->GetXpDropper())
            gm->GetXpDropper()->DropFromObstacle(centre, kDropCount);
}

}  // namespace fletch
