/*
 * Builds static and dynamic boxes in an engine for the world tests and records the collision and
 * trigger callbacks they cause. The builders stack: the floor and the dynamic box both start as a
 * static box. Listeners append to a log owned by the test, so several can share one and show the
 * order of events across objects, which the counting helper then checks.
 */
#pragma once
// Small scene builders shared by the world tests.

#include "engine/core/engine.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"

#include <functional>
#include <string>
#include <vector>

namespace engine::test {

constexpr float kFrame = 0.02f;  // one fixed step per frame

// A static box collider object.
inline SceneObject* StaticBox(Engine& e, const std::string& name, glm::vec3 position,
                              glm::vec3 size, Transform* parent = nullptr) {
    SceneObject* o = e.CreateObject(name, parent);
    o->GetTransform().SetPosition(position);
    o->AddComponent<BoxCollider>()->SetSize(size);
    return o;
}

// 40 x 40 m floor whose top is at y = 0.
inline SceneObject* Floor(Engine& e) {
    // The position is the box's centre, so the top lies at -0.5 + 1/2 = 0.
    return StaticBox(e, "Floor", {0, -0.5f, 0}, {40, 1, 40});
}

// A dynamic box with a Rigidbody.
inline SceneObject* DynamicBox(Engine& e, const std::string& name, glm::vec3 position,
                               glm::vec3 size = glm::vec3(1.0f), Transform* parent = nullptr) {
    SceneObject* o = StaticBox(e, name, position, size, parent);
    o->AddComponent<Rigidbody>();
    return o;
}

// Records every physics notification as "<name> <event> <other object>".
class Listener : public Behaviour {
public:
    // The log is borrowed and used unchecked in each callback, so it must be non-null and outlive
    // the listener.
    Listener(std::string name, std::vector<std::string>* log) : name(std::move(name)), log(log) {}
    std::string name;
    std::vector<std::string>* log;
    // Filled by the collision callbacks only; trigger events leave just their log line.
    std::vector<Collision> enters, exits;
    std::function<void(Listener&, const Collision&)> onEnter;
    std::function<void(Listener&, Collider&)> onTriggerEnter;

    void OnCollisionEnter(const Collision& c) override {
        log->push_back(name + " enter " + c.collider->GetSceneObject().Name());
        enters.push_back(c);
        // Runs last, so the hook already finds this event in the log and in enters. The test is
        // needed because calling an empty std::function throws.
        if (onEnter) onEnter(*this, c);
    }
    void OnCollisionExit(const Collision& c) override {
        log->push_back(name + " exit " + c.collider->GetSceneObject().Name());
        exits.push_back(c);
    }
    void OnTriggerEnter(Collider& other) override {
        log->push_back(name + " trigger-enter " + other.GetSceneObject().Name());
        if (onTriggerEnter) onTriggerEnter(*this, other);
    }
    void OnTriggerExit(Collider& other) override {
        log->push_back(name + " trigger-exit " + other.GetSceneObject().Name());
    }
};

inline size_t CountOf(const std::vector<std::string>& log, const std::string& line) {
    size_t n = 0;
    // Adds 1 for an equal line and 0 otherwise; the whole text must match, so "A enter B" does not
    // count "A enter B2".
    for (const auto& l : log) n += l == line;
    return n;
}

}  // namespace engine::test
