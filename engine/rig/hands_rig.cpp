/*
 * Assembles a pair of arms from simple shapes hung on a bone skeleton, together with a bow, a
 * knife and a stack of shurikens parented to the hand bones. Build creates the skeleton first,
 * then the arm parts, the items, the animator and the layer, and ends by choosing the bow. The
 * three items exist for the rig's whole setup; SetHeldItem swaps them by switching their objects
 * on and off, so nothing is rebuilt. Arm renderers and each item's renderers are collected in
 * separate lists, which lets callers address one item alone.
 */
#include "engine/rig/hands_rig.h"

#include "engine/animation/animation_library.h"
#include "engine/animation/animator.h"
#include "engine/animation/humanoid.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/physics_world.h"
#include "engine/rig/rig_parts.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/world/physics_system.h"

#include <glm/gtc/quaternion.hpp>

namespace engine {

namespace {

// Turns +Y towards +Z for a positive angle, and so +Z towards -Y; a negative angle lifts +Z.
glm::quat AboutX(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0));
}
glm::quat AboutY(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}

// One set is made per Build call and shared by arms and items, so the bow's limbs and the knife's
// handle use the same wood material.
struct Materials {
    std::shared_ptr<Material> skin, sleeve, wood, metal, string;
};

// Gives the part after the last slash: "a/b/c" yields "c", and a path without a slash comes back
// whole. The result is a view into the argument's characters and must not outlive them.
std::string_view LastName(std::string_view path) {
    const size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Sizes in metres, in the hand's space: the hand's +Z runs along the forearm at rest.
SceneObject& BuildBow(Engine& e, Transform& hand, const Materials& m,
                      std::vector<MeshRenderer*>& out, SceneObject*& arrow) {
    SceneObject* bow = e.CreateObject("Bow", &hand);
    bow->GetTransform().SetLocalPosition({0, 0, 0.06f});
    Transform& b = bow->GetTransform();
    using rig::AddPart;
    AddPart(e, b, "Riser", rig::BoxMesh({0.03f, 0.18f, 0.04f}), m.wood, {0, 0, 0}, {1, 0, 0, 0},
            &out);
    // The limbs sweep back towards the archer, tip 0.4 m above and below the grip.
    AddPart(e, b, "UpperLimb", rig::BoxMesh({0.022f, 0.33f, 0.018f}), m.wood, {0, 0.245f, -0.05f},
            AboutX(-17.9f), &out);
    // Each limb's half length of 0.165 m, tilted 17.9 degrees, spans about 0.157 m in height and
    // 0.05 m in depth. Around a centre at y = 0.245, z = -0.05 the upper limb therefore runs from
    // the riser's end (y = 0.09, z = 0) to y = 0.4, z = -0.1; the lower one mirrors it.
    AddPart(e, b, "LowerLimb", rig::BoxMesh({0.022f, 0.33f, 0.018f}), m.wood, {0, -0.245f, -0.05f},
            AboutX(17.9f), &out);
    // Its length of 0.8 m and its z of -0.1 match the limb tips, so a change to the limbs' size,
    // place or tilt needs a matching change here.
    AddPart(e, b, "String", rig::BoxMesh({0.004f, 0.8f, 0.004f}), m.string, {0, 0, -0.1f},
            {1, 0, 0, 0}, &out);
    // Nocked on the string, resting beside the riser.
    arrow = e.CreateObject("Arrow", &b);
    // The arrow's origin is its tail end on the string, so moving this one object moves shaft,
    // head and fletching together. The x offset is half the riser's width plus the shaft's radius,
    // 0.015 + 0.005 = 0.02, which makes the two just touch.
    arrow->GetTransform().SetLocalPosition({0.02f, 0, -0.1f});
    Transform& a = arrow->GetTransform();
    AddPart(e, a, "Shaft", rig::CylinderMesh(0.005f, 0.72f), m.wood, {0, 0, 0.36f}, rig::YToZ(),
            &out);
    // Centred half its own length past the shaft's end: 0.72 + 0.025 = 0.745.
    AddPart(e, a, "Head", rig::ConeMesh(0.012f, 0.05f), m.metal, {0, 0, 0.745f}, rig::YToZ(), &out);
    AddPart(e, a, "FletchingV", rig::BoxMesh({0.002f, 0.03f, 0.07f}), m.string, {0, 0, 0.05f},
            {1, 0, 0, 0}, &out);
    AddPart(e, a, "FletchingH", rig::BoxMesh({0.03f, 0.002f, 0.07f}), m.string, {0, 0, 0.05f},
            {1, 0, 0, 0}, &out);
    return *bow;
}

SceneObject& BuildKnife(Engine& e, Transform& hand, const Materials& m,
                        std::vector<MeshRenderer*>& out) {
    SceneObject* knife = e.CreateObject("Knife", &hand);
    knife->GetTransform().SetLocalPosition({0, 0, 0.05f});
    Transform& k = knife->GetTransform();
    using rig::AddPart;
    // The pieces meet end to end along +Z: the handle ends at 0.05, the guard fills 0.05 to 0.062
    // and the blade 0.062 to 0.222. Resizing one means shifting those after it.
    AddPart(e, k, "Handle", rig::BoxMesh({0.025f, 0.03f, 0.1f}), m.wood, {0, 0, 0}, {1, 0, 0, 0},
            &out);
    AddPart(e, k, "Guard", rig::BoxMesh({0.05f, 0.012f, 0.012f}), m.metal, {0, 0, 0.056f},
            {1, 0, 0, 0}, &out);
    AddPart(e, k, "Blade", rig::BoxMesh({0.006f, 0.028f, 0.16f}), m.metal, {0, 0, 0.142f},
            {1, 0, 0, 0}, &out);
    return *knife;
}

SceneObject& BuildShurikens(Engine& e, Transform& hand, const Materials& m,
                            std::vector<MeshRenderer*>& out) {
    SceneObject* stack = e.CreateObject("Shurikens", &hand);
    // Fanned between the fingers, tilted up so the player sees their faces.
    stack->GetTransform().SetLocalPositionAndRotation({0, 0.02f, 0.07f}, AboutX(-60.0f));
    Transform& s = stack->GetTransform();
    // Each star is shifted and turned a step further than the last; the third sits at (0.028,
    // 0.01, 0.024), turned 40 degrees.
    for (int i = 0; i < 3; ++i) {
        rig::AddPart(e, s, "Shuriken" + std::to_string(i), rig::ShurikenMesh(0.045f), m.metal,
                     {0.014f * i, 0.005f * i, 0.012f * i}, AboutY(20.0f * i), &out);
    }
    return *stack;
}

}  // namespace

HandsRig& HandsRig::Build(SceneObject& parent, const HandsLook& look,
                          std::shared_ptr<const AnimatorControllerAsset> controller) {
    Engine& e = parent.GetEngine();
    BuildScope build(e);
    SceneObject* root = e.CreateObject("Hands", &parent.GetTransform());
    // The minus sign makes a positive pitchUp raise the hands' +Z direction.
    root->GetTransform().SetLocalPositionAndRotation(look.offset, AboutX(-look.pitchUp));
    Transform& r = root->GetTransform();
    // The bones must exist before the lookups below, which dereference what Find returns.
    BuildArmsSkeleton(e, r);

    Materials m;
    m.skin = rig::ColourMaterial("HandSkin", look.skin, look.rim);
    m.sleeve = rig::ColourMaterial("Sleeve", look.sleeve, look.rim);
    m.wood = rig::ColourMaterial("Wood", look.wood, look.rim);
    m.metal = rig::ColourMaterial("Metal", look.metal, look.rim);
    m.string = rig::ColourMaterial("String", look.string, look.rim);

    // Takes the arm parts only; the item builders fill the rig's per-item lists instead.
    std::vector<MeshRenderer*> renderers;
    for (const char* side : {"L", "R"}) {
        const bool left = side[0] == 'L';
        const std::string s(side);
        Transform& upper = *r.Find(left ? humanoid::kArmsUpperArmL : humanoid::kArmsUpperArmR);
        Transform& fore = *r.Find(left ? humanoid::kArmsForearmL : humanoid::kArmsForearmR);
        Transform& hand = *r.Find(left ? humanoid::kArmsHandL : humanoid::kArmsHandR);
        rig::AddPart(e, upper, "Sleeve." + s, rig::CapsuleMesh(0.05f, 0.32f), m.sleeve,
                     {0, 0, 0.14f}, rig::YToZ(), &renderers);
        rig::AddPart(e, fore, "Cuff." + s, rig::CapsuleMesh(0.045f, 0.2f), m.sleeve, {0, 0, 0.08f},
                     rig::YToZ(), &renderers);
        rig::AddPart(e, fore, "Wrist." + s, rig::CapsuleMesh(0.036f, 0.16f), m.skin, {0, 0, 0.19f},
                     rig::YToZ(), &renderers);
        rig::AddPart(e, hand, "Palm." + s, rig::BoxMesh({0.075f, 0.04f, 0.09f}), m.skin,
                     {0, 0, 0.045f}, {1, 0, 0, 0}, &renderers);
        // Offset and turn change sign together, which keeps the two thumbs mirror images.
        rig::AddPart(e, hand, "Thumb." + s, rig::BoxMesh({0.022f, 0.022f, 0.05f}), m.skin,
                     {left ? 0.04f : -0.04f, 0.01f, 0.035f}, AboutY(left ? -25.0f : 25.0f),
                     &renderers);
    }

    auto* rig = root->AddComponent<HandsRig>();
    Transform& handL = *r.Find(humanoid::kArmsHandL);
    Transform& handR = *r.Find(humanoid::kArmsHandR);
    // Also sets _arrow, so the arrow can be reached apart from the bow.
    rig->_items[int(HeldItem::Bow)] =
        &BuildBow(e, handL, m, rig->_itemRenderers[int(HeldItem::Bow)], rig->_arrow);
    rig->_items[int(HeldItem::Knife)] =
        &BuildKnife(e, handR, m, rig->_itemRenderers[int(HeldItem::Knife)]);
    rig->_items[int(HeldItem::Shurikens)] =
        &BuildShurikens(e, handR, m, rig->_itemRenderers[int(HeldItem::Shurikens)]);
    rig->_renderers = std::move(renderers);

    // A caller's controller wins; otherwise the shared library is asked for "Hands". The static
    // flag limits the error to one message per run, however many rigs are built. With no
    // controller found the rig is still completed, and its Animator is simply given none.
    if (!controller) {
        controller = AnimationLibrary::Shared().FindController("Hands");
        if (!controller) {
            static bool reported = false;
            if (!reported)
                Log::Error(
                    "HandsRig under \"{}\": animator controller \"Hands\" is not loaded (load "
                    "data/animation with AnimationLibrary::LoadFolder)",
                    parent.Name());
            reported = true;
        }
    }
    rig->_animator = root->AddComponent<Animator>();
    if (controller) rig->_animator->SetController(std::move(controller));

    // Has to follow the building of arms and items, since parts attached later are not reached by
    // this call.
    rig::SetLayerRecursively(*root, kLayer);
    PhysicsLayers& layers = PhysicsSystem::Of(e).World().Layers();
    // Names the layer only when its slot has no name and "Hands" is not taken by another slot.
    // Existing names are kept, and building a second rig does not register again.
    if (layers.LayerToName(kLayer).empty() && layers.NameToLayer("Hands") < 0)
        layers.Register(kLayer, "Hands");
    // Needs the _items slots filled above; it leaves the bow active and the other two inactive.
    rig->SetHeldItem(HeldItem::Bow);
    return *rig;
}

// A name with a slash is looked up as a path from the rig's root. A bare name is compared with the
// last piece of each listed arm bone's path and the first match wins, so bare names of items or
// mesh parts give null.
Transform* HandsRig::FindBone(std::string_view nameOrPath) const {
    if (nameOrPath.empty()) return nullptr;
    if (nameOrPath.find('/') != std::string_view::npos) return GetTransform().Find(nameOrPath);
    for (std::string_view path : humanoid::kArmsBones)
        if (LastName(path) == nameOrPath) return GetTransform().Find(path);
    return nullptr;
}

// Slots 1 to 3 hold the items. A value outside that range matches none of them and hides all
// three.
void HandsRig::SetHeldItem(HeldItem item) {
    _held = item;
    for (int i = 1; i < 4; ++i)
        if (_items[i]) _items[i]->SetActive(i == static_cast<int>(item));
}

SceneObject* HandsRig::ItemObject(HeldItem item) const {
    const int i = static_cast<int>(item);
    return i > 0 && i < 4 ? _items[i] : nullptr;
}

// Since a reference must be returned, a value out of range falls back to the list in slot 0
// instead of failing.
const std::vector<MeshRenderer*>& HandsRig::ItemRenderers(HeldItem item) const {
    const int i = static_cast<int>(item);
    return _itemRenderers[i >= 0 && i < 4 ? i : 0];
}

}  // namespace engine
