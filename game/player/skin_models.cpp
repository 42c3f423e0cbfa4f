/*
 * Builds the looks of the bows, arms, flying arrows and super shot effects from plain mesh
 * primitives at run time, and paints icons of the bows and hands in software. StyleOf and ArmOf
 * turn a skin kind into colours and shapes, and Part and Group turn those into child objects. The
 * results hang on the hands rig, the bow or an arrow, and the lists of objects go to the
 * selectors. For an icon the same builders make a throwaway model, whose triangles are copied out
 * before it is destroyed and are rasterised when the picture is first shown.
 */
#include "game/player/skin_models.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builders.h"
#include "engine/rig/hands_rig.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/particle_system.h"
#include "engine/ui/ui_texture.h"
#include "game/player/arrow_ammo.h"
#include "game/player/hands.h"
#include "game/player/super_shoot_effect.h"
#include "game/player/weapon_skin_selector.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace fletch::skin_models {
namespace {

using engine::Engine;
using engine::SceneObject;
using engine::Transform;
using Parts = std::vector<SceneObject*>;

// A flat colour, optionally glowing. Colours are linear 0..1.
struct Paint {
    // The paint tables fill this by position: colour first, then the glow. Leaving the second
    // brace out keeps the glow at zero.
    glm::vec4 colour{1.0f};
    glm::vec3 glow{0.0f};
};

constexpr float kRim = 0.3f;  // the rim light of the rig's own parts

// Positive degrees turn +Y towards +Z, so a part standing along +Y leans to +Z with a plus and
// back towards the archer (-Z) with a minus.
glm::quat AboutX(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(1, 0, 0));
}
// Positive degrees turn +Z towards +X.
glm::quat AboutY(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}
// Positive degrees turn +X towards +Y.
glm::quat AboutZ(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 0, 1));
}
// Builder meshes run along +Y; this lays them along +Z.
glm::quat YToZ() {
    return AboutX(90.0f);
}

// Like the four helpers below, this builds a new mesh on each call; nothing is shared between
// parts, so one part's mesh can be replaced without touching another.
std::shared_ptr<const engine::Mesh> Box(glm::vec3 size) {
    return std::make_shared<const engine::Mesh>(engine::BuildBox(size));
}
std::shared_ptr<const engine::Mesh> Cyl(float r, float h) {
    return std::make_shared<const engine::Mesh>(engine::BuildCylinder(r, h, 8));
}
std::shared_ptr<const engine::Mesh> Cone(float r, float h) {
    return std::make_shared<const engine::Mesh>(engine::BuildCone(r, h, 8));
}
std::shared_ptr<const engine::Mesh> Ball(float r) {
    return std::make_shared<const engine::Mesh>(engine::BuildSphere(r, 8, 5));
}
std::shared_ptr<const engine::Mesh> Capsule(float r, float h) {
    return std::make_shared<const engine::Mesh>(engine::BuildCapsule(r, h, 8, 2));
}

// One new material per part, so recolouring a part at run time leaves its neighbours alone.
std::shared_ptr<engine::Material> MakeMaterial(const Paint& paint) {
    auto m = std::make_shared<engine::Material>();
    m->name = "Skin";
    m->colour = paint.colour;
    m->emission = paint.glow;
    m->rim = kRim;
    return m;
}

// The one place where a visible piece is made: a child of `parent` with its own mesh and material.
// The position and rotation are local to the parent, and the default rotation is the identity,
// written with w first.
SceneObject& Part(Transform& parent, std::string name, std::shared_ptr<const engine::Mesh> mesh,
                  const Paint& paint, glm::vec3 position, glm::quat rotation = {1, 0, 0, 0}) {
    Engine& e = parent.GetSceneObject().GetEngine();
    SceneObject* o = e.CreateObject(std::move(name), &parent);
    o->GetTransform().SetLocalPositionAndRotation(position, rotation);
    // The layer is copied from the parent at this moment, so the parent's layer has to be set
    // before its parts are built; nothing here carries a later change down.
    o->SetLayer(parent.GetSceneObject().Layer());
    auto* r = o->AddComponent<engine::MeshRenderer>();
    r->mesh = std::move(mesh);
    r->SetMaterial(MakeMaterial(paint));
    return *o;
}

// An object without a renderer, left at its default local pose, to hold parts that move or switch
// on and off together. It takes the parent's layer, which the parts then take from it.
SceneObject& Group(Transform& parent, std::string name) {
    SceneObject* o = parent.GetSceneObject().GetEngine().CreateObject(std::move(name), &parent);
    o->SetLayer(parent.GetSceneObject().Layer());
    return *o;
}

// ---------------------------------------------------------------------------------------
// Bows, in the bow's space: limbs along Y, the string towards the archer (-Z).

struct BowStyle {
    // StyleOf fills these by position. Reordering them would still compile, since all six have one
    // type, and would silently swap the colours.
    Paint riser, limb, string, shaft, head, fletching;
};

// The colours of one bow skin and its arrows, each case in the order riser, limb, string, shaft,
// head, fletching. BuildBowSkins never asks for Default, because the rig brings its own wooden
// bow, but the arrow looks and the bow icon do.
BowStyle StyleOf(KillEffect k) {
    switch (k) {
        case KillEffect::Freese:
            return {{{0.85f, 0.95f, 1.0f, 1}},
                    {{0.55f, 0.85f, 1.0f, 1}, {0.05f, 0.15f, 0.25f}},
                    {{0.8f, 1.0f, 1.0f, 1}, {0.2f, 0.35f, 0.4f}},
                    {{0.7f, 0.88f, 1.0f, 1}},
                    {{0.6f, 0.95f, 1.0f, 1}, {0.25f, 0.5f, 0.6f}},
                    {{1, 1, 1, 1}}};
        case KillEffect::Electro:
            return {{{0.28f, 0.16f, 0.42f, 1}},
                    {{1.0f, 0.85f, 0.1f, 1}, {0.45f, 0.35f, 0.0f}},
                    {{1.0f, 0.95f, 0.4f, 1}, {0.6f, 0.55f, 0.1f}},
                    {{0.25f, 0.2f, 0.35f, 1}},
                    {{1.0f, 0.9f, 0.2f, 1}, {0.7f, 0.6f, 0.0f}},
                    {{0.55f, 0.3f, 0.9f, 1}}};
        case KillEffect::Cupid:
            return {{{1.0f, 0.97f, 0.97f, 1}},
                    {{1.0f, 0.45f, 0.65f, 1}},
                    {{1.0f, 0.82f, 0.3f, 1}},
                    {{1.0f, 0.85f, 0.9f, 1}},
                    {{0.95f, 0.12f, 0.25f, 1}, {0.2f, 0.0f, 0.03f}},
                    {{0.95f, 0.2f, 0.35f, 1}}};
        case KillEffect::Poison:
            return {{{0.16f, 0.2f, 0.1f, 1}},
                    {{0.3f, 0.7f, 0.15f, 1}},
                    {{0.6f, 1.0f, 0.3f, 1}, {0.2f, 0.4f, 0.05f}},
                    {{0.2f, 0.3f, 0.12f, 1}},
                    {{0.45f, 1.0f, 0.2f, 1}, {0.3f, 0.6f, 0.05f}},
                    {{0.1f, 0.35f, 0.1f, 1}}};
        case KillEffect::NANO:
            return {{{0.12f, 0.13f, 0.16f, 1}},
                    {{0.2f, 0.22f, 0.27f, 1}},
                    {{0.3f, 1.0f, 1.0f, 1}, {0.2f, 0.7f, 0.8f}},
                    {{0.15f, 0.16f, 0.2f, 1}},
                    {{0.3f, 1.0f, 1.0f, 1}, {0.25f, 0.75f, 0.85f}},
                    {{0.3f, 0.9f, 1.0f, 1}, {0.1f, 0.4f, 0.5f}}};
        // Default leaves the switch for the wooden colours below, and so would an effect that has
        // no case of its own.
        case KillEffect::Default:
            break;
    }
    return {{{0.45f, 0.26f, 0.12f, 1}}, {{0.45f, 0.26f, 0.12f, 1}}, {{0.95f, 0.93f, 0.85f, 1}},
            {{0.45f, 0.26f, 0.12f, 1}}, {{0.78f, 0.8f, 0.84f, 1}},  {{0.95f, 0.93f, 0.85f, 1}}};
}

// A heart of two balls and a cone pointing down, `s` metres across, facing -Z / +Z.
void Heart(Transform& parent, const std::string& name, const Paint& p, glm::vec3 at, float s,
           const glm::quat& turn = {1, 0, 0, 0}) {
    // A group of its own, so `turn` rotates the three pieces as one. The balls have radius 0.3 s
    // and sit 0.22 s to each side, which makes the heart 2 x (0.22 + 0.3) = 1.04 s wide.
    Transform& h = Group(parent, name).GetTransform();
    h.SetLocalPositionAndRotation(at, turn);
    Part(h, "L", Ball(s * 0.3f), p, {-s * 0.22f, s * 0.12f, 0});
    Part(h, "R", Ball(s * 0.3f), p, {s * 0.22f, s * 0.12f, 0});
    Part(h, "Tip", Cone(s * 0.46f, s * 0.6f), p, {0, -s * 0.22f, 0}, AboutX(180.0f));
}

// The limbs, string and decorations of a bow skin.
void BuildBowBody(Transform& b, KillEffect k, const BowStyle& st) {
    // Chosen together with the limb's place so that limb, riser and string meet. The plain limb is
    // 0.33 long and centred at y 0.245, z -0.05; leaning 17.9 degrees puts its outer end near y
    // 0.40, z -0.10, where the string ends, and its inner end near y 0.09, z 0, at the end of the
    // riser. Changing one of these numbers opens a gap.
    const float sweep = 17.9f;  // degrees the limbs lean back towards the archer
    switch (k) {
        case KillEffect::Electro:
            // Zigzag limbs: three short segments each way.
            for (int side : {1, -1}) {
                // The segments sit at y 0.13, 0.24 and 0.35 and lean 35, -35 and 35 degrees. A
                // 0.13 long box leaning that much is about 0.107 high, close to the step of 0.11,
                // so the ends nearly touch and read as one bolt.
                for (int i = 0; i < 3; ++i) {
                    const float y = side * (0.13f + 0.11f * static_cast<float>(i));
                    const float z = -0.02f - 0.03f * static_cast<float>(i);
                    const float lean = (i % 2 == 0 ? 35.0f : -35.0f);
                    // The upper limb takes the numbers 0 to 2 and the lower one 3 to 5, so the
                    // names stay distinct within the bow.
                    Part(b, "Bolt" + std::to_string(side > 0 ? i : i + 3),
                         Box({0.022f, 0.13f, 0.02f}), st.limb, {0, y, z}, AboutZ(lean));
                }
            }
            break;
        case KillEffect::Cupid:
            // A recurved limb in two pieces: the inner one leans 12 degrees away from the archer,
            // the outer one 40 degrees back. They meet around y 0.25, and the outer one ends near
            // y 0.39, z -0.13. Multiplying by `side` mirrors the lower limb.
            for (int side : {1, -1}) {
                const std::string n = side > 0 ? "Upper" : "Lower";
                Part(b, n + "LimbA", Box({0.022f, 0.18f, 0.018f}), st.limb, {0, side * 0.16f, 0.0f},
                     AboutX(side * 12.0f));
                Part(b, n + "LimbB", Box({0.02f, 0.18f, 0.018f}), st.limb,
                     {0, side * 0.32f, -0.07f}, AboutX(-side * 40.0f));
            }
            // On the front of the grip, in the colour of the arrow's head.
            Heart(b, "GripHeart", st.head, {0, 0.0f, 0.03f}, 0.07f);
            break;
        case KillEffect::NANO:
            // The limb is a thicker bar with the same lean as the plain one. The strip lies 0.02
            // in front of it, just proud of the bar's half depth of 0.015, so the glow of the
            // string's paint is not buried in the bar.
            for (int side : {1, -1}) {
                const std::string n = side > 0 ? "Upper" : "Lower";
                Part(b, n + "Limb", Box({0.03f, 0.34f, 0.03f}), st.limb, {0, side * 0.245f, -0.05f},
                     AboutX(-side * sweep));
                Part(b, n + "Strip", Box({0.008f, 0.3f, 0.008f}), st.string,
                     {0, side * 0.245f, -0.03f}, AboutX(-side * sweep));
                Part(b, n + "Tip", Box({0.04f, 0.04f, 0.04f}), st.string,
                     {0, side * 0.405f, -0.1f});
            }
            break;
        // Default, Freese and Poison share these plain limbs; the last two get their ornaments
        // after the switch.
        default:
            for (int side : {1, -1}) {
                const std::string n = side > 0 ? "Upper" : "Lower";
                Part(b, n + "Limb", Box({0.022f, 0.33f, 0.018f}), st.limb,
                     {0, side * 0.245f, -0.05f}, AboutX(-side * sweep));
            }
            break;
    }
    // The ornaments go on top of the plain limbs built above, so this block and the next one
    // change no limb geometry.
    if (k == KillEffect::Freese)
        for (int side : {1, -1}) {
            // Ice crystals grow from the tips and the grip.
            Part(b, side > 0 ? "CrystalUp" : "CrystalDown", Cone(0.03f, 0.1f), st.head,
                 {0, side * 0.44f, -0.1f}, side > 0 ? glm::quat(1, 0, 0, 0) : AboutX(180.0f));
            // The angles -60 and 240 are mirror images: both shards lean towards the archer, one
            // slanting up and the other down.
            Part(b, side > 0 ? "ShardUp" : "ShardDown", Cone(0.018f, 0.06f), st.head,
                 {0.0f, side * 0.12f, 0.02f}, AboutX(side > 0 ? -60.0f : 240.0f));
        }
    if (k == KillEffect::Poison) {
        // Two thorns on each limb, at 0.18 and 0.30 from the grip. The angle is -110 degrees for
        // the upper limb and -70 for the lower, so the points face the archer and tilt a little
        // towards the grip on both sides.
        for (int side : {1, -1})
            for (int i = 0; i < 2; ++i)
                Part(b, "Thorn" + std::to_string(side > 0 ? i : i + 2), Cone(0.014f, 0.05f),
                     st.riser, {0, side * (0.18f + 0.12f * static_cast<float>(i)), 0.0f},
                     AboutX(-90.0f + side * -20.0f));
        Part(b, "Vial", Ball(0.035f), st.head, {0, 0, 0.035f});
    }
    // The heavier limbs of this skin get a wider and deeper riser to match.
    const bool thick = k == KillEffect::NANO;
    Part(b, "Riser", Box(thick ? glm::vec3{0.04f, 0.2f, 0.05f} : glm::vec3{0.03f, 0.18f, 0.04f}),
         st.riser, {0, 0, 0});
    // Straight and 0.8 long, so it spans y -0.4 to 0.4. At z -0.1 it lies where the plain limbs
    // end and where the nocked arrow has its notch.
    Part(b, "String", Box({0.004f, 0.8f, 0.004f}), st.string, {0, 0, -0.1f});
}

// The arrow on the string, along +Z from its notch.
SceneObject& BuildNockedArrow(Transform& b, KillEffect k, const BowStyle& st) {
    // A group of its own below the skin, so the caller can list the arrow as a visual separately
    // from the bow that carries it.
    SceneObject& arrow = Group(b, "Arrow");
    // The same tag that BuildBowSkins gives the rig's own arrow, so a search by tag finds either.
    arrow.SetTag("Arrow");
    Transform& a = arrow.GetTransform();
    // The notch sits on the string at z -0.1. The shift of 0.02 in x lays the shaft, radius 0.005,
    // along the side of a 0.03 wide riser instead of through it: 0.02 - 0.005 = 0.015, half the
    // riser's width.
    a.SetLocalPosition({0.02f, 0, -0.1f});
    // Centred at 0.36, so the shaft runs from the notch at 0 to 0.72, where the 0.05 long head
    // takes over and ends at 0.77.
    Part(a, "Shaft", Cyl(0.005f, 0.72f), st.shaft, {0, 0, 0.36f}, YToZ());
    if (k == KillEffect::Cupid) {
        // The quarter turn about Y makes the heart face sideways, so its outline shows when the
        // bow is seen from the side.
        Heart(a, "Head", st.head, {0, 0, 0.745f}, 0.04f, AboutY(90.0f));
    } else {
        const float r = k == KillEffect::Freese || k == KillEffect::NANO ? 0.015f : 0.012f;
        Part(a, "Head", Cone(r, 0.05f), st.head, {0, 0, 0.745f}, YToZ());
    }
    // Two thin plates crossing on the shaft's axis, so the feathers stay visible from the side and
    // from above.
    Part(a, "FletchingV", Box({0.002f, 0.03f, 0.07f}), st.fletching, {0, 0, 0.05f});
    Part(a, "FletchingH", Box({0.03f, 0.002f, 0.07f}), st.fletching, {0, 0, 0.05f});
    return arrow;
}

// ---------------------------------------------------------------------------------------
// Hands. A skin is a list of parts per arm segment, in the bone's space (+Z along the arm).

enum class Segment { Upper, Fore, Hand };

// One piece of an arm skin, described but not yet built. ArmOf lists each piece once and
// AddArmPart builds it for the right or the left arm.
struct ArmPart {
    Segment segment;
    std::string name;
    // A recipe rather than a mesh: it runs when the part is added, so the left and the right arm
    // each get their own mesh.
    std::function<std::shared_ptr<const engine::Mesh>()> mesh;
    Paint paint;
    glm::vec3 position;  // for the right arm; the left one mirrors x
    glm::quat rotation{1, 0, 0, 0};
};

const Paint kSkin{{0.93f, 0.70f, 0.55f, 1}};

// The parts list of one skin, written for the right arm. It creates no objects; the callers pick
// the bone from `segment` and add the parts there.
std::vector<ArmPart> ArmOf(HandType h) {
    using S = Segment;
    // These five return recipes that hold copies of the sizes. The copies are needed, because the
    // recipes are called after this function has returned; capturing by reference would leave them
    // pointing at dead arguments.
    const auto capsule = [](float r, float len) { return [=] { return Capsule(r, len); }; };
    const auto box = [](glm::vec3 s) { return [=] { return Box(s); }; };
    const auto band = [](float r, float len) { return [=] { return Cyl(r, len); }; };
    const auto cone = [](float r, float len) { return [=] { return Cone(r, len); }; };
    const auto ball = [](float r) { return [=] { return Ball(r); }; };
    // The rig's own proportions, which every skin keeps so the grip still fits the weapons.
    const auto standard = [&](Paint sleeve, Paint cuff, Paint wrist, Paint palm, Paint thumb) {
        // Capsules are built along +Y and need YToZ to follow the bone; the boxes already have
        // their length in z and need no turn.
        return std::vector<ArmPart>{
            {S::Upper, "Sleeve", capsule(0.05f, 0.32f), sleeve, {0, 0, 0.14f}, YToZ()},
            {S::Fore, "Cuff", capsule(0.045f, 0.2f), cuff, {0, 0, 0.08f}, YToZ()},
            {S::Fore, "Wrist", capsule(0.036f, 0.16f), wrist, {0, 0, 0.19f}, YToZ()},
            {S::Hand, "Palm", box({0.075f, 0.04f, 0.09f}), palm, {0, 0, 0.045f}},
            {S::Hand,
             "Thumb",
             box({0.022f, 0.022f, 0.05f}),
             thumb,
             {-0.04f, 0.01f, 0.035f},
             AboutY(25.0f)},
        };
    };
    switch (h) {
        case HandType::Deadpool: {
            // A red suit with black gloves and black bands.
            const Paint red{{0.78f, 0.07f, 0.08f, 1}}, black{{0.07f, 0.07f, 0.08f, 1}};
            // The arguments run sleeve, cuff, wrist, palm, thumb: the black gloves are the wrist
            // and the palm, while the thumb stays red.
            auto parts = standard(red, red, black, black, red);
            // Radius 0.049 around a cuff of 0.045, and below 0.054 around a sleeve of 0.05: a band
            // has to be wider than the capsule it circles or it would vanish inside it.
            parts.push_back({S::Fore, "Band", band(0.049f, 0.03f), black, {0, 0, 0.03f}, YToZ()});
            parts.push_back({S::Upper, "Band", band(0.054f, 0.03f), black, {0, 0, 0.2f}, YToZ()});
            return parts;
        }
        case HandType::Lizard: {
            // Bare green scales, claws and a ridge of spikes along the forearm.
            const Paint scales{{0.32f, 0.62f, 0.2f, 1}}, dark{{0.18f, 0.4f, 0.12f, 1}},
                claw{{0.95f, 0.9f, 0.6f, 1}};
            // Not built on `standard`, since one long forearm replaces the cuff and the wrist; the
            // palm and the thumb keep almost the usual size and place.
            auto parts = std::vector<ArmPart>{
                {S::Upper, "Arm", capsule(0.046f, 0.32f), scales, {0, 0, 0.14f}, YToZ()},
                {S::Fore, "Forearm", capsule(0.042f, 0.3f), scales, {0, 0, 0.13f}, YToZ()},
                {S::Hand, "Palm", box({0.08f, 0.04f, 0.085f}), scales, {0, 0, 0.045f}},
                {S::Hand,
                 "Thumb",
                 box({0.022f, 0.022f, 0.05f}),
                 dark,
                 {-0.042f, 0.01f, 0.035f},
                 AboutY(25.0f)},
            };
            // Three claws across the palm at x -0.025, 0 and 0.025, and three spikes along the
            // forearm at z 0.05, 0.12 and 0.19.
            for (int i = 0; i < 3; ++i) {
                const float x = -0.025f + 0.025f * static_cast<float>(i);
                // The palm ends at z 0.0875 and a claw spans 0.0825 to 0.1275, so its base is sunk
                // 5 mm into the palm and no gap shows.
                parts.push_back({S::Hand,
                                 "Claw" + std::to_string(i),
                                 cone(0.009f, 0.045f),
                                 claw,
                                 {x, 0.0f, 0.105f},
                                 YToZ()});
                // No rotation: the spike keeps the cone's own direction, +Y, and stands on the
                // back of the arm. Its base lies inside the forearm, whose radius is 0.042.
                parts.push_back({S::Fore,
                                 "Spike" + std::to_string(i),
                                 cone(0.014f, 0.045f),
                                 dark,
                                 {0, 0.045f, 0.05f + 0.07f * static_cast<float>(i)}});
            }
            return parts;
        }
        case HandType::Butler: {
            // A black tailcoat, white shirt cuffs with gold links and white gloves.
            const Paint coat{{0.06f, 0.06f, 0.08f, 1}}, white{{0.96f, 0.96f, 0.94f, 1}};
            auto parts = standard(coat, coat, white, white, white);
            // Slightly wider than the cuff under it (0.048 against 0.045), covering z 0.145 to
            // 0.185.
            parts.push_back(
                {S::Fore, "ShirtCuff", band(0.048f, 0.04f), white, {0, 0, 0.165f}, YToZ()});
            // On the side of the right cuff at +x; AddArmPart moves it to -x for the left arm, so
            // the links mirror each other.
            parts.push_back(
                {S::Fore, "Cufflink", ball(0.01f), {{1.0f, 0.8f, 0.2f, 1}}, {0.045f, 0, 0.165f}});
            return parts;
        }
        case HandType::Squid: {
            // Pink tentacles: a chain of shrinking rings with suckers underneath.
            const Paint flesh{{0.78f, 0.36f, 0.62f, 1}}, sucker{{1.0f, 0.82f, 0.88f, 1}};
            // The hand is a cone and a small ball instead of a palm and a thumb, so this skin
            // takes nothing from `standard`.
            std::vector<ArmPart> parts{
                {S::Upper, "Arm", capsule(0.052f, 0.32f), flesh, {0, 0, 0.14f}, YToZ()},
                {S::Hand, "Tip", cone(0.04f, 0.12f), flesh, {0, 0, 0.06f}, YToZ()},
                {S::Hand, "Curl", ball(0.022f), flesh, {-0.03f, 0.01f, 0.03f}},
            };
            // Rings at z 0.02, 0.085, 0.15 and 0.215 with radii 0.05, 0.045, 0.04 and 0.035. The
            // step of 0.065 is less than the radii of two neighbours together (0.04 + 0.035 =
            // 0.075 at the thin end), so the rings overlap into one tentacle.
            for (int i = 0; i < 4; ++i) {
                const float z = 0.02f + 0.065f * static_cast<float>(i);
                const float r = 0.05f - 0.005f * static_cast<float>(i);
                parts.push_back({S::Fore, "Ring" + std::to_string(i), ball(r), flesh, {0, 0, z}});
                // Placed at 0.85 of the ring's radius below the axis, so each sucker is half sunk
                // into its ring however small the ring is.
                parts.push_back({S::Fore,
                                 "Sucker" + std::to_string(i),
                                 ball(0.013f),
                                 sucker,
                                 {0, -r * 0.85f, z}});
            }
            return parts;
        }
        case HandType::NANO: {
            // Graphite armour plates with glowing cyan seams.
            const Paint plate{{0.17f, 0.19f, 0.24f, 1}}, dark{{0.09f, 0.1f, 0.13f, 1}},
                glow{{0.3f, 1.0f, 1.0f, 1}, {0.2f, 0.7f, 0.8f}};
            // Boxes throughout, so no part needs YToZ. Each seam is centred near the surface of
            // its plate and stands proud of it: the guard's top is at y 0.0425 and its seam
            // reaches 0.05.
            return {
                {S::Upper, "Plate", box({0.095f, 0.095f, 0.3f}), plate, {0, 0, 0.14f}},
                {S::Fore, "Guard", box({0.085f, 0.085f, 0.26f}), dark, {0, 0, 0.12f}},
                {S::Fore, "Seam", box({0.012f, 0.01f, 0.24f}), glow, {0, 0.045f, 0.12f}},
                {S::Upper, "Seam", box({0.012f, 0.01f, 0.26f}), glow, {0, 0.05f, 0.14f}},
                {S::Hand, "Palm", box({0.08f, 0.045f, 0.09f}), plate, {0, 0, 0.045f}},
                {S::Hand, "Knuckles", box({0.08f, 0.012f, 0.014f}), glow, {0, 0.026f, 0.08f}},
                {S::Hand,
                 "Thumb",
                 box({0.024f, 0.024f, 0.05f}),
                 dark,
                 {-0.04f, 0.01f, 0.035f},
                 AboutY(25.0f)},
            };
        }
        case HandType::Default:
            break;
    }
    // The plain sleeves and bare hands. BuildHandSkins skips Default because the rig has its own
    // parts, so this list serves the hand icon; if the rig's look changes, it has to follow by
    // hand.
    return standard({{0.16f, 0.30f, 0.22f, 1}}, {{0.16f, 0.30f, 0.22f, 1}}, kSkin, kSkin, kSkin);
}

// Turns a right-arm rotation into the left-arm one. A turn about X such as YToZ comes out
// unchanged, while the thumb's 25 degrees about Y become -25.
glm::quat Mirror(const glm::quat& q) {
    // Reflection in the YZ plane: x stays, the y and z parts flip.
    return {q.w, q.x, -q.y, -q.z};
}

// Builds one part under its bone and appends it to `out`, unless that is null, as it is for the
// icon models. The left arm gets the position and the rotation mirrored but the same mesh shape,
// which suits the symmetric primitives used here.
void AddArmPart(Transform& bone, const ArmPart& p, bool left, Parts* out) {
    glm::vec3 at = p.position;
    if (left) at.x = -at.x;
    SceneObject& o = Part(bone, p.name + (left ? ".L" : ".R"), p.mesh(), p.paint, at,
                          left ? Mirror(p.rotation) : p.rotation);
    if (out) out->push_back(&o);
}

// ---------------------------------------------------------------------------------------
// Icons: a tiny software rasteriser over the display models.

struct Tri {
    // The corners are in the space of the model's root until PaintIcon turns them into the view.
    // There is one colour for the whole face, not yet shaded.
    glm::vec3 a, b, c;
    glm::vec3 colour;
};

// Copies the triangles of a model into root space, so they outlive its objects. Walks depth first
// and reads positions, indices and colours, without drawing anything.
void CollectTriangles(SceneObject& root, std::vector<Tri>& out) {
    // Dividing out the root's own pose makes the picture independent of where in the world the
    // model was built.
    const glm::mat4 toRoot = root.GetTransform().WorldToLocalMatrix();
    std::function<void(Transform&)> walk = [&](Transform& t) {
        // The object's own flag is tested, not that of its parents: IconFrom builds below an
        // inactive holder, and a test up the hierarchy would drop the whole model. An inactive
        // object takes its children with it, which is how the upper arm stays out of the hand
        // icon.
        if (!t.GetSceneObject().ActiveSelf()) return;
        if (auto* r = t.GetSceneObject().GetComponent<engine::MeshRenderer>(); r && r->mesh) {
            const glm::mat4 m = toRoot * t.LocalToWorldMatrix();
            // One material speaks for the whole mesh; a renderer without materials is painted
            // white.
            const engine::Material* mat = r->materials.empty() ? nullptr : r->materials[0].Get();
            const glm::vec3 base = mat ? glm::vec3(mat->colour) : glm::vec3(1.0f);
            const glm::vec3 glow = mat ? mat->emission : glm::vec3(0.0f);
            const auto& v = r->mesh->Vertices();
            const auto& idx = r->mesh->Indices();
            // The bound i + 2 drops an incomplete last triangle instead of reading past the
            // indices.
            for (size_t i = 0; i + 2 < idx.size(); i += 3) {
                Tri tri;
                tri.a = glm::vec3(m * glm::vec4(v[idx[i]].position, 1));
                tri.b = glm::vec3(m * glm::vec4(v[idx[i + 1]].position, 1));
                tri.c = glm::vec3(m * glm::vec4(v[idx[i + 2]].position, 1));
                // The first corner's colour stands for the whole triangle. With the glow added the
                // sum may pass 1; PaintIcon clamps it after shading.
                tri.colour = base * glm::vec3(v[idx[i]].colour);
                tri.colour += glow;  // the glow stays bright whatever the light
                out.push_back(tri);
            }
        }
        for (size_t i = 0; i < t.ChildCount(); ++i) walk(*t.GetChild(i));
    };
    walk(root.GetTransform());
}

}  // namespace

// Gives the selector one record per kill effect: Default for the rig's own bow and a newly built,
// hidden group for each of the others. Without a bow in the rig the selector is left as it was.
void BuildBowSkins(engine::HandsRig& rig, WeaponSkinSelector& selector) {
    SceneObject* bowObject = rig.ItemObject(engine::HeldItem::Bow);
    if (!bowObject) return;
    Transform& b = bowObject->GetTransform();
    std::vector<SkinSelectorData> records;
    // The rig's own bow: every part already under the bow object.
    SkinSelectorData wooden{KillEffect::Default, {}};
    // This has to come before the loop below, which adds its groups under the same bow object:
    // read later, the wooden bow's record would take in every other skin too.
    for (size_t i = 0; i < b.ChildCount(); ++i)
        wooden.Visuals.push_back(&b.GetChild(i)->GetSceneObject());
    rig.Arrow().SetTag("Arrow");
    records.push_back(std::move(wooden));
    // Goes through the names of the enum, so a new effect gets a record without a change here;
    // until it has cases in StyleOf and BuildBowBody it would look like the plain wooden bow.
    for (const auto& [effect, name] : EnumNames<KillEffect>::Values) {
        if (effect == KillEffect::Default) continue;
        SceneObject& skin = Group(b, "BowSkin." + std::string(name));
        const BowStyle style = StyleOf(effect);
        BuildBowBody(skin.GetTransform(), effect, style);
        SceneObject& arrow = BuildNockedArrow(skin.GetTransform(), effect, style);
        // Hidden until chosen, as the hand skins are: the selection shows one at the start
        // of play, and the first picture must not hold every bow at once.
        skin.SetActive(false);
        // The arrow is a child of the skin but is listed as a visual beside it, so the record's
        // owner can reach it without a search.
        records.push_back({effect, {&skin, &arrow}});
    }
    selector.SetSkinSelectorData(std::move(records));
}

// Fills the hands' selector: the rig's own renderers as Default, then for each other type the
// parts of both arms, built on the rig's bones so that they follow its movement.
void BuildHandSkins(engine::HandsRig& rig, Hands& hands) {
    SkinSelector<HandType>& selector = hands.SkinsHand();
    Parts own;
    // Collected before any skin part exists, so the Default list holds just the objects the rig
    // came with.
    for (engine::MeshRenderer* r : rig.Renderers()) own.push_back(&r->GetSceneObject());
    selector.Add(HandType::Default, own);
    for (const auto& [type, name] : EnumNames<HandType>::Values) {
        if (type == HandType::Default) continue;
        Parts parts;
        for (bool left : {true, false}) {
            const char* side = left ? "L" : "R";
            Transform* upper = rig.FindBone(std::string("UpperArm.") + side);
            Transform* fore = rig.FindBone(std::string("Forearm.") + side);
            Transform* hand = rig.FindBone(std::string("Hand.") + side);
            // An arm with a bone missing is left out whole rather than half dressed; the other arm
            // still gets its parts.
            if (!upper || !fore || !hand) continue;
            for (const ArmPart& p : ArmOf(type)) {
                Transform& bone = p.segment == Segment::Upper  ? *upper
                                  : p.segment == Segment::Fore ? *fore
                                                               : *hand;
                AddArmPart(bone, p, left, &parts);
                // AddArmPart appended exactly one part, so back() is that part. Each is hidden at
                // once and waits for its skin to be chosen.
                parts.back()->SetActive(false);
            }
        }
        // Registered even when no bones were found; the list is then empty.
        selector.Add(type, parts);
    }
}

// Builds one look per kill effect under the flying arrow's visual, Default included, in the same
// colours as the arrows on the bows. An arrow without a visual is left unchanged.
void AddArrowLooks(ArrowAmmo& arrow) {
    SceneObject* visual = arrow.Visual();
    if (!visual) return;
    Transform& v = visual->GetTransform();
    // The plain shaft gives way to the looks.
    if (Transform* plain = v.Find("Shaft"))
        if (auto* r = plain->GetSceneObject().GetComponent<engine::MeshRenderer>())
            r->visible = false;
    // The plain shaft above loses its renderer's visibility but stays in place as an object, so
    // anything attached to it keeps working.
    std::vector<std::pair<KillEffect, SceneObject*>> looks;
    for (const auto& [effect, name] : EnumNames<KillEffect>::Values) {
        const BowStyle st = StyleOf(effect);
        // Unlike the bow skins, the looks are not switched off here; they are handed over together
        // and an effect is set right after.
        SceneObject& look = Group(v, "Look." + std::string(name));
        Transform& l = look.GetTransform();
        // The tip at the arrow's origin, the shaft behind it; larger than the nocked arrow,
        // since it is seen from afar.
        Part(l, "Shaft", Cyl(0.012f, 0.7f), st.shaft, {0, 0, -0.38f}, YToZ());
        if (effect == KillEffect::Cupid)
            Heart(l, "Head", st.head, {0, 0, -0.03f}, 0.08f, AboutY(90.0f));
        else
            Part(l, "Head", Cone(0.03f, 0.08f), st.head, {0, 0, -0.04f}, YToZ());
        // The plates span z -0.725 to -0.595, just short of the shaft's rear end at -0.73. The
        // head covers -0.08 to 0, so the arrow's origin is its point.
        Part(l, "FletchingV", Box({0.004f, 0.06f, 0.13f}), st.fletching, {0, 0, -0.66f});
        Part(l, "FletchingH", Box({0.06f, 0.004f, 0.13f}), st.fletching, {0, 0, -0.66f});
        looks.emplace_back(effect, &look);
    }
    arrow.SetEffectVisuals(std::move(looks));
    // Follows SetEffectVisuals so that the looks are already in place when the starting effect is
    // set.
    arrow.SetKillEffect(KillEffect::Default);
}

// The single source of the template's name: registration and lookup both go through it, so the two
// cannot drift apart.
std::string SuperShootTemplateName(PoolEnums::FX_SuperShoot kind) {
    return "Fx" + std::string(EnumExtensions::Name(kind));
}

// Fills an empty root with two particle systems, a looping glow for the charge and one burst for
// the hit, and a SuperShootEffect component that receives both. The kind changes the colours;
// sizes, speeds and counts are the same for all.
void BuildSuperShootEffect(SceneObject& root, PoolEnums::FX_SuperShoot kind) {
    using K = PoolEnums::FX_SuperShoot;
    // Spark and burst colours per skin (start, end), and the glow of the sparks.
    struct Colours {
        glm::vec4 spark, sparkEnd, burst, burstEnd;
        glm::vec3 glow;
    };
    // The default kind's colours, which also serve a kind without a case below. The end colours
    // have alpha 0, so particles fade out instead of popping away.
    Colours c{{0.75f, 0.95f, 1, 1},
              {0.3f, 0.6f, 1, 0},
              {1, 0.85f, 0.35f, 1},
              {0.9f, 0.2f, 0.05f, 0},
              {0.5f, 0.8f, 1}};
    switch (kind) {
        case K::FrostSuperShootEffect:
            c = {{0.85f, 1, 1, 1},
                 {0.4f, 0.8f, 1, 0},
                 {0.8f, 0.95f, 1, 1},
                 {0.3f, 0.6f, 1, 0},
                 {0.5f, 0.9f, 1}};
            break;
        case K::ElectroSuperShootEffect:
            c = {{1, 1, 0.5f, 1},
                 {0.6f, 0.3f, 1, 0},
                 {1, 0.95f, 0.3f, 1},
                 {0.5f, 0.2f, 1, 0},
                 {1, 0.9f, 0.3f}};
            break;
        case K::PoisonSuperShootEffect:
            c = {{0.6f, 1, 0.3f, 1},
                 {0.2f, 0.5f, 0.1f, 0},
                 {0.5f, 1, 0.2f, 1},
                 {0.1f, 0.4f, 0.05f, 0},
                 {0.4f, 1, 0.2f}};
            break;
        case K::CupidSuperShootEffect:
            c = {{1, 0.6f, 0.8f, 1},
                 {1, 0.2f, 0.4f, 0},
                 {1, 0.4f, 0.6f, 1},
                 {0.9f, 0.1f, 0.3f, 0},
                 {1, 0.4f, 0.6f}};
            break;
        case K::NanoShootEffectNano:
            c = {{0.4f, 1, 1, 1},
                 {0.1f, 0.4f, 0.6f, 0},
                 {0.5f, 1, 1, 1},
                 {0.1f, 0.3f, 0.5f, 0},
                 {0.3f, 0.9f, 1}};
            break;
        case K::DefaultSuperShootEffect:
            break;
    }
    Engine& e = root.GetEngine();
    // Unlit, so the scene's light does not darken the particles, and transparent, so the fading
    // alpha of their colours can show. Each call gives a separate material.
    auto glowMaterial = [](glm::vec3 emission) {
        auto m = std::make_shared<engine::Material>();
        m->name = "SuperShootGlow";
        m->emission = emission;
        m->unlit = true;
        m->transparent = true;
        return engine::MaterialRef(std::move(m));
    };
    auto make = [&](const char* name) {
        SceneObject* o = e.CreateObject(name, &root.GetTransform());
        auto* p = o->AddComponent<engine::ParticleSystem>();
        // Radius 0.5 makes the ball one metre across, so a particle's size reads as its diameter:
        // 0.045 is 4.5 cm.
        p->mesh = Ball(0.5f);
        return p;
    };
    engine::ParticleSystem* charge = make("ChargeGlow");
    engine::ParticleSettings& s = charge->settings;
    s.loop = true;
    s.rate = 45.0f;  // per s
    // Enough headroom: 45 per second living at most 0.45 s gives about 20 alive at a time.
    s.maxParticles = 40;
    s.lifetimeMin = 0.25f;
    s.lifetimeMax = 0.45f;
    s.speedMin = 0.1f;
    s.speedMax = 0.5f;
    s.gravity = glm::vec3(0.0f);
    s.sizeStart = 0.045f;  // m
    s.sizeEnd = 0.0f;
    s.colourStart = c.spark;
    s.colourEnd = c.sparkEnd;
    charge->material = glowMaterial(c.glow);
    engine::ParticleSystem* hit = make("HitBurst");
    engine::ParticleSettings& h = hit->settings;
    h.duration = 0.6f;
    // One burst of 60 at time 0. The limit below equals it, so raising the count needs the limit
    // raised as well.
    h.bursts = {{0.0f, 60}};
    h.maxParticles = 60;
    h.lifetimeMin = 0.5f;
    h.lifetimeMax = 1.0f;
    h.speedMin = 3.0f;  // m/s
    h.speedMax = 8.0f;
    h.gravity = {0.0f, -4.0f, 0.0f};
    h.drag = 2.0f;
    h.sizeStart = 0.3f;
    h.sizeEnd = 0.03f;
    h.colourStart = c.burst;
    h.colourEnd = c.burstEnd;
    hit->material = glowMaterial(c.glow);
    // The order matters: the charge glow first, then the hit burst. Both are pointers of the same
    // type, so a swap would compile.
    root.AddComponent<SuperShootEffect>()->SetParticles(charge, hit);
}

// Registers one template per kind under the name SuperShootTemplateName gives. Kinds already known
// to the engine are skipped, so a repeated call adds nothing.
void RegisterSuperShootTemplates(Engine& engine) {
    for (const auto& [kind, name] : EnumNames<PoolEnums::FX_SuperShoot>::Values) {
        // A plain copy for the lambda to hold: `kind` is a structured binding, which C++17 does
        // not let a lambda capture, and the builder runs after this loop has moved on.
        const PoolEnums::FX_SuperShoot k = kind;
        if (engine.FindTemplate(SuperShootTemplateName(k))) continue;
        engine.RegisterTemplate({SuperShootTemplateName(k),
                                 [k](SceneObject& root) { BuildSuperShootEffect(root, k); }});
    }
}

// A complete bow with its arrow as a display model, active from the start and outside any
// selector. Default is built from parts here too, in place of the rig's own bow.
SceneObject& BuildBowModel(Transform& parent, KillEffect killEffect) {
    SceneObject& root = Group(parent, "BowModel." + std::string(EnumExtensions::Name(killEffect)));
    const BowStyle style = StyleOf(killEffect);
    BuildBowBody(root.GetTransform(), killEffect, style);
    BuildNockedArrow(root.GetTransform(), killEffect, style);
    return root;
}

// A right arm as a display model, on three plain groups standing in for the rig's bones.
SceneObject& BuildHandModel(Transform& parent, HandType handType) {
    SceneObject& root = Group(parent, "HandModel." + std::string(EnumExtensions::Name(handType)));
    // The forearm and the hand in a line; the upper arm is out of the picture.
    Transform& upper = Group(root.GetTransform(), "UpperArm").GetTransform();
    upper.SetLocalPosition({0, 0, -0.3f});
    // Upper-arm parts are still built below, so each segment has a bone to go to; being inactive,
    // the group is passed over by CollectTriangles.
    upper.GetSceneObject().SetActive(false);
    Transform& fore = Group(root.GetTransform(), "Forearm").GetTransform();
    Transform& hand = Group(fore, "Hand").GetTransform();
    // Puts the hand at the end of the forearm, whose parts in `standard` reach to about z 0.27.
    hand.SetLocalPosition({0, 0, 0.27f});
    for (const ArmPart& p : ArmOf(handType)) {
        Transform& bone = p.segment == Segment::Upper  ? upper
                          : p.segment == Segment::Fore ? fore
                                                       : hand;
        AddArmPart(bone, p, false, nullptr);
    }
    return root;
}

namespace {

// Paints the triangles (model space) seen along `view` into an n x n RGBA picture.
std::vector<uint8_t> PaintIcon(std::vector<Tri> tris, int n, const glm::quat& view, IconScan scan) {
    // Starts fully clear; alpha 0 later marks a pixel no triangle has covered, which the rim
    // search relies on. With no triangles the clear picture is returned before the bounds below
    // would come out meaningless.
    std::vector<uint8_t> rgba(static_cast<size_t>(n) * n * 4, 0);
    if (tris.empty()) return rgba;
    // The list is a copy owned by this call, so the corners are turned in place. Afterwards x is
    // right, y is up and the viewer looks from +Z.
    const glm::mat3 r = glm::mat3_cast(view);
    glm::vec3 lo(1e30f), hi(-1e30f);
    for (Tri& t : tris) {
        t.a = r * t.a;
        t.b = r * t.b;
        t.c = r * t.c;
        for (const glm::vec3& p : {t.a, t.b, t.c}) {
            lo = glm::min(lo, p);
            hi = glm::max(hi, p);
        }
    }
    // Orthographic, fitted with a margin, keeping the model's proportions.
    const float margin = 0.08f * static_cast<float>(n);
    const float extent = std::max(hi.x - lo.x, hi.y - lo.y);
    // The lower limit on the extent keeps a model squeezed to a point from dividing by zero.
    const float scale = (static_cast<float>(n) - 2.0f * margin) / std::max(extent, 1e-4f);
    const glm::vec2 centre((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f);
    // y is flipped because rows count downwards. z passes through unscaled, since it is used just
    // to compare depths.
    const auto toPixel = [&](const glm::vec3& p) {
        return glm::vec3((p.x - centre.x) * scale + 0.5f * static_cast<float>(n),
                         (centre.y - p.y) * scale + 0.5f * static_cast<float>(n), p.z);
    };
    // Starts behind everything, so the first triangle on a pixel wins.
    std::vector<float> depth(static_cast<size_t>(n) * n, -1e30f);
    // Given in view space, after the model is turned, so every icon is lit from the upper left
    // front whatever its view.
    const glm::vec3 light = glm::normalize(glm::vec3(-0.4f, 0.7f, 0.6f));
    for (const Tri& t : tris) {
        const glm::vec3 normal = glm::cross(t.b - t.a, t.c - t.a);
        const float len = glm::length(normal);
        // A triangle with two corners in one place has no normal, and dividing by its length would
        // spread NaN into the colour.
        if (len < 1e-12f) continue;
        const glm::vec3 nrm = normal / len;
        // Both faces lit alike: the icon never shows a back face as black.
        const float lambert = 0.45f + 0.55f * std::abs(glm::dot(nrm, light));
        const glm::vec3 colour = glm::clamp(t.colour * lambert, 0.0f, 1.0f);
        const glm::vec3 a = toPixel(t.a), b = toPixel(t.b), c = toPixel(t.c);
        // The pixel box around the triangle, cut to the picture so that the loops below cannot
        // index outside the buffers.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(n - 1, static_cast<int>(std::ceil(std::max({a.y, b.y, c.y}))));
        // Twice the signed area in pixels. The weights below are divided by it, so both windings
        // give positive weights inside. A triangle seen edge-on has almost none and is skipped,
        // though it passed the normal test above.
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::abs(area) < 1e-6f) continue;
        const glm::vec2 corner[3] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
        for (int y = y0; y <= y1; ++y) {
            // Starts as the box's full width; RowSpans may narrow it, WholeBox leaves it.
            int rx0 = x0, rx1 = x1;
            if (scan == IconScan::RowSpans) {
                // Only where the row's centre line crosses the triangle (and any corner within
                // a pixel of it), two pixels wider: the inside test below still decides, this
                // skips pixels of the box that cannot pass it, so the picture is the same.
                const float py = static_cast<float>(y) + 0.5f;
                float lo = 1e30f, hi = -1e30f;
                for (int e = 0; e < 3; ++e) {
                    const glm::vec2 u = corner[e], v = corner[(e + 1) % 3];
                    // Catches a tip that ends just short of the centre line, and flat edges the
                    // crossing test passes over.
                    if (std::abs(u.y - py) <= 1.0f) {
                        lo = std::min(lo, u.x);
                        hi = std::max(hi, u.x);
                    }
                    // Strictly negative means the ends lie on opposite sides of the line, so v.y -
                    // u.y cannot be zero in the division below.
                    if ((u.y - py) * (v.y - py) < 0.0f) {
                        // The x where the edge meets the line: from (10, 2) to (14, 10) with py
                        // 4.5 it is 10 + 2.5 / 8 x 4 = 11.25.
                        const float x = u.x + (py - u.y) / (v.y - u.y) * (v.x - u.x);
                        lo = std::min(lo, x);
                        hi = std::max(hi, x);
                    }
                }
                if (lo <= hi) {  // else the box's first or last row: scanned whole
                    // The spare pixels absorb rounding, and the clamp to x0 and x1 keeps the span
                    // inside the picture.
                    rx0 = std::max(x0, static_cast<int>(std::floor(lo)) - 2);
                    rx1 = std::min(x1, static_cast<int>(std::ceil(hi)) + 2);
                }
            }
            for (int x = rx0; x <= rx1; ++x) {
                const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
                // Barycentric weights at the pixel's centre: how much each corner counts. They add
                // up to 1, and a negative one means the centre is outside.
                const float w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) / area;
                const float w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) / area;
                const float w2 = 1.0f - w0 - w1;
                // Zero passes, so a centre exactly on an edge shared by two triangles is covered
                // and no crack appears between them.
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                // Blending depth linearly is exact here because the projection is orthographic.
                const float z = w0 * a.z + w1 * b.z + w2 * c.z;
                const size_t i = static_cast<size_t>(y) * n + x;
                // At equal depth the triangle drawn first keeps the pixel.
                if (z <= depth[i]) continue;  // nearer is larger z (the viewer is at +Z)
                depth[i] = z;
                // Adding 0.5 rounds to the nearest step. The colour was clamped to 0..1, so the
                // largest value is 255.5, which is cut to 255.
                rgba[i * 4 + 0] = static_cast<uint8_t>(colour.r * 255.0f + 0.5f);
                rgba[i * 4 + 1] = static_cast<uint8_t>(colour.g * 255.0f + 0.5f);
                rgba[i * 4 + 2] = static_cast<uint8_t>(colour.b * 255.0f + 0.5f);
                rgba[i * 4 + 3] = 255;
            }
        }
    }
    // A dark rim around the silhouette, so thin limbs and strings read at tile size: every
    // clear pixel with a painted one in the square of `rim` pixels around it.
    const int rim = std::max(1, n / 64);
    // The rim goes into a copy while the tests read `rgba`; written in place, fresh rim pixels
    // would count as painted and the rim would keep spreading along the scan.
    std::vector<uint8_t> outlined = rgba;
    auto paintRim = [&](size_t i) {
        outlined[i * 4 + 0] = 30;
        outlined[i * 4 + 1] = 32;
        outlined[i * 4 + 2] = 56;
        outlined[i * 4 + 3] = 255;
    };
    // The direct search: for each clear pixel the whole square around it, up to 7 x 7 = 49 reads
    // with a rim of 3. It gives the same picture as the two passes below.
    if (scan == IconScan::WholeBox) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const size_t i = static_cast<size_t>(y) * n + x;
                if (rgba[i * 4 + 3] != 0) continue;
                bool near = false;
                for (int dy = -rim; dy <= rim && !near; ++dy)
                    for (int dx = -rim; dx <= rim && !near; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        if (xx < 0 || yy < 0 || xx >= n || yy >= n) continue;
                        near = rgba[(static_cast<size_t>(yy) * n + xx) * 4 + 3] != 0;
                    }
                if (near) paintRim(i);
            }
        return outlined;
    }
    // The square search in two passes: painted within `rim` along the row, then within `rim`
    // of that down the column.
    std::vector<uint8_t> alongRow(static_cast<size_t>(n) * n, 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            if (rgba[(static_cast<size_t>(y) * n + x) * 4 + 3] == 0) continue;
            const int from = std::max(0, x - rim), to = std::min(n - 1, x + rim);
            for (int xx = from; xx <= to; ++xx) alongRow[static_cast<size_t>(y) * n + xx] = 1;
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const size_t i = static_cast<size_t>(y) * n + x;
            // Painted pixels keep their colour; the rim goes outside the silhouette.
            if (rgba[i * 4 + 3] != 0) continue;
            const int from = std::max(0, y - rim), to = std::min(n - 1, y + rim);
            for (int yy = from; yy <= to; ++yy)
                if (alongRow[static_cast<size_t>(yy) * n + x]) {
                    paintRim(i);
                    break;
                }
        }
    return outlined;
}

}  // namespace

// Turns a built model into a texture. The root is needed just for the length of this call, because
// the painter works on the copied triangles.
std::shared_ptr<engine::UiTexture> RenderModelIcon(SceneObject& root, int size,
                                                   const glm::quat& view, IconScan scan) {
    // The model is read now (it is built for the picture and destroyed after); the picture
    // is painted when first shown, so the pages that hold every skin's icon cost nothing to
    // build.
    std::vector<Tri> tris;
    CollectTriangles(root, tris);
    // Sizes below 8, zero and negative ones included, are raised to 8, so the picture is never
    // empty.
    const int n = std::max(size, 8);
    return engine::UiTexture::Deferred(
        n, n,
        [tris = std::move(tris), n, view, scan]() mutable {
            // The triangles are moved out rather than copied, which is why the lambda is mutable
            // and why it is good for one painting.
            return PaintIcon(std::move(tris), n, view, scan);
        },
        "SkinIcon");
}

namespace {

constexpr int kIconSize = 200;  // pixels

// Builds a model with `build`, takes its icon and throws the model away. `build` receives the
// parent to build under and returns the model's root.
template <class Build>
std::shared_ptr<engine::UiTexture> IconFrom(Engine& engine, Build build, const glm::quat& view) {
    engine::BuildScope scope(engine);
    SceneObject* holder = engine.CreateObject("SkinIconStudio");
    holder->SetActive(false);  // never drawn in the world
    SceneObject& model = build(holder->GetTransform());
    // Before Destroy, since the triangles are read from the live objects here; the painting itself
    // can wait.
    auto icon = RenderModelIcon(model, kIconSize, view);
    engine.Destroy(holder);
    return icon;
}

}  // namespace

// Keeps one icon per effect for the rest of the run, so repeated calls return the same texture.
// The key is the effect alone: the engine is used on the first request and ignored after that.
std::shared_ptr<engine::UiTexture> BowIcon(Engine& engine, KillEffect killEffect) {
    static std::map<KillEffect, std::shared_ptr<engine::UiTexture>> cache;
    auto& icon = cache[killEffect];
    // `icon` refers to the map's own entry, so assigning to it fills the cache. The view's
    // rotations apply from right to left: 80 degrees about Y first, then the 35 degree roll in the
    // picture.
    if (!icon)
        // Seen from the side, leaning a little, the string to the left.
        icon = IconFrom(
            engine, [&](Transform& t) -> SceneObject& { return BuildBowModel(t, killEffect); },
            AboutZ(-35.0f) * AboutY(-80.0f));
    return icon;
}

// Works as BowIcon does, with a cache of its own keyed by hand type.
std::shared_ptr<engine::UiTexture> HandIcon(Engine& engine, HandType handType) {
    static std::map<HandType, std::shared_ptr<engine::UiTexture>> cache;
    auto& icon = cache[handType];
    if (!icon)
        // The arm rising diagonally, the hand at the top right.
        icon = IconFrom(
            engine, [&](Transform& t) -> SceneObject& { return BuildHandModel(t, handType); },
            AboutZ(45.0f) * AboutX(-90.0f) * AboutY(20.0f) * AboutX(-20.0f));
    return icon;
}

}  // namespace fletch::skin_models
