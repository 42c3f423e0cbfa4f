/*
 * Creates the bone objects of the full body and of the first-person arms, parents first, each
 * placed by an offset from its parent with no rotation. Both builders share the arm helper and
 * differ in where the chest sits and which way the arms point. Object names must match the path
 * segments in humanoid.h.
 */
#include "engine/animation/humanoid.h"

#include "engine/core/engine.h"

#include <string>

namespace engine {
namespace {

Transform& Bone(Engine& engine, Transform& parent, std::string name, glm::vec3 local) {
    SceneObject* o = engine.CreateObject(std::move(name), &parent);
    Transform& t = o->GetTransform();
    t.SetLocalPositionAndRotation(local, glm::quat(1, 0, 0, 0));
    return t;
}

void Arm(Engine& engine, Transform& chest, const char* side, glm::vec3 shoulder,
         glm::vec3 direction) {
    // The direction must be a unit vector, as it is scaled by the segment lengths: each bone sits
    // at the end of the segment before it.
    Transform& upper = Bone(engine, chest, std::string("UpperArm.") + side, shoulder);
    Transform& fore =
        Bone(engine, upper, std::string("Forearm.") + side, direction * humanoid::kUpperArmLength);
    Bone(engine, fore, std::string("Hand.") + side, direction * humanoid::kForearmLength);
}

}  // namespace

Transform& BuildHumanoidSkeleton(Engine& engine, Transform& root) {
    BuildScope build(engine);
    Transform& pelvis = Bone(engine, root, "Pelvis", {0, 1.0f, 0});
    Transform& spine = Bone(engine, pelvis, "Spine", {0, 0.12f, 0});
    Transform& chest = Bone(engine, spine, "Chest", {0, 0.2f, 0});
    Transform& neck = Bone(engine, chest, "Neck", {0, 0.2f, 0});
    Bone(engine, neck, "Head", {0, 0.1f, 0});
    const glm::vec3 down(0, -1, 0);
    Arm(engine, chest, "L", {-0.2f, 0.15f, 0}, down);
    Arm(engine, chest, "R", {0.2f, 0.15f, 0}, down);
    for (const char* side : {"L", "R"}) {
        const float x = side[0] == 'L' ? -0.1f : 0.1f;
        // Heights add up to the ankle: 1.0 - 0.05 - 0.45 - 0.45 = 0.05 m above the root.
        Transform& thigh = Bone(engine, pelvis, std::string("Thigh.") + side, {x, -0.05f, 0});
        Transform& shin =
            Bone(engine, thigh, std::string("Shin.") + side, {0, -humanoid::kThighLength, 0});
        Bone(engine, shin, std::string("Foot.") + side, {0, -humanoid::kShinLength, 0});
    }
    return pelvis;
}

Transform& BuildArmsSkeleton(Engine& engine, Transform& root) {
    BuildScope build(engine);
    // The shoulders are level with the chest here, so the hands rest 0.28 + 0.26 = 0.54 m in front
    // of it.
    Transform& chest = Bone(engine, root, "Chest", {0, -0.35f, 0});
    const glm::vec3 forward(0, 0, 1);
    Arm(engine, chest, "L", {-0.18f, 0, 0}, forward);
    Arm(engine, chest, "R", {0.18f, 0, 0}, forward);
    return chest;
}

}  // namespace engine
