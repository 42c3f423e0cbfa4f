/*
 * Each builder fills a body description and hands back the pointer the world returns; RunFor then
 * steps that world at a fixed rate.
 */
#pragma once
// Small scene builders shared by the physics tests.

#include "engine/physics/physics_world.h"

namespace engine::test {

inline constexpr float kStep = 0.02f;  // the engine loop's 50 Hz

// A 100 x 100 m static slab whose top face is y = 0.
inline RigidBody* AddFloor(PhysicsWorld& world, int layer = 0) {
    BodyDesc d;
    d.type = BodyType::Static;
    d.position = {0.0f, -0.5f, 0.0f};
    d.layer = layer;
    d.colliders = {ColliderDesc::Box({100.0f, 1.0f, 100.0f})};
    return world.CreateBody(d);
}

// The size is in full edge lengths. Leaving out the type gives a dynamic body, so fixed obstacles
// must ask for Static.
inline RigidBody* AddBox(PhysicsWorld& world, glm::vec3 position, glm::vec3 size = glm::vec3(1.0f),
                         BodyType type = BodyType::Dynamic, int layer = 0, bool trigger = false) {
    BodyDesc d;
    d.type = type;
    d.position = position;
    d.layer = layer;
    ColliderDesc c = ColliderDesc::Box(size);
    c.isTrigger = trigger;
    d.colliders = {c};
    return world.CreateBody(d);
}

inline RigidBody* AddSphere(PhysicsWorld& world, glm::vec3 position, float radius,
                            BodyType type = BodyType::Dynamic, int layer = 0) {
    BodyDesc d;
    d.type = type;
    d.position = position;
    d.layer = layer;
    d.colliders = {ColliderDesc::Sphere(radius)};
    return world.CreateBody(d);
}

inline void RunFor(PhysicsWorld& world, float seconds) {
    // Rounds to the nearest whole step: 1.5 s gives 75. Without the 0.5, a quotient just under 75
    // would lose a step.
    int steps = int(seconds / kStep + 0.5f);
    for (int i = 0; i < steps; ++i) world.Step(kStep);
}

}  // namespace engine::test
