/*
 * Assembles a cage from merged boxes and runs it from the shot that opens it to the key's flight
 * into the view. BuildKeyCage makes the parts and wires them into KeyCage; Init then decides
 * whether the cage stays and sets the push direction. Interact works once: it opens the door,
 * counts the key and schedules StartMoveKey, which detaches the key, and from then on Update
 * moves, shrinks and finally hides it. _isInteracted and _isMoveToPlayer are never reset, so a
 * cage serves a single key.
 */
#include "game/progression/key_cage.h"

#include "core/audio/audio_manager.h"
#include "core/prefs/prefs_container.h"
#include "core/settings/taptic_manager.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/rig/rig_parts.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/scene_camera.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_data.h"
#include "game/flow/targets_manager.h"
#include "game/player/main_character.h"
#include "game/progression/loot_keys_manager.h"

#include <glm/geometric.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace fletch {
namespace {

constexpr glm::vec3 kCageSize{1.0f, 1.1f, 1.0f};  // metres
constexpr float kBar = 0.07f;                     // metres, bar thickness
constexpr glm::vec4 kBarColour{0.28f, 0.30f, 0.36f, 1.0f};
constexpr glm::vec4 kFrameColour{0.55f, 0.33f, 0.16f, 1.0f};
constexpr glm::vec4 kKeyColour{1.0f, 0.80f, 0.15f, 1.0f};
// The key flies to a point this far below the eye, so it passes through the view.
constexpr float kKeyTargetBelowEye = 0.35f;  // metres

// Places a particle system at half the cage's height and leaves starting it to the caller. The
// loop flag also picks the look: slow, small specks for a lasting glow, faster and larger ones for
// a single burst.
engine::ParticleSystem* Effect(engine::Engine& e, engine::Transform& parent, const char* name,
                               bool loop, float rate, int burst) {
    engine::SceneObject* o = e.CreateObject(name, &parent);
    o->GetTransform().SetLocalPosition({0.0f, kCageSize.y * 0.5f, 0.0f});
    auto* p = o->AddComponent<engine::ParticleSystem>();
    p->settings.duration = 1.0f;
    p->settings.loop = loop;
    p->settings.rate = rate;
    if (burst > 0) p->settings.bursts = {{0.0f, burst}};
    p->settings.maxParticles = 40;
    p->settings.lifetimeMin = 0.4f;
    p->settings.lifetimeMax = 0.9f;
    p->settings.speedMin = 0.3f;
    p->settings.speedMax = loop ? 0.8f : 3.0f;
    p->settings.sizeStart = loop ? 0.05f : 0.09f;
    p->settings.colourStart = kKeyColour;
    p->settings.colourEnd = glm::vec4(glm::vec3(kKeyColour), 0.0f);
    auto m = std::make_shared<engine::Material>();
    m->name = std::string(name) + "Particle";
    m->colour = kKeyColour;
    m->unlit = true;
    p->material = engine::MaterialRef(std::move(m));
    return p;
}

}  // namespace

// Returns false only for an object that was already inactive. A cage that loses the draw is
// switched off and still gives true, so the result does not tell whether the cage is visible.
bool KeyCage::Init(bool isGarantChest) {
    if (!GetSceneObject().ActiveSelf()) return false;
    if (!isGarantChest) {
        GameManager* gm = GameManager::Instance();
        LootKeysManager* keys = gm ? gm->GetLootKeysManager() : nullptr;
        const bool stays = keys ? keys->RandomChance() : engine::Random::Value() < 0.33f;
        if (!stays) {
            GetSceneObject().SetActive(false);
            return true;
        }
    }
    // The key bursts backwards out of the cage.
    _keyDropDiraction = GetTransform().Forward() * -15.0f;
    return true;
}

// Managers, effects, collider and door may each be null, and the step concerned is then skipped.
// The key is added here and not on arrival, so destroying the cage in mid-flight loses no key.
void KeyCage::Interact(const glm::vec3& hitPosition) {
    (void)hitPosition;
    if (_isInteracted) return;
    _isInteracted = true;
    GameManager* gm = GameManager::Instance();
    if (!PrefsContainer::IsTutorialLootKey) {
        PrefsContainer::IsTutorialLootKey = true;
        if (TargetsManager* targets = gm ? gm->GetTargetsManager() : nullptr)
            targets->DisableAllTargets(TargetType::LootKey);
    }
    if (TapticManager* taptic = TapticManager::Instance())
        taptic->CallTaptic(TapticType::LightImpact);
    if (AudioManager* audio = AudioManager::Instance())
        audio->PlaySound(Core::SoundGameplay::LootKey);
    if (_glowFX) _glowFX->Stop(true);
    if (_pickUpFX) _pickUpFX->Play();
    if (_collider) _collider->SetEnabled(false);
    // The door swings up; its end lets the key go.
    _openTween.Kill();
    _moveKeyCall.Kill();
    if (_door)
        _openTween =
            engine::Tweens::LocalRotate(*_door, glm::vec3(-110.0f, 0.0f, 0.0f), kOpenDuration)
                .SetEase(engine::Ease::OutBack);
    // Timed apart from the door's tween, so the key is released even without a door. The callback
    // holds a bare this, which is why OnDestroy has to kill it.
    _moveKeyCall = engine::Tweens::DelayedCall(kOpenDuration, [this] { StartMoveKey(); });
    if (LootKeysManager* keys = gm ? gm->GetLootKeysManager() : nullptr) keys->AddKey(1);
}

void KeyCage::StartMoveKey() {
    if (!_key || _isMoveToPlayer) return;
    // The key goes to the cage's own parent, so the cage no longer carries it along. Its local
    // scale is read only afterwards, because Update multiplies that scale under the new parent.
    _key->SetParent(GetTransform().Parent(), true);
    _keyScale = _key->LocalScale();
    _isMoveToPlayer = true;
    _lifetimeMovementDuration = 0.0f;
    _currentValueMoveForward = _durationMoveForward;
}

glm::vec3 KeyCage::PlayerPosition() const {
    GameManager* gm = GameManager::Instance();
    MainCharacter* character = gm ? gm->GetMainCharacter() : nullptr;
    // With no character the key's own position is the target, so nothing draws it away.
    if (!character) return _key ? _key->Position() : glm::vec3(0.0f);
    if (engine::SceneCamera* camera = character->Camera())
        return camera->GetTransform().Position() - glm::vec3(0.0f, kKeyTargetBelowEye, 0.0f);
    return character->GetTransform().Position();
}

void KeyCage::Update() {
    if (!_key) return;
    const float dt = engine::Time::DeltaTime();
    if (!_isMoveToPlayer) {
        if (!_isInteracted)
            _key->SetLocalRotation(_key->LocalRotation() *
                                   glm::angleAxis(glm::radians(kKeySpin * dt), glm::vec3(0, 1, 0)));
        return;
    }
    // _isMoveToPlayer stays set after the flight, so it is the hidden key that ends the work here.
    if (!_key->GetSceneObject().ActiveSelf()) return;
    // The push fades linearly: 15 m/s at first, 7.5 m/s after 0.25 s and none from 0.5 s on, about
    // 3.75 m in all before the pull is counted.
    const float k = std::clamp(_currentValueMoveForward / _durationMoveForward, 0.0f, 1.0f);
    const glm::vec3 p = _key->Position() + _keyDropDiraction * k * dt;
    _currentValueMoveForward = std::max(0.0f, _currentValueMoveForward - dt);
    const float t = _lifetimeMovementDuration / _durationKeyMovement;
    // The pull is a share of the gap still left, applied anew each frame towards a target that
    // follows the player. It grows with the cube of the flight time: 0.125 at 1.5 s of 3 s, and 1
    // at the end, which puts the key exactly on the target.
    const float c = std::clamp(t * t * t, 0.0f, 1.0f);
    _key->SetPosition(p + (PlayerPosition() - p) * c);
    // Close to the eye the key shrinks away instead of filling the view.
    if (const engine::SceneCamera* camera = engine::SceneCamera::Main()) {
        const float d = glm::distance(camera->GetTransform().Position(), _key->Position());
        // Full size from 3.1 m outwards, half at 1.85 m, nothing at 0.6 m or nearer.
        const float shrink = std::clamp((d - kKeyVanishDistance) / kKeyShrinkDistance, 0.0f, 1.0f);
        _key->SetLocalScale(_keyScale * shrink);
    }
    // Tested before the time advances, so the key is placed once with the full pull before it is
    // hidden, and the first frame of flight has the push alone.
    if (_lifetimeMovementDuration >= _durationKeyMovement) _key->GetSceneObject().SetActive(false);
    _lifetimeMovementDuration += dt;
}

void KeyCage::OnDestroy() {
    _openTween.Kill();
    _moveKeyCall.Kill();
    // A flying key hangs under the station and goes with the level.
}

namespace {

// Boxes of one colour merged into one mesh: a cage is five draws, not one per bar.
struct CageBox {
    glm::vec3 size;  // metres
    glm::vec3 at;    // metres, centre in the part's frame
};

engine::MeshRenderer& MergedPart(engine::Engine& e, engine::Transform& parent,
                                 const std::string& name, const std::vector<CageBox>& boxes,
                                 const glm::vec4& colour, const glm::vec3& at) {
    auto mesh = std::make_shared<engine::Mesh>();
    mesh->name = name;
    for (const CageBox& b : boxes) {
        const glm::mat4 m = glm::translate(glm::mat4(1.0f), b.at);
        mesh->Append(*engine::rig::BoxMesh(b.size), m, 0);
    }
    return engine::rig::AddPart(e, parent, name, std::move(mesh),
                                engine::rig::ColourMaterial(name, colour, 0.35f), at);
}

}  // namespace

KeyCage* BuildKeyCage(engine::SceneObject& object, const KeyCageData& data) {
    (void)data;
    engine::Engine& e = object.GetEngine();
    engine::Transform& root = object.GetTransform();
    const float w = kCageSize.x, h = kCageSize.y, d = kCageSize.z;
    MergedPart(e, root, "Frame",
               {{{w + 0.1f, 0.12f, d + 0.1f}, {0, 0.06f, 0}},
                {{w + 0.1f, 0.1f, d + 0.1f}, {0, h - 0.05f, 0}}},
               kFrameColour, {0, 0, 0});
    // Bars on the sides and the back (the front is the door); they stop inside the roof so
    // their tops never share its top face.
    const int perSide = 4;
    const float barHeight = h - 0.06f;
    std::vector<CageBox> bars;
    for (int i = 0; i < perSide; ++i) {
        // Centres of four equal cells: -0.375, -0.125, 0.125 and 0.375. No bar stands on a corner,
        // where two sides would both place one.
        const float u = -0.5f + (i + 0.5f) / perSide;
        bars.push_back({{kBar, barHeight, kBar}, {-w / 2, barHeight / 2, u * d}});
        bars.push_back({{kBar, barHeight, kBar}, {w / 2, barHeight / 2, u * d}});
        bars.push_back({{kBar, barHeight, kBar}, {u * w, barHeight / 2, -d / 2}});
    }
    MergedPart(e, root, "Bars", bars, kBarColour, {0, 0, 0});
    // The door hinges on the roof's front edge.
    engine::SceneObject* door = e.CreateObject("Door", &root);
    // The door's origin is the hinge, 1.0 m up at the roof's underside, and its bars hang 0.9 m
    // below it. Rotating this object therefore swings them about their upper ends.
    door->GetTransform().SetLocalPosition({0.0f, h - 0.1f, d / 2});
    std::vector<CageBox> doorBars;
    for (int i = 0; i < perSide; ++i) {
        const float u = -0.5f + (i + 0.5f) / perSide;
        doorBars.push_back({{kBar, h - 0.2f, kBar}, {u * w, -(h - 0.2f) / 2, 0.0f}});
    }
    MergedPart(e, door->GetTransform(), "DoorBars", doorBars, kBarColour, {0, 0, 0});
    MergedPart(e, door->GetTransform(), "DoorLock", {{{0.16f, 0.18f, 0.08f}, {0, 0, 0}}},
               kKeyColour, {0.0f, -(h - 0.2f) * 0.55f, 0.05f});
    // The key: a ring of four bars, a shaft and two teeth, gold and glowing a little.
    engine::SceneObject* key = e.CreateObject("Key", &root);
    // The model reaches from 0.37 m below this point to 0.29 m above it, so the key floats between
    // 0.18 and 0.84 m, clear of base and roof.
    key->GetTransform().SetLocalPosition({0.0f, h * 0.5f, 0.0f});
    engine::MeshRenderer& keyRenderer = MergedPart(e, key->GetTransform(), "KeyModel",
                                                   {{{0.26f, 0.06f, 0.06f}, {0, 0.26f, 0}},
                                                    {{0.26f, 0.06f, 0.06f}, {0, 0.06f, 0}},
                                                    {{0.06f, 0.26f, 0.06f}, {-0.1f, 0.16f, 0}},
                                                    {{0.06f, 0.26f, 0.06f}, {0.1f, 0.16f, 0}},
                                                    {{0.06f, 0.4f, 0.06f}, {0, -0.17f, 0}},
                                                    {{0.12f, 0.05f, 0.06f}, {0.06f, -0.3f, 0}},
                                                    {{0.09f, 0.05f, 0.06f}, {0.05f, -0.2f, 0}}},
                                                   kKeyColour, {0, 0, 0});
    keyRenderer.EditMaterial().emission = glm::vec3(0.45f, 0.33f, 0.05f);
    // Shots hit the cage: a kinematic body tagged "Interact" on the layer projectiles kill.
    const int layer = engine::Physics::NameToLayer("EnemyRagdoll");
    if (layer >= 0) object.SetLayer(layer);
    object.SetTag("Interact");
    auto* collider = object.AddComponent<engine::BoxCollider>();
    collider->SetSize(kCageSize + glm::vec3(0.1f));
    // The object's origin lies at the cage's base, so the box is raised by half the height to
    // cover it.
    collider->SetCenter({0.0f, h / 2, 0.0f});
    auto* body = object.AddComponent<engine::Rigidbody>();
    body->SetIsKinematic(true);
    body->SetUseGravity(false);

    auto* cage = object.AddComponent<KeyCage>();
    // Plain pointers to the object's own parts, which KeyCage does not own. Init must still run to
    // make the draw and set the push, which is zero until then.
    cage->_key = &key->GetTransform();
    cage->_door = &door->GetTransform();
    cage->_collider = collider;
    cage->_glowFX = Effect(e, root, "GlowFX", true, 8.0f, 0);
    cage->_pickUpFX = Effect(e, root, "PickUpFX", false, 0.0f, 24);
    cage->_glowFX->Play();
    return cage;
}

}  // namespace fletch
