// Physics layer costs: a step of 100 active boxes (ours and bare Bullet, to see our
// bookkeeping), the queries, and ten ragdolls falling onto a floor.

#include "engine/physics/physics_world.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <glm/gtc/quaternion.hpp>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace engine;

// Both worlds step by the same length, so their timings can be compared; 50 steps make 1 s and 250
// make 5 s.
constexpr float kStep = 0.02f;

void AddFloor(PhysicsWorld& world) {
    BodyDesc d;
    d.type = BodyType::Static;
    // Centred at -0.5 and 1 m thick, the floor has its top at y = 0.
    d.position = {0, -0.5f, 0};
    d.colliders = {ColliderDesc::Box({200, 1, 200})};
    world.CreateBody(d);
}

// 5 x 5 columns of 4 boxes, never sleeping, so every step solves 100 bodies in contact.
void BuildBoxes(PhysicsWorld& world) {
    AddFloor(world);
    for (int x = 0; x < 5; ++x)
        for (int z = 0; z < 5; ++z)
            for (int y = 0; y < 4; ++y) {
                BodyDesc d;
                // The lowest centre, 0.5, sets a 1 m box on the floor; the next are at 1.55, 2.6
                // and 3.65, leaving 5 cm gaps that close during the warm-up. Columns start 0.5 m
                // clear of each other.
                d.position = {x * 1.5f, 0.5f + y * 1.05f, z * 1.5f};
                d.canSleep = false;
                d.colliders = {ColliderDesc::Box(glm::vec3(1.0f))};
                world.CreateBody(d);
            }
}

void BM_Step100Boxes(benchmark::State& state) {
    PhysicsWorld world;
    BuildBoxes(world);
    // One untimed second lets the stacks drop together, so the timed steps measure resting contact
    // and not the fall.
    for (int i = 0; i < 50; ++i) world.Step(kStep);
    for (auto _ : state) world.Step(kStep);
}
BENCHMARK(BM_Step100Boxes)->Unit(benchmark::kMillisecond);

void BM_Step100BoxesBareBullet(benchmark::State& state) {
    // The Bullet world keeps pointers to these four, so they are declared before it and destroyed
    // after it.
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher(&config);
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world(&dispatcher, &broadphase, &solver, &config);
    world.setGravity(btVector3(0, -9.81f, 0));
    // btBoxShape takes half extents, so these numbers give the same 200 x 1 x 200 floor as
    // AddFloor.
    btBoxShape floorShape(btVector3(100, 0.5f, 100));
    btBoxShape boxShape(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    // Mass 0 makes a Bullet body static. With no motion state the pose comes from
    // m_startWorldTransform, which must be set before the body is constructed.
    btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, &floorShape);
    floorInfo.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
    bodies.push_back(std::make_unique<btRigidBody>(floorInfo));
    world.addRigidBody(bodies.back().get());
    btVector3 inertia;
    // Bullet treats zero inertia as infinite, so without this the boxes could not turn.
    boxShape.calculateLocalInertia(1.0f, inertia);
    for (int x = 0; x < 5; ++x)
        for (int z = 0; z < 5; ++z)
            for (int y = 0; y < 4; ++y) {
                btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &boxShape, inertia);
                info.m_startWorldTransform.setOrigin(
                    btVector3(x * 1.5f, 0.5f + y * 1.05f, z * 1.5f));
                bodies.push_back(std::make_unique<btRigidBody>(info));
                // Matches canSleep = false in BuildBoxes; sleeping boxes would make later steps
                // cheaper and spoil the comparison.
                bodies.back()->setActivationState(DISABLE_DEACTIVATION);
                world.addRigidBody(bodies.back().get());
            }
    // With 0 substeps Bullet advances by exactly the time given, in one step. Its default would
    // cut time into 1/60 s substeps, and a 0.02 s call would no longer equal one step.
    for (int i = 0; i < 50; ++i) world.stepSimulation(kStep, 0);
    for (auto _ : state) world.stepSimulation(kStep, 0);
    // The bodies are declared after the world and so die before it; they must leave it first, or
    // it would hold dangling pointers.
    for (auto& b : bodies) world.removeRigidBody(b.get());
}
BENCHMARK(BM_Step100BoxesBareBullet)->Unit(benchmark::kMillisecond);

// A level-sized scene: 100 static boxes and 100 resting spheres over 60 x 60 m.
struct QueryWorld {
    QueryWorld() {
        AddFloor(world);
        // The fixed seed repeats the same layout and queries in each benchmark and run. Adding or
        // reordering draws shifts all later positions.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-30.0f, 30.0f);
        for (int i = 0; i < 100; ++i) {
            BodyDesc d;
            d.type = BodyType::Static;
            d.position = {pos(rng), 1.0f, pos(rng)};
            d.colliders = {ColliderDesc::Box({2, 2, 2})};
            world.CreateBody(d);
            // The descriptor is reused, so type, position and colliders must all be overwritten to
            // turn the box into a sphere.
            d.type = BodyType::Dynamic;
            d.position = {pos(rng), 0.5f, pos(rng)};
            d.colliders = {ColliderDesc::Sphere(0.5f)};
            world.CreateBody(d);
        }
        // Two seconds for spheres that were dropped into a box or each other to be pushed out and
        // come to rest before the queries.
        for (int i = 0; i < 100; ++i) world.Step(kStep);
        for (int i = 0; i < 64; ++i) {
            origins.push_back({pos(rng), 1.0f, pos(rng)});
            glm::vec3 d{pos(rng), 0.0f, pos(rng)};
            // Directions are level and not normalised: their length can reach about 42. A draw of
            // 0.1 or shorter becomes +X, so no query gets a near-zero direction.
            dirs.push_back(glm::length(d) > 0.1f ? d : glm::vec3(1, 0, 0));
        }
    }
    PhysicsWorld world;
    std::vector<glm::vec3> origins, dirs;
};

void BM_Raycast(benchmark::State& state) {
    QueryWorld q;
    RaycastHit hit;
    size_t i = 0;
    for (auto _ : state) {
        // Cycles through the 64 prepared rays, so the figure averages over hits and misses; the 64
        // must match the count filled in by QueryWorld.
        benchmark::DoNotOptimize(q.world.Raycast(q.origins[i % 64], q.dirs[i % 64], 60.0f, hit));
        ++i;
    }
}
BENCHMARK(BM_Raycast);

void BM_RaycastAll(benchmark::State& state) {
    QueryWorld q;
    // Kept outside the loop so that the vector's storage can serve later calls.
    std::vector<RaycastHit> hits;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            q.world.RaycastAll(q.origins[i % 64], q.dirs[i % 64], 60.0f, hits));
        ++i;
    }
}
BENCHMARK(BM_RaycastAll);

// The projectile's sweep: short (one step of flight) with a small radius.
void BM_SphereCastShort(benchmark::State& state) {
    QueryWorld q;
    RaycastHit hit;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            q.world.SphereCast(q.origins[i % 64], 0.15f, q.dirs[i % 64], 1.0f, hit));
        ++i;
    }
}
BENCHMARK(BM_SphereCastShort);

void BM_SphereCastLong(benchmark::State& state) {
    QueryWorld q;
    RaycastHit hit;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            q.world.SphereCast(q.origins[i % 64], 0.15f, q.dirs[i % 64], 60.0f, hit));
        ++i;
    }
}
BENCHMARK(BM_SphereCastLong);

void BM_OverlapSphere(benchmark::State& state) {
    QueryWorld q;
    std::vector<PhysicsCollider*> found;
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(q.world.OverlapSphere(q.origins[i % 64], 3.0f, found));
        ++i;
    }
}
BENCHMARK(BM_OverlapSphere);

// One ragdoll: 11 capsules, 10 cone-twist joints, standing at `at`.
void AddRagdoll(PhysicsWorld& world, glm::vec3 at) {
    struct Part {
        glm::vec3 pos;
        float radius, height;
        int axis;
        int parent;
        glm::vec3 joint;
        glm::vec3 twist;
    };
    // Positions and joints are relative to `at`. The fifth number is the parent's row, which must
    // come before the child's: the shin in row 9 hangs on the thigh in row 7, whose body exists by
    // then.
    const Part parts[] = {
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
    RigidBody* bodies[11];
    for (int i = 0; i < 11; ++i) {
        BodyDesc d;
        d.position = at + parts[i].pos;
        d.mass = 5.0f;
        d.colliders = {ColliderDesc::Capsule(parts[i].radius, parts[i].height, parts[i].axis)};
        bodies[i] = world.CreateBody(d);
        // The sideways speed cycles through 0, 0.5 and 1 by row, so the parts pull against their
        // joints and the figure does not fall as one stiff piece.
        bodies[i]->SetVelocity({1.5f, 0, 0.5f * (i % 3)});
        // The pelvis is the root and has no joint, which leaves 10 joints for 11 bodies.
        if (parts[i].parent < 0) continue;
        JointDesc j;
        j.type = JointType::ConeTwist;
        j.bodyA = bodies[i];
        j.bodyB = bodies[parts[i].parent];
        j.anchor = at + parts[i].joint;
        j.axis = parts[i].twist;
        // The swing axis must be perpendicular to the twist axis. Twists in the table lie along X
        // or Y, so an upright one takes X and a level one takes Y.
        j.swingAxis = parts[i].twist.y != 0.0f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
        j.swing1 = 0.7f;
        j.swing2 = 0.5f;
        world.CreateJoint(j);
    }
}

// Ten ragdolls standing 1 m up fall and crumple on the floor over 5 s of steps.
void BM_TenRagdollsFall(benchmark::State& state) {
    constexpr int kSteps = 250;
    for (auto _ : state) {
        // Each iteration needs a new world, since a heap already on the floor costs something else
        // than a fall; building it is not timed.
        state.PauseTiming();
        auto world = std::make_unique<PhysicsWorld>();
        AddFloor(*world);
        // Two rows of five, 2.5 m apart: i = 7 stands at (5, 1, 2.5).
        for (int i = 0; i < 10; ++i) AddRagdoll(*world, {(i % 5) * 2.5f, 1.0f, (i / 5) * 2.5f});
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s) world->Step(kStep);
        state.PauseTiming();
        // Destroyed by hand while the clock is stopped; left to the end of the scope, the teardown
        // would be timed.
        world.reset();
        state.ResumeTiming();
    }
    // Seconds per step, shown with its own prefix (us).
    state.counters["per_step"] =
        benchmark::Counter(double(kSteps), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_TenRagdollsFall)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
