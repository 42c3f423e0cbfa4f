/*
 * Builds enemy cars, the player's car, background and finish cars and road pieces out of simple
 * shapes in code. Each builder takes a root object, gathers coloured parts into a Paint, hands the
 * mesh to a renderer, adds colliders and effects, and near its end passes pointers to them to the
 * root's behaviour. The painted meshes share one material, which sits with the others in a cache
 * keyed by name. RegisterVehicleTemplates ties the builders to template names, through which the
 * engine runs them.
 */
#include "game/vehicles/car_models.h"

#include "core/animation/ragdoll_controller.h"
#include "core/pools/pool.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builders.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/particle_system.h"
#include "engine/world/collider.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"
#include "engine/world/vehicle_body.h"
#include "game/enemies/enemy_body.h"
#include "game/flow/level_theme.h"
#include "game/flow/material_palette.h"
#include "game/flow/runtime_environmant_controller.h"
#include "game/vehicles/background_car.h"
#include "game/vehicles/car_bot.h"
#include "game/vehicles/enemy_in_car.h"
#include "game/vehicles/finish_car.h"
#include "game/vehicles/main_car_mover.h"
#include "game/vehicles/wheel.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include <map>
#include <memory>

namespace fletch {
namespace {

using glm::vec3;
using glm::vec4;

constexpr float kWheelRadius = 0.38f;       // m
constexpr float kCarMass = 120.0f;          // kg: light, so the levels' torques drive it briskly
constexpr float kWheelConnectionY = 0.62f;  // m above the car's origin (its ground point)

vec4 Rgb(float r, float g, float b) {
    return {r, g, b, 1.0f};
}

// The palette's colour of a scenery material, or the fallback.
vec4 Palette(const char* name, vec4 fallback) {
    // Both the palette and the entry may be missing, so a road piece can still be built without
    // them. The entry's colour has no alpha; it is made opaque here.
    const MaterialPalette* palette = Settings::GetSettingsObject<MaterialPalette>();
    const MaterialPalette::Entry* e = palette ? palette->Find(name) : nullptr;
    return e ? vec4(e->Colour, 1.0f) : fallback;
}

// Returns the one material of this name, making it on the first call. Later calls with the same
// name get that material back and their other arguments are ignored, so a different colour or flag
// needs a different name, and a change to the returned material shows on every object that uses
// it.
std::shared_ptr<engine::Material> SharedMaterial(const std::string& name, vec4 colour,
                                                 bool unlit = false, bool transparent = false,
                                                 vec3 emission = vec3(0.0f)) {
    static std::map<std::string, std::shared_ptr<engine::Material>> cache;
    // A new name gets an empty pointer here; since m is a reference, filling it below also fills
    // the cache.
    auto& m = cache[name];
    if (!m) {
        m = std::make_shared<engine::Material>();
        m->name = name;
        m->colour = colour;
        m->unlit = unlit;
        m->transparent = transparent;
        m->emission = emission;
    }
    return m;
}

// Painted by vertex colour.
std::shared_ptr<engine::Material> VertexPaint() {
    return SharedMaterial("CarPaint", vec4(1.0f));
}

// Move times turn: a point is first turned about the part's own origin and then moved, so p stays
// the place of the part's centre whatever the angles.
glm::mat4 At(vec3 p, vec3 eulerDegrees = vec3(0.0f)) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
    if (eulerDegrees != vec3(0.0f)) m = m * glm::mat4_cast(engine::EulerToQuat(eulerDegrees));
    return m;
}

// A mesh gathered from coloured parts.
struct Paint {
    engine::Mesh mesh;
    // The part is taken by value because SetColour overwrites its vertex colours; a caller's mesh
    // is left as it was.
    void Add(engine::Mesh part, vec4 colour, const glm::mat4& where) {
        part.SetColour(colour);
        mesh.Append(part, where, 0);
    }
    // A part that keeps its own vertex colours.
    void Keep(const engine::Mesh& part, const glm::mat4& where) { mesh.Append(part, where, 0); }
    // The position is the centre of the box, not its base: a box 0.2 high placed at y -0.1 has its
    // top at 0.
    void Box(vec3 size, vec4 colour, vec3 at, vec3 euler = vec3(0.0f)) {
        Add(engine::BuildBox(size), colour, At(at, euler));
    }
};

// Moves the mesh into a new shared one owned by this renderer, so a Paint passed with std::move
// should not be used afterwards. Wheels that share a mesh skip this helper and set the renderer's
// mesh themselves.
engine::MeshRenderer& Draw(engine::SceneObject& o, engine::Mesh mesh,
                           std::shared_ptr<engine::Material> material = VertexPaint()) {
    auto* r = o.AddComponent<engine::MeshRenderer>();
    r->mesh = std::make_shared<engine::Mesh>(std::move(mesh));
    r->SetMaterial(std::move(material));
    return *r;
}

engine::SceneObject& Child(engine::SceneObject& parent, std::string name, vec3 at = vec3(0.0f)) {
    engine::SceneObject* o =
        parent.GetEngine().CreateObject(std::move(name), &parent.GetTransform());
    o->GetTransform().SetLocalPosition(at);
    return *o;
}

engine::Mesh WheelMesh() {
    // A tyre with a hub, turning about X.
    Paint p;
    // The cylinder is built standing along Y; 90 degrees about Z lays it along X, the axle.
    p.Add(engine::BuildCylinder(kWheelRadius, 0.28f, 10), Rgb(0.08f, 0.08f, 0.09f),
          At(vec3(0.0f), vec3(0, 0, 90)));
    // The hub is 0.02 wider than the tyre, so it stands out 0.01 on both sides and is not hidden
    // inside it.
    p.Add(engine::BuildCylinder(kWheelRadius * 0.5f, 0.3f, 6), Rgb(0.7f, 0.7f, 0.72f),
          At(vec3(0.0f), vec3(0, 0, 90)));
    // A member of a local is not moved by a plain return, so without std::move the whole mesh
    // would be copied.
    return std::move(p.mesh);
}

// Makes a child with an upward emitter and an unlit material; the caller then sets the motion with
// SmokeLike or Burst. The name also serves, after "Car", as the key of the shared material, so
// effects of the same name on different cars share the colour given first.
engine::ParticleSystem& Particles(engine::SceneObject& parent, const char* name, vec3 at,
                                  vec4 colour, bool transparent = true) {
    engine::SceneObject& o = Child(parent, name, at);
    o.GetTransform().SetLocalEulerAngles(vec3(-90, 0, 0));  // forward is up
    auto* p = o.AddComponent<engine::ParticleSystem>();
    p->material =
        engine::MaterialRef(SharedMaterial(std::string("Car") + name, colour, true, transparent));
    p->settings.colourStart = colour;
    // The end colour keeps the hue and drops alpha to 0, so a particle fades without changing
    // tint.
    p->settings.colourEnd = vec4(vec3(colour), 0.0f);
    return *p;
}

// A steady looping plume. At most rate times the longest life are alive at once: 35 per second for
// 1.2 s is 42, under the cap of 60. A rate above 50 could reach the cap and thin the plume.
void SmokeLike(engine::ParticleSystem& p, float rate, float size, float rise) {
    p.settings.loop = true;
    p.settings.rate = rate;
    p.settings.maxParticles = 60;
    p.settings.lifetimeMin = 0.6f;
    p.settings.lifetimeMax = 1.2f;
    p.settings.speedMin = rise * 0.6f;
    p.settings.speedMax = rise;
    p.settings.coneAngle = 20.0f;
    p.settings.gravity = vec3(0, 0.5f, 0);
    p.settings.sizeStart = size;
    p.settings.sizeEnd = size * 2.0f;
}

// A single puff: the rate is 0 and the whole count leaves at time 0. The cap equals the count,
// since a lower one would cut the burst short. Particles shrink to nothing within 0.9 s.
void Burst(engine::ParticleSystem& p, int count, float speed, float size) {
    p.settings.loop = false;
    p.settings.duration = 0.5f;
    p.settings.rate = 0;
    p.settings.bursts = {{0.0f, count}};
    p.settings.maxParticles = count;
    p.settings.lifetimeMin = 0.4f;
    p.settings.lifetimeMax = 0.9f;
    p.settings.speedMin = speed * 0.5f;
    p.settings.speedMax = speed;
    p.settings.coneAngle = 180.0f;
    p.settings.gravity = vec3(0, -4.0f, 0);
    p.settings.sizeStart = size;
    p.settings.sizeEnd = 0.0f;
}

// The seat tables fill this struct by position. Three flags in a row share one type, so reordering
// or inserting a field would still compile and silently change who drives, who is random and who
// carries a balloon.
struct Seat {
    vec3 at;  // feet, car space
    bool driver = false;
    bool random = true;
    bool explosive = false;
    EnemyAnimationType pose = EnemyAnimationType::SittingIdle;
    const char* shirt = "EnemyOrange";
};

// Builds one rider as a child of the car. Type, flags and looks are set before BuildEnemyBody
// receives the enemy, and the ragdoll is asked for only after it, with a null test. The parts go
// in last, once the balloon objects exist.
EnemyInCar* BuildOccupant(engine::SceneObject& car, const Seat& seat, int index) {
    engine::SceneObject& o = Child(car, fmt::format("EnemyInCar_{}", index), seat.at);
    auto* enemy = o.AddComponent<EnemyInCar>();
    enemy->SetEnemyType(EnemyType::InCar);
    enemy->_isDriver = seat.driver;
    // A driver is never random, whatever its seat says: the car needs one to die with.
    enemy->_isUseRandom = seat.random && !seat.driver;
    enemy->_isExplosionEnemy = seat.explosive;
    enemy->_enemyAnimationType = seat.pose;
    EnemyLooks looks;
    looks.Material = seat.shirt;
    if (seat.driver) looks.Accessories = {"Cap"};
    enemy->SetLooks(looks);
    BuildEnemyBody(*enemy, nullptr);
    if (RagdollController* ragdoll = enemy->GetRagdollController())
        ragdoll->SetDetectCollisionOnStart(false);  // riding: the bones never push the car
    // A rider without a balloon passes these on with their default values.
    EnemyInCar::Parts parts;
    if (seat.explosive) {
        // A red balloon on a string above the rider.
        engine::SceneObject& balloon = Child(o, "Balloon", vec3(0.35f, 2.3f, 0));
        Paint b;
        b.Add(engine::BuildSphere(0.35f, 8, 6), Rgb(0.9f, 0.1f, 0.12f), At(vec3(0.0f)));
        // The string runs from 0.3 to 1.1 below the balloon's centre. Its top lies inside the
        // sphere of radius 0.35, so no gap shows, and its lower end hangs 2.3 - 1.1 = 1.2 above
        // the rider's feet.
        b.Box(vec3(0.02f, 0.8f, 0.02f), Rgb(0.9f, 0.9f, 0.9f), vec3(0, -0.7f, 0));
        Draw(balloon, std::move(b.mesh));
        engine::SceneObject& burst = Child(o, "BalloonBurst", vec3(0.35f, 2.1f, 0));
        Paint s;
        // Four shreds in a falling fan: the first at x -0.18 unturned, the last at x 0.18, 0.15
        // lower and turned by 120 degrees.
        for (int i = 0; i < 4; ++i)
            s.Box(vec3(0.15f, 0.05f, 0.08f), Rgb(0.9f, 0.1f, 0.12f),
                  vec3(0.12f * (i - 1.5f), -0.05f * i, 0), vec3(0, 0, 40.0f * i));
        Draw(burst, std::move(s.mesh));
        // Hidden at first, while the whole balloon is shown.
        burst.SetActive(false);
        engine::ParticleSystem& boom =
            Particles(o, "BalloonExplosion", vec3(0.35f, 2.3f, 0), Rgb(1.0f, 0.6f, 0.1f), false);
        Burst(boom, 40, 6.0f, 0.25f);
        parts.normalBalloon = &balloon;
        parts.destrctedBalloon = &burst;
        parts.explosionParticle = &boom;
    }
    enemy->SetParts(parts);
    return enemy;
}

struct CarLook {
    vec4 paint;
    vec3 size;               // body box, m
    float bedLength = 0.0f;  // a pickup's open back, m
};

}  // namespace

// Sets up which layers pass through each other and returns the car layer, or a negative index when
// there is none. It runs again for every enemy car built, so setting the same pairs twice must
// stay harmless.
int RegisterCarLayer() {
    const int car = engine::Physics::RegisterLayer("Car");
    const int wreck = engine::Physics::RegisterLayer("CarWreck");
    // This layer is only looked up, not registered. If it does not exist yet, the rider pairs are
    // skipped in this call and a later car sets them.
    const int riders = engine::Physics::NameToLayer("EnemyRagdoll");
    if (car >= 0 && riders >= 0) engine::Physics::IgnoreLayerCollision(car, riders, true);
    if (wreck >= 0 && riders >= 0) engine::Physics::IgnoreLayerCollision(wreck, riders, true);
    // Cars coming up from behind drive through the wrecks of the cars before them.
    if (car >= 0 && wreck >= 0) engine::Physics::IgnoreLayerCollision(car, wreck, true);
    // A wreck and the riders thrown from it (on its layer too) do not rattle against each other.
    if (wreck >= 0) engine::Physics::IgnoreLayerCollision(wreck, wreck, true);
    return car;
}

// Registration uses this name, so code that creates a car must ask for it through the same
// function or the strings may drift apart.
std::string EnemyCarTemplate(EnemyCarKind kind) {
    return fmt::format("EnemyCar_{}", EnumExtensions::Name(kind));
}

std::string RoadPieceTemplate(RoadPieceKind kind) {
    return fmt::format("RoadPiece_{}", EnumExtensions::Name(kind));
}

// Builds a complete enemy car: the physics body, the painted shell, the ram trigger, four wheels,
// the effects and the riders. The CarBot component comes last, because it receives pointers to all
// of these and its Init searches for the wheels below the car.
CarBot& BuildEnemyCar(engine::SceneObject& root, EnemyCarKind kind) {
    const int layer = RegisterCarLayer();
    if (layer >= 0) root.SetLayer(layer);

    // This is the jeep's look, so the Jeep case sets only seats. A kind without a case would
    // become a jeep with nobody in it, not even a driver.
    CarLook look{Rgb(0.25f, 0.3f, 0.22f), vec3(1.9f, 0.55f, 3.8f)};
    // In every table below the driver is the first seat, and the riders are built in this order,
    // so the driver is also first in the car's enemiesInCar.
    std::vector<Seat> seats;
    switch (kind) {
        case EnemyCarKind::Jeep:
            seats = {{vec3(-0.45f, 0.45f, 0.1f), true, false},
                     {vec3(0.45f, 0.45f, 0.1f), false, true, false,
                      EnemyAnimationType::SittingIdleRight, "EnemyBlue"}};
            break;
        case EnemyCarKind::Pickup:
            look = {Rgb(0.75f, 0.2f, 0.15f), vec3(2.0f, 0.6f, 4.2f), 1.6f};
            seats = {{vec3(-0.45f, 0.45f, 0.6f), true, false},
                     {vec3(-0.45f, 0.65f, -1.2f), false, true, false,
                      EnemyAnimationType::SittingIdleLeft, "EnemyBlue"},
                     {vec3(0.45f, 0.65f, -1.2f), false, false, false,
                      EnemyAnimationType::SittingIdleRight, "EnemyBlue"}};
            break;
        case EnemyCarKind::Buggy:
            look = {Rgb(0.95f, 0.75f, 0.1f), vec3(1.6f, 0.45f, 3.2f)};
            seats = {{vec3(0.0f, 0.4f, -0.1f), true, false}};
            break;
        case EnemyCarKind::BalloonJeep:
            look = {Rgb(0.3f, 0.3f, 0.34f), vec3(1.9f, 0.55f, 3.8f)};
            seats = {{vec3(-0.45f, 0.45f, 0.1f), true, false},
                     {vec3(0.45f, 0.45f, 0.1f), false, false, true,
                      EnemyAnimationType::SittingIdleRight, "EnemyBlue"}};
            break;
    }
    const vec3 s = look.size;
    const float bodyY = kWheelConnectionY + 0.05f;  // bottom of the body, m

    auto* rb = root.AddComponent<engine::Rigidbody>();
    rb->SetMass(kCarMass);
    rb->SetAngularDrag(0.5f);
    // A live car stays on its wheels however hard it turns (CarBot frees it at death).
    rb->SetConstraints(engine::kFreezeRotationX | engine::kFreezeRotationZ);
    auto* vehicle = root.AddComponent<engine::VehicleBody>();

    // The body: what projectiles damage.
    engine::SceneObject& body = Child(root, "Body");
    body.SetTag("CarDamage");
    // The layer is set on each object with a collider as well as on the root. A collider left on
    // another layer would miss the pairs RegisterCarLayer ignores and could knock against riders
    // and wrecks.
    if (layer >= 0) body.SetLayer(layer);
    auto* box = body.AddComponent<engine::BoxCollider>();
    box->SetSize(s);
    // The collider matches the painted body box. For a jeep the centre is 0.67 + 0.275 = 0.945, so
    // it spans y 0.67 to 1.22 and stays clear of the ground, leaving the wheels to carry the car.
    box->SetCenter(vec3(0, bodyY + s.y * 0.5f, 0));
    Paint p;
    const vec4 dark = Rgb(0.12f, 0.12f, 0.13f);
    const vec4 seatColour = Rgb(0.35f, 0.22f, 0.14f);
    p.Box(s, look.paint, vec3(0, bodyY + s.y * 0.5f, 0));
    // Hood, bumpers, lights, roll bar, seats.
    p.Box(vec3(s.x * 0.96f, 0.18f, s.z * 0.3f), look.paint * 0.85f + vec4(0, 0, 0, 0.15f),
          vec3(0, bodyY + s.y + 0.09f, s.z * 0.33f));
    // Centred 0.05 outside the body's end and 0.2 deep, the bumper sticks out 0.15 and sinks 0.05
    // into the body. It is paint only; the collider stops at the body.
    p.Box(vec3(s.x + 0.1f, 0.18f, 0.2f), dark, vec3(0, bodyY + 0.15f, s.z * 0.5f + 0.05f));
    p.Box(vec3(s.x + 0.1f, 0.18f, 0.2f), dark, vec3(0, bodyY + 0.15f, -s.z * 0.5f - 0.05f));
    // Pale lamps go on the +Z end and red ones on the -Z end, since an enemy car's front is +Z.
    for (float x : {-s.x * 0.35f, s.x * 0.35f}) {
        p.Box(vec3(0.3f, 0.14f, 0.05f), Rgb(1.0f, 0.95f, 0.7f),
              vec3(x, bodyY + s.y * 0.7f, s.z * 0.5f + 0.02f));
        p.Box(vec3(0.3f, 0.12f, 0.05f), Rgb(0.8f, 0.05f, 0.05f),
              vec3(x, bodyY + s.y * 0.7f, -s.z * 0.5f - 0.02f));
    }
    // The windscreen frame, low so the riders show above the bonnet.
    p.Box(vec3(s.x * 0.9f, 0.06f, 0.06f), dark, vec3(0, bodyY + s.y + 0.22f, s.z * 0.16f));
    // Posts 0.22 high, standing on the body's top, end at the middle of the crossbar and so hold
    // it up.
    for (float x : {-s.x * 0.45f, s.x * 0.45f})
        p.Box(vec3(0.06f, 0.22f, 0.06f), dark, vec3(x, bodyY + s.y + 0.11f, s.z * 0.16f));
    for (const Seat& seat : seats)
        p.Box(vec3(0.55f, 0.12f, 0.5f), seatColour, seat.at + vec3(0, 0.0f, -0.15f));
    // The board stands on the body's top with its outer face flush with the rear end: its centre
    // is 0.03 in, half its thickness. Looks without a bed go without it.
    if (look.bedLength > 0.0f)
        p.Box(vec3(s.x, 0.5f, 0.06f), look.paint,
              vec3(0, bodyY + s.y + 0.25f, -s.z * 0.5f + 0.03f));
    Draw(body, std::move(p.mesh));

    // The ram trigger, a little larger than the body.
    engine::SceneObject& ram = Child(root, "RamTrigger");
    if (layer >= 0) ram.SetLayer(layer);
    auto* trigger = ram.AddComponent<engine::BoxCollider>();
    trigger->SetIsTrigger(true);
    // Sharing the body's centre, the trigger reaches 0.25 past each side, 0.2 above and below and
    // 0.5 past each end, so it meets another car before the solid bodies touch. As a trigger it
    // pushes nothing.
    trigger->SetSize(s + vec3(0.5f, 0.4f, 1.0f));
    trigger->SetCenter(vec3(0, bodyY + s.y * 0.5f, 0));

    // Wheels: front ones steer.
    const std::shared_ptr<engine::Mesh> wheelMesh = std::make_shared<engine::Mesh>(WheelMesh());
    // For a jeep wx is 0.85 and wz 1.25. A tyre 0.28 wide then spans x 0.71 to 0.99, just past the
    // body's side at 0.95.
    const float wx = s.x * 0.5f - 0.1f;
    const float wz = s.z * 0.5f - 0.65f;
    int index = 0;
    // Front wheels come first, so they are 0 and 1 and the rear ones 2 and 3. The steering flag is
    // simply the sign of z, which holds while the body is longer than 1.3.
    for (float z : {wz, -wz}) {
        for (float x : {-wx, wx}) {
            engine::WheelDesc d;
            d.connection = vec3(x, kWheelConnectionY, z);
            d.radius = kWheelRadius;
            // With the car's origin on the ground, a wheel's centre is 0.62 - 0.38 = 0.24 below
            // its connection. That is 0.06 less than the rest length, so the springs are already
            // pressed and can carry weight.
            d.suspensionRestLength = 0.3f;
            d.suspensionStiffness = 40.0f;
            d.frictionSlip = 2.5f;
            d.rollInfluence = 0.05f;
            d.steering = z > 0.0f;
            const int w = vehicle->AddWheel(d);
            engine::SceneObject& wheelObject =
                Child(root, fmt::format("Wheel_{}", index), d.connection);
            // The tyre gets an object of its own beside the dust emitter, so turning the tyre does
            // not turn the dust.
            engine::SceneObject& visual = Child(wheelObject, "Visual");
            auto* r = visual.AddComponent<engine::MeshRenderer>();
            r->mesh = wheelMesh;
            r->SetMaterial(VertexPaint());
            // The wheel object sits at the connection height, so -0.62 + 0.1 puts the dust 0.1
            // above the ground.
            engine::ParticleSystem& dust =
                Particles(wheelObject, "Dust", vec3(0, -kWheelConnectionY + 0.1f, 0),
                          vec4(0.7f, 0.62f, 0.5f, 0.6f));
            SmokeLike(dust, 12.0f, 0.25f, 1.0f);
            wheelObject.AddComponent<Wheel>()->SetParts(vehicle, w, &visual.GetTransform(), &dust);
            ++index;
        }
    }

    // The centre of mass is left null, which Parts allows.
    CarBot::Parts parts;
    parts.rigidbody = rb;
    parts.vehicle = vehicle;
    const float top = bodyY + s.y;
    engine::ParticleSystem& smoke = Particles(root, "BrokenSmoke", vec3(0, top + 0.2f, s.z * 0.35f),
                                              vec4(0.3f, 0.3f, 0.3f, 0.8f));
    SmokeLike(smoke, 25.0f, 0.35f, 2.0f);
    engine::ParticleSystem& fire =
        Particles(root, "Fire", vec3(0, top + 0.2f, s.z * 0.35f), Rgb(1.0f, 0.45f, 0.05f), false);
    SmokeLike(fire, 35.0f, 0.25f, 2.5f);
    engine::ParticleSystem& explosion =
        Particles(root, "Explosion", vec3(0, top, 0), Rgb(1.0f, 0.6f, 0.1f), false);
    Burst(explosion, 80, 9.0f, 0.45f);
    engine::ParticleSystem& alert =
        Particles(root, "AlertParticle", vec3(0, top + 1.9f, 0), Rgb(1.0f, 0.1f, 0.05f), false);
    SmokeLike(alert, 10.0f, 0.15f, 1.0f);
    engine::ParticleSystem& electro =
        Particles(root, "ElectroBody", vec3(0, top, 0), Rgb(0.3f, 0.7f, 1.0f), false);
    Burst(electro, 50, 5.0f, 0.12f);
    engine::ParticleSystem& poison =
        Particles(root, "HitPoison", vec3(0, top, 0), Rgb(0.3f, 0.9f, 0.2f), false);
    Burst(poison, 40, 3.0f, 0.2f);
    // The disc is 0.04 thick and centred at 0.02, so it lies on the ground. Its radius of 2.6
    // exceeds the half diagonal of the longest body, about 2.33, so it shows all round the car. It
    // stays hidden until needed.
    engine::SceneObject& puddle = Child(root, "PoisonPuddle", vec3(0, 0.02f, 0));
    {
        engine::Mesh m = engine::BuildCylinder(2.6f, 0.04f, 12);
        m.SetColour(Rgb(0.25f, 0.8f, 0.15f));
        Draw(puddle, std::move(m));
        puddle.SetActive(false);
    }
    parts.brokenSmoke = &smoke;
    parts.fire = &fire;
    parts.explosion = &explosion;
    parts.alertParticle = &alert;
    parts.electroBodyParticle = &electro;
    parts.hitPoisonParticle = &poison;
    parts.poisonPuddle = &puddle;
    for (size_t i = 0; i < seats.size(); ++i)
        parts.enemiesInCar.push_back(BuildOccupant(root, seats[i], static_cast<int>(i)));
    auto* car = root.AddComponent<CarBot>();
    car->SetParts(parts);
    return *car;
}

// Builds the player's pickup. Its body is kinematic, so collisions and forces do not move it; its
// motion has to come from code.
MainCarMover& BuildPlayerCar(engine::SceneObject& root) {
    root.SetTag("Player");
    // Drives along -Z: its forward is -Z.
    root.GetTransform().SetLocalEulerAngles(vec3(0, 180, 0));
    auto* rb = root.AddComponent<engine::Rigidbody>();
    rb->SetIsKinematic(true);
    rb->SetMass(1500.0f);
    auto* box = root.AddComponent<engine::BoxCollider>();
    const vec3 s(2.1f, 1.1f, 4.6f);
    box->SetSize(s);
    box->SetCenter(vec3(0, 0.45f + s.y * 0.5f, 0));

    Paint p;
    const vec4 paint = Rgb(0.15f, 0.35f, 0.75f);
    const vec4 dark = Rgb(0.12f, 0.12f, 0.13f);
    p.Box(vec3(s.x, 0.6f, s.z), paint, vec3(0, 0.75f, 0));
    p.Box(vec3(s.x * 0.95f, 0.8f, 1.5f), paint, vec3(0, 1.45f, 0.75f));  // cab
    p.Box(vec3(s.x * 0.9f, 0.5f, 0.05f), Rgb(0.5f, 0.7f, 0.85f),
          vec3(0, 1.55f, 0.0f));  // rear window
    // The bed is the rear 2 m of the car: this wall stands at z -0.3, just behind the cab, which
    // begins at 0, and the tailgate closes the other end at -2.3.
    p.Box(vec3(s.x, 0.35f, 0.08f), paint, vec3(0, 1.2f, -s.z * 0.5f + 2.0f));
    for (float x : {-s.x * 0.5f + 0.04f, s.x * 0.5f - 0.04f})
        p.Box(vec3(0.08f, 0.35f, 2.1f), paint, vec3(x, 1.2f, -s.z * 0.5f + 1.0f));  // bed sides
    p.Box(vec3(s.x + 0.1f, 0.18f, 0.2f), dark, vec3(0, 0.55f, s.z * 0.5f + 0.05f));
    for (float x : {-s.x * 0.36f, s.x * 0.36f})
        p.Box(vec3(0.3f, 0.14f, 0.05f), Rgb(0.8f, 0.05f, 0.05f),
              vec3(x, 0.9f, -s.z * 0.5f - 0.02f));
    // These wheels are baked into the body's mesh with their own colours, so they cannot turn
    // separately, unlike an enemy car's.
    const std::shared_ptr<engine::Mesh> wheelMesh = std::make_shared<engine::Mesh>(WheelMesh());
    for (float z : {s.z * 0.5f - 0.8f, -s.z * 0.5f + 0.8f})
        for (float x : {-s.x * 0.5f + 0.1f, s.x * 0.5f - 0.1f})
            p.Keep(*wheelMesh, At(vec3(x, kWheelRadius, z)));
    Draw(root, std::move(p.mesh));

    // The tailgate in three looks: intact, dented, hanging by one hinge.
    std::vector<engine::SceneObject*> doors;
    const vec3 gate(s.x * 0.96f, 0.45f, 0.08f);
    const vec3 gateAt(0, 1.2f, -s.z * 0.5f + 0.04f);
    const char* names[] = {"Tailgate_Intact", "Tailgate_Dented", "Tailgate_Hanging"};
    // All three gates hang at the same place and only the first is active. The list keeps the
    // order from whole to worst, which the mover receives.
    for (int i = 0; i < 3; ++i) {
        engine::SceneObject& door = Child(root, names[i], gateAt);
        Paint d;
        if (i == 0) {
            d.Box(gate, paint, vec3(0.0f));
        } else if (i == 1) {
            // Two half-width panels turned 12 and -10 degrees make the gate look bent in the
            // middle.
            d.Box(vec3(gate.x * 0.5f, gate.y, gate.z), paint * 0.8f, vec3(-gate.x * 0.25f, 0, 0),
                  vec3(0, 12, 0));
            d.Box(vec3(gate.x * 0.5f, gate.y * 0.85f, gate.z), paint * 0.7f,
                  vec3(gate.x * 0.25f, -0.03f, -0.06f), vec3(8, -10, 4));
        } else {
            d.Box(gate, paint * 0.6f, vec3(gate.x * 0.3f, -0.35f, -0.1f), vec3(20, 0, 55));
        }
        Draw(door, std::move(d.mesh));
        door.SetActive(i == 0);
        doors.push_back(&door);
    }

    // The character stands in the bed and looks back along the road.
    engine::SceneObject& pivot = Child(root, "StartLevelPoint", vec3(0, 0.95f, -0.9f));
    // The root is already turned by 180 degrees, so this second half turn makes the pivot face
    // world +Z, opposite to the drive.
    pivot.GetTransform().SetLocalEulerAngles(vec3(0, 180, 0));
    auto* mover = root.AddComponent<MainCarMover>();
    mover->SetParts(&pivot.GetTransform(), rb, std::move(doors));
    return *mover;
}

// Builds a car with neither collider nor rigidbody, so nothing can hit it. The three skins are
// whole bodies in different paints, of which one is active at the start, while the wheels are
// separate objects that serve all of them.
void BuildBackgroundCar(engine::SceneObject& root) {
    const vec4 paints[] = {Rgb(0.85f, 0.85f, 0.82f), Rgb(0.1f, 0.45f, 0.3f),
                           Rgb(0.6f, 0.1f, 0.45f)};
    std::vector<engine::SceneObject*> skins;
    // The count must match the paints above; a fourth paint needs it raised.
    for (int i = 0; i < 3; ++i) {
        engine::SceneObject& skin = Child(root, fmt::format("Skin_{}", i));
        Paint p;
        p.Box(vec3(1.8f, 0.6f, 4.2f), paints[i], vec3(0, 0.7f, 0));
        // Scaling the paint by 0.9 also scales its alpha, so 0.1 is added back to keep the colour
        // opaque.
        p.Box(vec3(1.6f, 0.5f, 2.0f), paints[i] * 0.9f + vec4(0, 0, 0, 0.1f),
              vec3(0, 1.25f, -0.2f));
        // The glass is 0.02 wider than the cabin, so it shows 0.01 proud on both sides, and
        // shorter, so it stays hidden at the front and back.
        p.Box(vec3(1.62f, 0.36f, 1.6f), Rgb(0.35f, 0.45f, 0.55f), vec3(0, 1.25f, -0.2f));
        for (float x : {-0.6f, 0.6f}) {
            p.Box(vec3(0.3f, 0.12f, 0.05f), Rgb(1.0f, 0.95f, 0.7f), vec3(x, 0.8f, 2.1f));
            p.Box(vec3(0.3f, 0.12f, 0.05f), Rgb(0.8f, 0.05f, 0.05f), vec3(x, 0.8f, -2.1f));
        }
        Draw(skin, std::move(p.mesh));
        skin.SetActive(i == 0);
        skins.push_back(&skin);
    }
    const std::shared_ptr<engine::Mesh> wheelMesh = std::make_shared<engine::Mesh>(WheelMesh());
    std::vector<engine::Transform*> wheels;
    for (float z : {1.3f, -1.3f})
        for (float x : {-0.85f, 0.85f}) {
            engine::SceneObject& w = Child(root, "Wheel", vec3(x, kWheelRadius, z));
            auto* r = w.AddComponent<engine::MeshRenderer>();
            r->mesh = wheelMesh;
            r->SetMaterial(VertexPaint());
            wheels.push_back(&w.GetTransform());
        }
    root.AddComponent<BackgroundCar>()->SetParts(std::move(skins), std::move(wheels));
}

// Builds the finish car with a solid box collider and a door that moves on its own object, apart
// from the body mesh.
void BuildFinishCar(engine::SceneObject& root) {
    const vec4 paint = Rgb(0.15f, 0.35f, 0.75f);
    Paint p;
    p.Box(vec3(1.9f, 0.6f, 4.4f), paint, vec3(0, 0.75f, 0));
    p.Box(vec3(1.7f, 0.55f, 2.2f), paint, vec3(0, 1.33f, -0.2f));
    p.Box(vec3(1.72f, 0.4f, 1.8f), Rgb(0.35f, 0.45f, 0.55f), vec3(0, 1.33f, -0.2f));
    const std::shared_ptr<engine::Mesh> wheelMesh = std::make_shared<engine::Mesh>(WheelMesh());
    for (float z : {1.4f, -1.4f})
        for (float x : {-0.9f, 0.9f}) p.Keep(*wheelMesh, At(vec3(x, kWheelRadius, z)));
    Draw(root, std::move(p.mesh));
    auto* box = root.AddComponent<engine::BoxCollider>();
    box->SetSize(vec3(1.9f, 1.4f, 4.4f));
    box->SetCenter(vec3(0, 0.9f, 0));
    // The driver's door, hinged along its top edge so that it swings up.
    engine::SceneObject& hinge = Child(root, "Door", vec3(-0.97f, 1.05f, 0.1f));
    // The panel is 0.62 high and centred 0.32 below the hinge, so its top edge is 0.01 under it.
    // Turning the hinge therefore swings the door, where turning the panel would spin it about its
    // middle.
    engine::SceneObject& panel = Child(hinge, "Panel", vec3(0, -0.32f, 0));
    Paint d;
    d.Box(vec3(0.06f, 0.62f, 1.2f), paint * 0.9f + vec4(0, 0, 0, 0.1f), vec3(0.0f));
    Draw(panel, std::move(d.mesh));
    root.AddComponent<FinishCar>()->SetDoor(&hinge.GetTransform());
}

// Builds one stretch of road that starts at its origin and runs along +Z, so pieces placed one
// length apart join up. The kind changes only the scenery.
void BuildRoadPiece(engine::SceneObject& root, RoadPieceKind kind) {
    const float L = kRoadPieceLength;
    const float W = kRoadGroundWidth;
    const vec4 grass = Palette("Grass", Rgb(0.35f, 0.6f, 0.25f));
    const vec4 asphalt = Palette("Asphalt", Rgb(0.22f, 0.22f, 0.24f));
    const vec4 concrete = Palette("Concrete", Rgb(0.6f, 0.6f, 0.58f));
    const vec4 brick = Palette("Brick", Rgb(0.6f, 0.3f, 0.22f));
    const vec4 wood = Palette("Wood", Rgb(0.45f, 0.3f, 0.18f));
    const vec4 leaves = Rgb(0.2f, 0.45f, 0.2f);
    const vec4 line = Rgb(0.95f, 0.95f, 0.9f);

    // The piece covers z in [0, L] from its origin; the ground's top is at y = 0.
    engine::SceneObject& ground = Child(root, "Ground");
    // This slab is the piece's only collider. Fences, trees, houses and lamps are paint, and cars
    // drive through them.
    auto* box = ground.AddComponent<engine::BoxCollider>();
    box->SetSize(vec3(W, 1.0f, L));
    box->SetCenter(vec3(0, -0.5f, L * 0.5f));
    Paint p;
    p.Box(vec3(W, 0.2f, L), grass, vec3(0, -0.1f, L * 0.5f));
    p.Box(vec3(8.0f, 0.04f, L), asphalt, vec3(0, 0.0f, L * 0.5f));
    for (float x : {-3.8f, 3.8f}) p.Box(vec3(0.12f, 0.05f, L), line, vec3(x, 0.01f, L * 0.5f));
    // Dashes of 3 m with gaps of 3 m: z 0 to 3, then 6 to 9. The pattern runs on unbroken into the
    // next piece only when L is a multiple of 6.
    for (float z = 1.5f; z < L; z += 6.0f) p.Box(vec3(0.15f, 0.05f, 3.0f), line, vec3(0, 0.01f, z));
    // Tracks where the enemy cars come in from the fields.
    for (float z : {6.0f, 18.0f})
        for (float side : {-1.0f, 1.0f})
            p.Box(vec3(26.0f, 0.03f, 3.0f), Rgb(0.5f, 0.42f, 0.3f), vec3(side * 17.0f, 0.0f, z));

    // Scenery clear of the tracks (z 4..8 and 16..20), small near the road, big far off.
    const auto tree = [&](vec3 at, float h) {
        // Trunk and crown scale with h. The crown's radius is 0.3 h, so a tree of 6 at z 12 covers
        // z 10.2 to 13.8 and keeps clear of the tracks.
        p.Box(vec3(0.3f, h * 0.4f, 0.3f), wood, at + vec3(0, h * 0.2f, 0));
        p.Add(engine::BuildCone(h * 0.3f, h * 0.75f, 7), leaves, At(at + vec3(0, h * 0.7f, 0)));
    };
    switch (kind) {
        case RoadPieceKind::Fields:
            for (float side : {-1.0f, 1.0f}) {
                for (float z : {1.0f, 12.0f, 23.0f})
                    p.Box(vec3(0.12f, 0.9f, 0.12f), wood,
                          side * vec3(5.5f, 0, 0) + vec3(0, 0.45f, z));
                // The rails cover z 0.55 to 3.05 and 11.55 to 14.05. Longer ones would cross the
                // tracks, which lie at 4.5 to 7.5 and 16.5 to 19.5.
                p.Box(vec3(0.08f, 0.1f, 2.5f), wood, vec3(side * 5.5f, 0.7f, 1.8f));
                p.Box(vec3(0.08f, 0.1f, 2.5f), wood, vec3(side * 5.5f, 0.7f, 12.8f));
                // Laid on its side, a bale of radius 0.7 centred at 0.7 just touches the ground.
                p.Add(engine::BuildCylinder(0.7f, 1.2f, 8), Rgb(0.85f, 0.72f, 0.35f),
                      At(vec3(side * 11.0f, 0.7f, 12.0f), vec3(0, 0, 90)));
                tree(vec3(side * 38.0f, 0, 6.0f), 7.0f);
            }
            break;
        case RoadPieceKind::Town:
            for (float side : {-1.0f, 1.0f}) {
                p.Box(vec3(1.5f, 0.15f, L), concrete, vec3(side * 4.75f, 0.07f, L * 0.5f));
                p.Box(vec3(8.0f, 6.0f, 10.0f), brick, vec3(side * 38.0f, 3.0f, 12.0f));
                p.Box(vec3(8.4f, 0.5f, 10.4f), concrete, vec3(side * 38.0f, 6.2f, 12.0f));
                for (float z : {9.0f, 15.0f})
                    p.Box(vec3(0.1f, 1.2f, 1.2f), Rgb(0.9f, 0.85f, 0.5f),
                          vec3(side * 33.9f, 3.5f, z));
                p.Box(vec3(1.0f, 1.0f, 1.0f), wood, vec3(side * 7.0f, 0.5f, 12.0f));
            }
            break;
        case RoadPieceKind::Forest:
            for (float side : {-1.0f, 1.0f}) {
                tree(vec3(side * 6.5f, 0, 0.5f), 5.0f);
                tree(vec3(side * 8.0f, 0, 12.0f), 6.0f);
                tree(vec3(side * 7.0f, 0, 23.5f), 4.5f);
                for (float z : {2.0f, 11.0f, 22.0f}) tree(vec3(side * 36.0f, 0, z), 8.0f);
            }
            break;
    }
    Draw(ground, std::move(p.mesh));

    // Street lamps that light up only at night.
    std::vector<LevelThemeObject*> themed;
    for (float side : {-1.0f, 1.0f}) {
        engine::SceneObject& lamp = Child(root, "StreetLamp", vec3(side * 4.6f, 0, 12.0f));
        Paint l;
        l.Box(vec3(0.12f, 4.0f, 0.12f), Rgb(0.3f, 0.3f, 0.32f), vec3(0, 2.0f, 0));
        l.Box(vec3(1.0f, 0.1f, 0.1f), Rgb(0.3f, 0.3f, 0.32f), vec3(-side * 0.45f, 4.0f, 0));
        Draw(lamp, std::move(l.mesh));
        // The minus sign turns the arm and light towards the road on both sides: the right lamp
        // stands at x 4.6 and its light hangs at 3.75, above the asphalt's edge.
        engine::SceneObject& light = Child(lamp, "Light", vec3(-side * 0.85f, 3.9f, 0));
        Draw(light, engine::BuildBox(vec3(0.35f, 0.12f, 0.25f)),
             SharedMaterial("StreetLampLight", Rgb(1.0f, 0.9f, 0.6f), true));
        // The theme component sits on the light alone, so the post stays visible by day.
        auto* t = light.AddComponent<LevelThemeObject>();
        t->SetLevelTheme(LevelThemeType::Night);
        themed.push_back(t);
    }

    // Spawn points of the enemy cars: beside the road, on the tracks, either side.
    std::vector<engine::Transform*> spawns;
    // The points are children of the piece and move with it. At x 6 they are 2 m outside the
    // asphalt, and their order is both sides at z 6, then both at z 18.
    for (float z : {6.0f, 18.0f})
        for (float side : {-1.0f, 1.0f}) {
            engine::SceneObject& s = Child(root, "EnemySpawnPoint", vec3(side * 6.0f, 0, z));
            spawns.push_back(&s.GetTransform());
        }
    auto* piece = root.AddComponent<RuntimeEnvironmentObject>();
    // The centre is given apart from the size because the origin lies at the piece's near end, not
    // its middle.
    piece->SetExtent(vec3(W, 1.0f, L), vec3(0, 0, L * 0.5f));
    piece->SetEnemySpawnPoints(std::move(spawns));
    for (LevelThemeObject* t : themed) piece->AddLevelThemeObject(t);
}

// Must run before anything asks for these templates by name. The lambdas copy the kind, since they
// outlive the loop. A new enemy car kind is registered by the loop but still needs its own case in
// BuildEnemyCar to get riders.
void RegisterVehicleTemplates(engine::Engine& engine) {
    for (const EnemyCarKind kind : EnumExtensions::Values<EnemyCarKind>())
        engine.RegisterTemplate(
            {EnemyCarTemplate(kind), [kind](engine::SceneObject& r) { BuildEnemyCar(r, kind); }});
    for (const RoadPieceKind kind : EnumExtensions::Values<RoadPieceKind>())
        engine.RegisterTemplate(
            {RoadPieceTemplate(kind), [kind](engine::SceneObject& r) { BuildRoadPiece(r, kind); }});
    engine.RegisterTemplate(
        {kPlayerCarTemplate, [](engine::SceneObject& r) { BuildPlayerCar(r); }});
    engine.RegisterTemplate(
        {kBackgroundCarTemplate, [](engine::SceneObject& r) { BuildBackgroundCar(r); }});
    engine.RegisterTemplate(
        {kFinishCarTemplate, [](engine::SceneObject& r) { BuildFinishCar(r); }});
}

}  // namespace fletch
