/*
 * Builds a pool of coins under the dropper and hands them out in bursts. Awake has to run first:
 * each drop takes its coins through TakeCoin, which gives null until the pool exists. DropXp sends
 * its coins to random points of a ring in world space, while DynamicDrop describes the flight in
 * the local space of a parent that may be moving. The drop counter grows by the number asked for,
 * even when no coin could be taken.
 */
#include "game/progression/dropper.h"

#include "core/helpers/random_extensions.h"
#include "core/pools/pool.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builders.h"
#include "engine/scene/mesh_renderer.h"
#include "game/progression/money.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <memory>

namespace fletch {
namespace {

constexpr float kCoinRadius = 0.18f;     // metres
constexpr float kCoinThickness = 0.05f;  // metres
constexpr int kCoinSegments = 10;        // sides of the low-poly rim

// A gold coin standing on its rim, spun about the up axis by its Money.
engine::Template CoinTemplate() {
    engine::Mesh mesh = engine::BuildCylinder(kCoinRadius, kCoinThickness, kCoinSegments);
    // The quarter turn about X carries the mesh's Y axis onto Z, which is what stands the coin on
    // its rim.
    mesh.Transform(glm::rotate(glm::mat4(1.0f), glm::radians(90.0f), glm::vec3(1, 0, 0)));
    // The mesh and the material are made once and captured by shared pointer, so all coins from
    // this template use the same two objects: a change to the material shows on all of them.
    auto shared = std::make_shared<const engine::Mesh>(std::move(mesh));
    auto material = std::make_shared<engine::Material>();
    material->name = "XpCoinGold";
    material->colour = {1.0f, 0.78f, 0.16f, 1.0f};
    material->emission = {0.25f, 0.17f, 0.0f};  // reads as a pickup against dark floors
    material->rim = 0.5f;
    return {"XpCoin", [shared, material](engine::SceneObject& root) {
                engine::SceneObject* visual =
                    root.GetEngine().CreateObject("Visual", &root.GetTransform());
                auto* r = visual->AddComponent<engine::MeshRenderer>();
                r->mesh = shared;
                r->SetMaterial(material);
                root.AddComponent<Money>()->_visual = &visual->GetTransform();
            }};
}

}  // namespace

void Dropper::Awake() {
    engine::SceneObject* poolObject = GetEngine().CreateObject("XpCoinPool", &GetTransform());
    _pool = poolObject->AddComponent<Pool>();
    _pool->Setup(CoinTemplate(), kPrewarmCoins);
}

glm::vec3 Dropper::RandomPointOnCircleEdge(float radius, const glm::vec3& centre) {
    // The random point lies anywhere in the disc, and dividing by its length pushes it out to the
    // edge: (0.3, 0.4) has length 0.5 and becomes (0.6, 0.8), so radius 2 moves x by 1.2 and z by
    // 1.6. A point almost at the middle has no usable direction, so the centre itself is returned
    // instead of dividing by zero.
    const glm::vec2 v = engine::Random::InsideUnitCircle();
    const float length = glm::length(v);
    const glm::vec2 d = length > 0.00001f ? v / length : glm::vec2(0.0f);
    return {centre.x + d.x * radius, centre.y, centre.z + d.y * radius};
}

float Dropper::RandomRadius() const {
    return RandomExtensions::Randomize(_randomRangeDropPosition.x, _randomRangeDropPosition.y);
}

Money* Dropper::TakeCoin(const glm::vec3& centre) {
    if (!_pool) return nullptr;
    // Placed before it is enabled, so it never shows where it was last.
    Money* coin = _pool->Get<Money>([&centre](Money* m) {
        if (m) m->GetTransform().SetPosition(centre);
    });
    if (coin) coin->Init();
    return coin;
}

void Dropper::DropXp(const glm::vec3& centre, int count) {
    // A negative count adds nothing here and runs no loop below.
    _dropped += std::max(0, count);
    for (int i = 0; i < count; ++i)
        if (Money* coin = TakeCoin(centre))
            coin->Drop(RandomPointOnCircleEdge(RandomRadius(), centre));
}

void Dropper::DynamicDrop(const glm::vec3& centre, int count, engine::Transform& parent) {
    _dropped += std::max(0, count);
    for (int i = 0; i < count; ++i) {
        Money* coin = TakeCoin(centre);
        if (!coin) continue;
        const glm::vec3 p = RandomPointOnCircleEdge(RandomRadius(), centre);
        const glm::vec3 end = parent.Position();
        const float length = glm::distance(centre, p) + glm::distance(p, end);
        // The time grows with the path centre to p to end: 10 metres give a duration between 0.3
        // and 0.4. The end is where the parent stands at this moment.
        const float duration = length * RandomExtensions::Randomize(0.03f, 0.04f);
        // Both targets are in the parent's local space, the zero vector being its origin, so the
        // path moves along with the parent.
        coin->DynamicDrop(parent.InverseTransformPoint(p), glm::vec3(0.0f), duration);
        coin->GetTransform().SetParent(&parent, true);
    }
}

void Dropper::ReturnAll() {
    ++_returnAllCount;
    if (_pool) _pool->ReturnAll();
}

}  // namespace fletch
