// The component layer's cost over the bare worlds: ten ragdolls falling onto a floor (and
// twenty agents walking) stepped through scene objects, next to the same bodies stepped on a
// bare PhysicsWorld and the same agents on a bare NavWorld. The overheads are the ratios
// BM_Components_TenRagdolls / BM_Bare_TenRagdolls and BM_Components_TwentyAgents /
// BM_Bare_TwentyAgents (per_step: one 20 ms frame).

#include "engine/core/engine.h"
#include "engine/nav/nav_geometry.h"
#include "engine/physics/physics_world.h"
#include "engine/world/collider.h"
#include "engine/world/joints.h"
#include "engine/world/navigation.h"
#include "engine/world/physics_system.h"
#include "engine/world/rigidbody.h"

#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>
#include <glm/trigonometric.hpp>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;

// The bare worlds, the engine's frames and the engine's fixed step take their length from here, so
// the compared runs stay in step with each other.
constexpr float kStep = 0.02f;
constexpr int kSteps = 250;  // 5 s: the ragdolls fall and crumple
constexpr int kRagdolls = 10;
constexpr int kAgents = 20;

// One ragdoll: 11 capsules, 10 cone-twist joints (the child bone is A, its parent B).
struct Part {
    // Positions and joint points are offsets from the ragdoll's origin, not from the parent part.
    // `axis` is 0 for a capsule along x and 1 for one along y; `twist` points from the parent
    // towards this part.
    glm::vec3 pos;
    float radius, height;
    int axis;
    int parent;
    glm::vec3 joint;
    glm::vec3 twist;
};
// A row's parent must stand above it, because both builders look the parent up in an array they
// fill as they go; -1 marks the root, which gets no joint. Both builders also fix the number of
// rows at 11, so a new row means changing their arrays and loops too.
const Part kParts[] = {
    {{0, 1.0f, 0}, 0.15f, 0.40f, 1, -1, {}, {}},                             // pelvis
    {{0, 1.4f, 0}, 0.17f, 0.45f, 1, 0, {0, 1.2f, 0}, {0, 1, 0}},             // chest
    {{0, 1.78f, 0}, 0.12f, 0.26f, 1, 1, {0, 1.64f, 0}, {0, 1, 0}},           // head
    {{-0.36f, 1.5f, 0}, 0.07f, 0.35f, 0, 1, {-0.19f, 1.5f, 0}, {-1, 0, 0}},  // upper arms
    {{0.36f, 1.5f, 0}, 0.07f, 0.35f, 0, 1, {0.19f, 1.5f, 0}, {1, 0, 0}},
    {{-0.72f, 1.5f, 0}, 0.06f, 0.35f, 0, 3, {-0.54f, 1.5f, 0}, {-1, 0, 0}},  // forearms
    {{0.72f, 1.5f, 0}, 0.06f, 0.35f, 0, 4, {0.54f, 1.5f, 0}, {1, 0, 0}},
    {{-0.1f, 0.6f, 0}, 0.09f, 0.45f, 1, 0, {-0.1f, 0.83f, 0}, {0, -1, 0}},  // thighs
    {{0.1f, 0.6f, 0}, 0.09f, 0.45f, 1, 0, {0.1f, 0.83f, 0}, {0, -1, 0}},
    {{-0.1f, 0.2f, 0}, 0.07f, 0.40f, 1, 7, {-0.1f, 0.39f, 0}, {0, -1, 0}},  // shins
    {{0.1f, 0.2f, 0}, 0.07f, 0.40f, 1, 8, {0.1f, 0.39f, 0}, {0, -1, 0}},
};
constexpr float kSwing1 = 0.7f;  // rad
constexpr float kSwing2 = 0.5f;  // rad
constexpr float kTwist = 0.35f;  // rad, either way

// Lays the ragdolls out in rows of five, 2.5 apart both ways; the integer division picks the row.
// Ragdoll 7 is column 2 of row 1: x = 2 * 2.5 - 5 = 0, z = 2.5 - 8 = -5.5.
glm::vec3 RagdollSpot(int i) {
    return {(i % 5) * 2.5f - 5.0f, 1.0f, (i / 5) * 2.5f - 8.0f};
}
// Gives an axis at right angles to the twist axis. This holds because the table's twists lie along
// either x or y; a slanted one with both parts set would need a real perpendicular.
glm::vec3 SwingAxisFor(const glm::vec3& twist) {
    return twist.y != 0.0f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
}
// The sideways speed cycles through 0, 0.5 and 1 by part number, so jointed parts start out
// pulling against each other; part 5 gets 5 % 3 = 2, so z = 1.
glm::vec3 StartVelocity(int part) {
    return {1.5f, 0, 0.5f * (part % 3)};
}

// Bare world ----------------------------------------------------------------------------------

void BareRagdoll(PhysicsWorld& world, glm::vec3 at) {
    RigidBody* bodies[11];
    for (int i = 0; i < 11; ++i) {
        const Part& p = kParts[i];
        BodyDesc d;
        d.position = at + p.pos;
        d.mass = 5.0f;
        d.colliders = {ColliderDesc::Capsule(p.radius, p.height, p.axis)};
        bodies[i] = world.CreateBody(d);
        bodies[i]->SetVelocity(StartVelocity(i));
        // The root has its body and velocity by now and has no parent to be joined to.
        if (p.parent < 0) continue;
        JointDesc j;
        j.type = JointType::ConeTwist;
        j.bodyA = bodies[i];
        j.bodyB = bodies[p.parent];
        // The anchor is given in world space here, while ComponentRagdoll passes it relative to
        // the bone. For the head of ragdoll 0 it is (-5, 1 + 1.64, -8).
        j.anchor = at + p.joint;
        j.axis = p.twist;
        j.swingAxis = SwingAxisFor(p.twist);
        j.twistLow = -kTwist;
        j.twistHigh = kTwist;
        j.swing1 = kSwing1;
        j.swing2 = kSwing2;
        world.CreateJoint(j);
    }
}

// Times 250 steps of a fresh world per iteration. Building and destroying the world happen with
// the clock paused, and each iteration must start from a new one, since the last run left its
// ragdolls lying on the floor.
void BM_Bare_TenRagdolls(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<PhysicsWorld>();
        BodyDesc floor;
        floor.type = BodyType::Static;
        // A box one unit thick centred at -0.5 puts the floor's top at y = 0; the pillars, two
        // high and centred at 1, stand on it at x = -9, -3, 3 and 9.
        floor.position = {0, -0.5f, 0};
        floor.colliders = {ColliderDesc::Box({40, 1, 40})};
        world->CreateBody(floor);
        for (int i = 0; i < 4; ++i) {
            BodyDesc pillar;
            pillar.type = BodyType::Static;
            pillar.position = {-9.0f + 6.0f * i, 1, 6};
            pillar.colliders = {ColliderDesc::Box({2, 2, 2})};
            world->CreateBody(pillar);
        }
        for (int i = 0; i < kRagdolls; ++i) BareRagdoll(*world, RagdollSpot(i));
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s) world->Step(kStep);
        state.PauseTiming();
        world.reset();
        // The clock has to be running again when the loop body ends, because the next pass begins
        // by pausing it.
        state.ResumeTiming();
    }
    // The rate flag multiplies the 250 steps by the iterations and divides by the time; the invert
    // flag turns that into time per step. An iteration of 50 ms gives 50 / 250 = 0.2 ms.
    state.counters["per_step"] =
        benchmark::Counter(double(kSteps), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_Bare_TenRagdolls)->Unit(benchmark::kMillisecond);

// The level the agents walk: the floor and four pillars, built into a mesh.
void AddLevelGeometry(NavGeometry& g) {
    // The second argument is half the size, unlike the physics boxes: {20, 0.5, 20} is the 40 by 1
    // by 40 floor. Keep these boxes equal to those in ComponentScene, or the two agent benchmarks
    // walk different levels.
    g.AddBox({0, -0.5f, 0}, {20, 0.5f, 20});
    for (int i = 0; i < 4; ++i) g.AddBox({-9.0f + 6.0f * i, 1, 6}, {1, 1, 1});
}
glm::vec3 AgentStart(int i) {
    return {-14.0f + 1.4f * i, 0, 2};
}
// The far goals run in the opposite x order to the starts, so paths cross, and they lie beyond the
// pillars at z = 6. Agent 0 goes from x = -14 to 14, agent 19 from 12.6 to -12.6.
glm::vec3 AgentGoal(int i, bool back) {
    return back ? AgentStart(i) : glm::vec3(14.0f - 1.4f * i, 0, 12);
}

// The input geometry is shared between iterations, but the mesh and agents are made anew with the
// clock paused, so the timing covers the walking and the choice of new goals, not the mesh build.
void BM_Bare_TwentyAgents(benchmark::State& state) {
    NavGeometry g;
    AddLevelGeometry(g);
    for (auto _ : state) {
        state.PauseTiming();
        auto world = std::make_unique<NavWorld>();
        world->Build(g, {});
        std::vector<NavAgentId> ids;
        std::vector<bool> back(kAgents, false);
        NavAgentSettings settings;
        settings.separationWeight = 0.0f;  // as NavMeshAgent
        for (int i = 0; i < kAgents; ++i) {
            ids.push_back(world->AddAgent(AgentStart(i), settings));
            world->SetDestination(ids[i], AgentGoal(i, false));
        }
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s) {
            for (int i = 0; i < kAgents; ++i) {
                // Does by hand what Patrol::Update does for the components, so both sides pay for
                // the arrival check and for the new paths.
                if (world->HasArrived(ids[i])) {
                    back[i] = !back[i];
                    world->SetDestination(ids[i], AgentGoal(i, back[i]));
                }
            }
            world->Update(kStep);
        }
        state.PauseTiming();
        world.reset();
        state.ResumeTiming();
    }
    state.counters["per_step"] =
        benchmark::Counter(double(kSteps), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_Bare_TwentyAgents)->Unit(benchmark::kMillisecond);

// Components ------------------------------------------------------------------------------------

void ComponentRagdoll(Engine& e, glm::vec3 at) {
    BuildScope scope(e);
    SceneObject* character = e.CreateObject("Character");
    character->GetTransform().SetPosition(at);
    SceneObject* bones[11];
    for (int i = 0; i < 11; ++i) {
        const Part& p = kParts[i];
        // Bones nest along the joint tree, so a shin sits under its thigh, the thigh under the
        // pelvis and the pelvis under the character.
        Transform* parent =
            p.parent < 0 ? &character->GetTransform() : &bones[p.parent]->GetTransform();
        SceneObject* bone = e.CreateObject("Bone" + std::to_string(i), parent);
        bone->GetTransform().SetPosition(at + p.pos);
        bone->SetLayer(Physics::NameToLayer("EnemyRagdoll"));
        auto* capsule = bone->AddComponent<CapsuleCollider>();
        capsule->SetRadius(p.radius);
        capsule->SetHeight(p.height);
        capsule->SetDirection(p.axis);
        auto* rb = bone->AddComponent<Rigidbody>();
        rb->SetMass(5.0f);
        rb->SetVelocity(StartVelocity(i));
        // Stored before the root is skipped below, because later bones need the pelvis as their
        // parent and connected body.
        bones[i] = bone;
        if (p.parent < 0) continue;
        auto* joint = bone->AddComponent<CharacterJoint>();
        joint->SetConnectedBody(bones[p.parent]->GetComponent<Rigidbody>());
        // Relative to the bone, which is unrotated here, so a plain subtraction will do: for the
        // head, 1.64 - 1.78 = -0.14 along y.
        joint->SetAnchor(p.joint - p.pos);
        joint->SetAxis(p.twist);
        joint->SetSwingAxis(SwingAxisFor(p.twist));
        // The component takes degrees where the bare joint takes radians: 0.35 is about 20
        // degrees, 0.7 about 40 and 0.5 about 29.
        joint->SetTwistLimits(-glm::degrees(kTwist), glm::degrees(kTwist));
        joint->SetSwingLimits(glm::degrees(kSwing1), glm::degrees(kSwing2));
    }
}

// Walks its agent between two points for as long as it lives.
class Patrol : public Behaviour {
public:
    explicit Patrol(int index) : _index(index) {}

protected:
    void Start() override {
        // Used without a null check, so the object must already carry a NavMeshAgent;
        // ComponentScene adds it before this behaviour.
        _agent = GetComponent<NavMeshAgent>();
        _agent->SetDestination(AgentGoal(_index, false));
    }
    void Update() override {
        if (!_agent->HasArrived()) return;
        _back = !_back;
        _agent->SetDestination(AgentGoal(_index, _back));
    }

private:
    int _index;
    // False on the way to the far goal, true on the way back to the start; it flips on arrival.
    bool _back = false;
    NavMeshAgent* _agent = nullptr;
};

// Makes the level and, as asked, the ragdolls or the agents or both. The caller owns the engine
// and with it the whole scene.
std::unique_ptr<Engine> ComponentScene(bool ragdolls, bool agents) {
    EngineConfig config;
    config.fixedDeltaTime = kStep;
    auto e = std::make_unique<Engine>(config);
    PhysicsSystem::Of(*e);
    NavSystem::Of(*e);
    SceneObject* level = e->CreateObject("Level");
    SceneObject* floor = e->CreateObject("Floor", &level->GetTransform());
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
    for (int i = 0; i < 4; ++i) {
        SceneObject* pillar = e->CreateObject("Pillar", &level->GetTransform());
        pillar->GetTransform().SetPosition({-9.0f + 6.0f * i, 1, 6});
        pillar->AddComponent<BoxCollider>()->SetSize({2, 2, 2});
    }
    if (ragdolls)
        for (int i = 0; i < kRagdolls; ++i) ComponentRagdoll(*e, RagdollSpot(i));
    if (agents) {
        // Comes after the floor and pillars, which the mesh is built from, and before the agents
        // that walk on it.
        level->AddComponent<NavMeshSurface>()->BuildNavMesh();
        for (int i = 0; i < kAgents; ++i) {
            SceneObject* a = e->CreateObject("Agent");
            a->GetTransform().SetPosition(AgentStart(i));
            a->AddComponent<NavMeshAgent>();
            a->AddComponent<Patrol>(i);
        }
    }
    return e;
}

void RunComponents(benchmark::State& state, bool ragdolls, bool agents) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Engine> e = ComponentScene(ragdolls, agents);
        PhysicsSystem::Of(*e).Flush();  // bodies and joints made outside the timing, as above
        state.ResumeTiming();
        // Steps whole engine frames, so the behaviours' updates are part of the measured time.
        for (int s = 0; s < kSteps; ++s) e->Step(kStep);
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
    state.counters["per_step"] =
        benchmark::Counter(double(kSteps), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}

// The same bodies as BM_Bare_TenRagdolls, as scene objects.
void BM_Components_TenRagdolls(benchmark::State& state) {
    RunComponents(state, true, false);
}
BENCHMARK(BM_Components_TenRagdolls)->Unit(benchmark::kMillisecond);

// The same agents as BM_Bare_TwentyAgents, with their patrol behaviours.
void BM_Components_TwentyAgents(benchmark::State& state) {
    RunComponents(state, false, true);
}
BENCHMARK(BM_Components_TwentyAgents)->Unit(benchmark::kMillisecond);

// Puts 110 ragdoll bodies and 20 agents in one engine; it has no bare counterpart here, so compare
// it with the two component runs above.
void BM_Components_TenRagdollsTwentyAgents(benchmark::State& state) {
    RunComponents(state, true, true);
}
BENCHMARK(BM_Components_TenRagdollsTwentyAgents)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
