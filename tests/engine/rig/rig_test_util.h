#pragma once
// Shared set-up of the rig tests: the authored clips and controllers, a floor, and the
// measures a ragdoll is judged by.

#include "engine/animation/animation_library.h"
#include "engine/core/engine.h"
#include "engine/rig/humanoid_rig.h"
#include "engine/world/collider.h"
#include "engine/world/joints.h"
#include "engine/world/rigidbody.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <array>
#include <cmath>
#include <filesystem>

namespace engine::rigtest {

constexpr float kFrame = 0.02f;  // one physics step per frame

inline void LoadAnimations() {
    if (!AnimationLibrary::Shared().FindController("Enemy"))
        AnimationLibrary::Shared().LoadFolder(std::filesystem::path(FLETCH_SOURCE_DIR) /
                                              "data/animation");
}

// 40 x 40 m, top at y = 0.
inline SceneObject* Floor(Engine& e) {
    SceneObject* o = e.CreateObject("Floor");
    o->GetTransform().SetPosition({0, -0.5f, 0});
    o->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    return o;
}

inline bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Where each joint's anchor sits in the parent body's bone space in the rest pose: a joint
// that holds keeps the child's anchor on that point.
struct JointGaps {
    std::array<glm::vec3, kRagdollBoneCount> onParent{};

    explicit JointGaps(const HumanoidRig& rig) {
        for (JointComponent* j : rig.Joints()) {
            const Transform& child = j->GetTransform();
            const Transform& parent = j->ConnectedBody()->GetTransform();
            onParent[Index(rig, child)] =
                parent.InverseTransformPoint(child.TransformPoint(j->Anchor()));
        }
    }
    static int Index(const HumanoidRig& rig, const Transform& bone) {
        for (int i = 0; i < kRagdollBoneCount; ++i)
            if (rig.Bones()[i] == &bone) return i;
        return -1;
    }
    // The largest distance between a joint's two ends, m.
    float Worst(const HumanoidRig& rig) const {
        float worst = 0;
        for (JointComponent* j : rig.Joints()) {
            const Transform& child = j->GetTransform();
            const Transform& parent = j->ConnectedBody()->GetTransform();
            const glm::vec3 a = child.TransformPoint(j->Anchor());
            const glm::vec3 b = parent.TransformPoint(onParent[Index(rig, child)]);
            worst = std::max(worst, glm::distance(a, b));
        }
        return worst;
    }
};

inline float FastestBody(const HumanoidRig& rig) {
    float v = 0;
    for (Rigidbody* rb : rig.Bodies()) v = std::max(v, glm::length(rb->Velocity()));
    return v;
}

}  // namespace engine::rigtest
