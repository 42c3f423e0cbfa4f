#pragma once
// The humanoid bone hierarchy shared by the enemies' bodies, the first-person arms and the
// clips in data/animation/clips. Bones are bare transforms (no meshes); the character rig
// hangs its mesh parts on them. Paths are relative to the object that holds the Animator:
//
//   Pelvis
//   Pelvis/Spine/Chest/Neck/Head
//   Pelvis/Spine/Chest/UpperArm.L/Forearm.L/Hand.L     (and .R)
//   Pelvis/Thigh.L/Shin.L/Foot.L                       (and .R)
//
// ".L" is the character's left (-X), ".R" its right (+X); the character faces +Z, +Y up.
// In the rest pose (all local rotations identity) the character stands with arms hanging,
// about 1.8 m tall, the pelvis 1.0 m above the root and the ankles (Foot bones) 0.05 m.
//
// The first-person arms use the arm part only, rooted at the camera-side object:
//
//   Chest/UpperArm.L/Forearm.L/Hand.L                  (and .R)
//
// with the chest 0.35 m below the camera and the arms reaching forward in their rest pose.

#include <array>
#include <string_view>

namespace engine {

class Engine;
class Transform;

namespace humanoid {

inline constexpr std::string_view kPelvis = "Pelvis";
inline constexpr std::string_view kSpine = "Pelvis/Spine";
inline constexpr std::string_view kChest = "Pelvis/Spine/Chest";
inline constexpr std::string_view kNeck = "Pelvis/Spine/Chest/Neck";
inline constexpr std::string_view kHead = "Pelvis/Spine/Chest/Neck/Head";
inline constexpr std::string_view kUpperArmL = "Pelvis/Spine/Chest/UpperArm.L";
inline constexpr std::string_view kForearmL = "Pelvis/Spine/Chest/UpperArm.L/Forearm.L";
inline constexpr std::string_view kHandL = "Pelvis/Spine/Chest/UpperArm.L/Forearm.L/Hand.L";
inline constexpr std::string_view kUpperArmR = "Pelvis/Spine/Chest/UpperArm.R";
inline constexpr std::string_view kForearmR = "Pelvis/Spine/Chest/UpperArm.R/Forearm.R";
inline constexpr std::string_view kHandR = "Pelvis/Spine/Chest/UpperArm.R/Forearm.R/Hand.R";
inline constexpr std::string_view kThighL = "Pelvis/Thigh.L";
inline constexpr std::string_view kShinL = "Pelvis/Thigh.L/Shin.L";
inline constexpr std::string_view kFootL = "Pelvis/Thigh.L/Shin.L/Foot.L";
inline constexpr std::string_view kThighR = "Pelvis/Thigh.R";
inline constexpr std::string_view kShinR = "Pelvis/Thigh.R/Shin.R";
inline constexpr std::string_view kFootR = "Pelvis/Thigh.R/Shin.R/Foot.R";

// Every bone path of the body, parents before children.
inline constexpr std::array<std::string_view, 17> kBodyBones{
    kPelvis,   kSpine, kChest,  kNeck,  kHead,  kUpperArmL, kForearmL, kHandL, kUpperArmR,
    kForearmR, kHandR, kThighL, kShinL, kFootL, kThighR,    kShinR,    kFootR};

inline constexpr std::string_view kArmsChest = "Chest";
inline constexpr std::string_view kArmsUpperArmL = "Chest/UpperArm.L";
inline constexpr std::string_view kArmsForearmL = "Chest/UpperArm.L/Forearm.L";
inline constexpr std::string_view kArmsHandL = "Chest/UpperArm.L/Forearm.L/Hand.L";
inline constexpr std::string_view kArmsUpperArmR = "Chest/UpperArm.R";
inline constexpr std::string_view kArmsForearmR = "Chest/UpperArm.R/Forearm.R";
inline constexpr std::string_view kArmsHandR = "Chest/UpperArm.R/Forearm.R/Hand.R";

inline constexpr std::array<std::string_view, 7> kArmsBones{
    kArmsChest,     kArmsUpperArmL, kArmsForearmL, kArmsHandL,
    kArmsUpperArmR, kArmsForearmR,  kArmsHandR};

// Segment lengths, metres.
inline constexpr float kUpperArmLength = 0.28f;
inline constexpr float kForearmLength = 0.26f;
inline constexpr float kThighLength = 0.45f;
inline constexpr float kShinLength = 0.45f;

}  // namespace humanoid

// Builds the body's bones under `root` (the object that will hold the Animator) in the
// rest pose. Returns the Pelvis.
Transform& BuildHumanoidSkeleton(Engine& engine, Transform& root);
// Builds the first-person arm bones under `root`. Returns the Chest.
Transform& BuildArmsSkeleton(Engine& engine, Transform& root);

}  // namespace engine
