#pragma once
// The player's first-person arms: the arm bones (BuildArmsSkeleton) with low-poly sleeves and
// hands, the held objects (a bow with its string and a nocked arrow in the left hand, a knife
// or a fan of shurikens in the right), and an Animator with the "Hands" controller (its 2-D
// blend tree over HandsX and HandsY).
//
// Everything of the rig is on its own camera layer, kLayer: the hands camera draws only that
// layer (cullingMask = LayerBit(HandsRig::kLayer)) and the world camera leaves it out. The rig
// has no colliders.
//
//   HandsRig& hands = HandsRig::Build(*handsCamera);
//   hands.SetHeldItem(HeldItem::Bow);

#include "engine/core/object.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class Animator;
class MeshRenderer;
struct AnimatorControllerAsset;

enum class HeldItem { None = 0, Bow = 1, Knife = 2, Shurikens = 3 };

struct HandsLook {
    glm::vec4 skin{0.93f, 0.70f, 0.55f, 1.0f};
    glm::vec4 sleeve{0.16f, 0.30f, 0.22f, 1.0f};
    glm::vec4 wood{0.45f, 0.26f, 0.12f, 1.0f};    // bow riser and limbs, knife handle
    glm::vec4 metal{0.78f, 0.80f, 0.84f, 1.0f};   // arrow head, blade, shurikens
    glm::vec4 string{0.95f, 0.93f, 0.85f, 1.0f};  // bow string, fletching
    float rim = 0.3f;                             // 0..1
    // Where the rig's animated object sits relative to the camera-side parent (m) and how
    // far it is tilted up (degrees). The arm skeleton hangs its chest 0.35 m below that
    // object with the arms reaching forward; tilted up and pulled back, the shoulders are
    // behind the camera and the idle hands and bow sit in the lower half of a 60-degree
    // portrait view.
    glm::vec3 offset{0.0f, 0.0f, -0.12f};
    float pitchUp = 25.0f;  // degrees
};

class HandsRig final : public Component {
public:
    // The camera layer of every object of the rig.
    static constexpr int kLayer = 8;

    // Builds the rig as a child "Hands" of `parent` (the hands camera's object) holding the
    // Animator. `controller` null: the shared library's "Hands" controller (an error is
    // logged once when it is not loaded). Starts holding the bow. The layer is named "Hands"
    // in the physics layer table when that slot is free.
    static HandsRig& Build(SceneObject& parent, const HandsLook& look = {},
                           std::shared_ptr<const AnimatorControllerAsset> controller = nullptr);

    Animator& GetAnimator() const { return *_animator; }
    // A bone of the arms by name ("Hand.L") or path from the rig's object; nullptr if none.
    Transform* FindBone(std::string_view nameOrPath) const;

    HeldItem GetHeldItem() const { return _held; }
    // Shows the item's objects and hides the others' (None hides them all).
    void SetHeldItem(HeldItem item);
    // The root object of an item (nullptr for None).
    SceneObject* ItemObject(HeldItem item) const;
    // The arrow on the bow string: hide it when the shot leaves, show it for the next draw.
    SceneObject& Arrow() const { return *_arrow; }

    // The sleeves and hands (hand skins tint these); the held items are not included.
    const std::vector<MeshRenderer*>& Renderers() const { return _renderers; }
    // Every renderer of the held items, for skins of the weapons.
    const std::vector<MeshRenderer*>& ItemRenderers(HeldItem item) const;

private:
    Animator* _animator = nullptr;
    HeldItem _held = HeldItem::None;
    std::array<SceneObject*, 4> _items{};
    std::array<std::vector<MeshRenderer*>, 4> _itemRenderers;
    SceneObject* _arrow = nullptr;
    std::vector<MeshRenderer*> _renderers;
};

}  // namespace engine
