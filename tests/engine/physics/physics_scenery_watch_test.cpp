// The scenery watch: the world calls its hook before every change that rays against the
// watched layers could see, while they still see the world as it was, and never otherwise.

#include "engine/physics/physics_world.h"
#include "tests/engine/physics/physics_test_util.h"

#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using test::AddBox;
using test::AddFloor;
using test::AddSphere;
using test::kStep;

// What a fan of probe rays against the scenery layer answers.
struct Answer {
    // A miss keeps the null collider and the zero distance, so two misses compare equal.
    bool hit = false;
    const PhysicsCollider* collider = nullptr;
    float distance = 0.0f;
    // Compares distances exactly. That holds because the same rays against an unchanged world give
    // the same floats, and a tolerance could hide a small move.
    bool operator==(const Answer&) const = default;
};

// One world with a body for each kind of change the cases need. Layer 0 is the scenery that Probe
// asks about and the watch observes; the pointers are filled by Build, except for the sleeper,
// which stays null unless a case's setup makes it.
struct Scene {
    PhysicsWorld world;
    int other = 0;  // an unwatched layer
    RigidBody* floor = nullptr;
    RigidBody* wall = nullptr;      // static, across the rays
    RigidBody* door = nullptr;      // kinematic, with a trigger of its own object
    RigidBody* guard = nullptr;     // kinematic, on the other layer, across the rays
    RigidBody* faller = nullptr;    // dynamic, on the other layer, falling
    RigidBody* sleeper = nullptr;   // dynamic on the scenery layer (made by some cases)
    RigidBody* disabled = nullptr;  // on the scenery layer, switched off
    RigidBody* parked = nullptr;    // on the scenery layer, parked

    // Casts seven rays in the plane y = 1 from a point in front of the wall. The filter sets only
    // the layer, so the world's trigger setting shapes the answers as well. The hook calls this
    // too, which works because a query does not itself set off the hook.
    std::vector<Answer> Probe() {
        std::vector<Answer> answers;
        QueryFilter scenery;
        scenery.layerMask = LayerBit(0);
        for (int i = -3; i <= 3; ++i) {
            // The slopes run from -0.75 to 0.75. With i = 0 the ray meets the wall's face at z =
            // -0.1 after 4.9; with i = 2 it has reached x = 2.25 at z = -0.5, where the door's
            // sensor begins.
            const glm::vec3 direction(0.25f * static_cast<float>(i), 0.0f, 1.0f);
            RaycastHit h;
            Answer a;
            a.hit = world.Raycast({0.0f, 1.0f, -5.0f}, direction, 20.0f, h, scenery);
            if (a.hit) {
                a.collider = h.collider;
                a.distance = h.distance;
            }
            answers.push_back(a);
        }
        return answers;
    }
};

BodyDesc BoxDesc(glm::vec3 position, glm::vec3 size, BodyType type, int layer = 0) {
    BodyDesc d;
    d.type = type;
    d.position = position;
    d.layer = layer;
    d.colliders = {ColliderDesc::Box(size)};
    return d;
}

// Fills the scene before the watch begins. The step at its end matters: without it, the first step
// inside a case would apply the layer rules and count as a change, which would break the case
// where only other layers move.
void Build(Scene& s) {
    s.other = s.world.Layers().Register("Other");
    s.floor = AddFloor(s.world);
    s.wall = AddBox(s.world, {0.0f, 1.0f, 0.0f}, {1.5f, 2.0f, 0.2f}, BodyType::Static);
    BodyDesc door = BoxDesc({2.0f, 1.0f, 1.0f}, {1.0f, 2.0f, 0.2f}, BodyType::Kinematic);
    // Offset by -1 along z, the sensor stands in front of the door and belongs to the same body,
    // so it follows the door's moves and shares its layer.
    ColliderDesc sensor = ColliderDesc::Box({1.0f, 2.0f, 1.0f}, {0.0f, 0.0f, -1.0f});
    sensor.isTrigger = true;
    door.colliders.push_back(sensor);
    s.door = s.world.CreateBody(door);
    s.guard =
        AddBox(s.world, {-1.0f, 1.0f, -2.0f}, {0.4f, 1.8f, 0.3f}, BodyType::Kinematic, s.other);
    s.faller = AddSphere(s.world, {5.0f, 8.0f, 5.0f}, 0.3f, BodyType::Dynamic, s.other);
    s.disabled = AddBox(s.world, {-2.0f, 1.0f, 2.0f}, {1.0f, 2.0f, 0.2f}, BodyType::Static);
    s.disabled->SetEnabled(false);
    s.parked = AddBox(s.world, {1.0f, 1.0f, 3.0f}, {1.0f, 2.0f, 0.2f}, BodyType::Static);
    // Parking takes the body out of the world but leaves the pointer usable, which the restoring
    // case relies on.
    s.world.ParkBody(s.parked);
    // The first step applies the registered layers' rules to every body (a change).
    s.world.Step(kStep);
}

// One row of the table: the scene is built, setup runs unwatched, then act runs under the watch.
// Only what act does is judged.
struct Case {
    std::string name;
    bool changes;                       // whether the hook must run
    std::function<void(Scene&)> setup;  // before the watch begins (may be empty)
    std::function<void(Scene&)> act;
};

// Builds the list anew on every call. The test, the range of parameters and the name generator all
// index into it, so the order must be the same each time; a new case needs only a new entry.
std::vector<Case> Cases() {
    // Captured by value below, because the lambda outlives this function's local.
    const glm::quat turned = glm::angleAxis(0.3f, glm::vec3(0.0f, 1.0f, 0.0f));
    return {
        {"a body made on the layer",
         true,
         {},
         [](Scene& s) {
             AddBox(s.world, {0.5f, 1.0f, -1.0f}, glm::vec3(0.5f), BodyType::Static);
         }},
        {"a body made on another layer",
         false,
         {},
         [](Scene& s) {
             // The same box as in the case before, so the layer is the only difference that can
             // keep the hook quiet.
             AddBox(s.world, {0.5f, 1.0f, -1.0f}, glm::vec3(0.5f), BodyType::Static, s.other);
         }},
        {"a body destroyed", true, {}, [](Scene& s) { s.world.DestroyBody(s.wall); }},
        {"a body on another layer destroyed",
         false,
         {},
         [](Scene& s) { s.world.DestroyBody(s.guard); }},
        {"a new position",
         true,
         {},
         [](Scene& s) {
             s.wall->SetPosition({0.3f, 1.0f, 0.0f});
         }},
        {"a new rotation", true, {}, [turned](Scene& s) { s.wall->SetRotation(turned); }},
        {"the same pose again",
         false,
         {},
         [](Scene& s) { s.wall->SetPose(s.wall->Position(), s.wall->Rotation()); }},
        {"a teleport",
         true,
         {},
         [](Scene& s) {
             s.door->Teleport({1.5f, 1.0f, 1.0f}, glm::quat(1, 0, 0, 0));
         }},
        {"a kinematic door moved, its trigger following",
         true,
         {},
         [](Scene& s) {
             // A single move of the body carries both of its colliders, the solid one and the
             // sensor.
             s.door->SetPosition({2.5f, 1.0f, 1.0f});
         }},
        {"a body on another layer moved",
         false,
         {},
         [](Scene& s) {
             s.guard->SetPosition({-0.5f, 1.0f, -2.0f});
         }},
        {"switched off", true, {}, [](Scene& s) { s.wall->SetEnabled(false); }},
        {"switched on", true, {}, [](Scene& s) { s.disabled->SetEnabled(true); }},
        {"parked", true, {}, [](Scene& s) { s.world.ParkBody(s.wall); }},
        {"restored",
         true,
         {},
         [](Scene& s) {
             // Uses the same shape and place the body was built with. The assertion is allowed
             // here because the lambda returns nothing; on failure it leaves only the lambda, and
             // the test goes on.
             ASSERT_TRUE(s.world.RestoreBody(
                 s.parked, BoxDesc({1.0f, 1.0f, 3.0f}, {1.0f, 2.0f, 0.2f}, BodyType::Static)));
         }},
        {"moved to another layer", true, {}, [](Scene& s) { s.wall->SetLayer(s.other); }},
        {"moved onto the layer", true, {}, [](Scene& s) { s.guard->SetLayer(0); }},
        {"moved between other layers",
         false,
         {},
         [](Scene& s) { s.guard->SetLayer(s.world.Layers().Register("Third")); }},
        {"a collider added",
         true,
         {},
         [](Scene& s) {
             s.wall->AddCollider(ColliderDesc::Box(glm::vec3(0.5f), {1.0f, 0.0f, -1.0f}));
         }},
        {"a collider removed",
         true,
         {},
         [](Scene& s) { s.door->RemoveCollider(s.door->Colliders()[1]); }},
        {"a collider made a trigger",
         true,
         {},
         [](Scene& s) { s.wall->Colliders()[0]->SetTrigger(true); }},
        {"a new type", true, {}, [](Scene& s) { s.wall->SetType(BodyType::Kinematic); }},
        {"collision detection off", true, {}, [](Scene& s) { s.wall->SetDetectCollisions(false); }},
        {"new body user data", true, {}, [](Scene& s) { s.wall->SetUserData(&s); }},
        {"the same body user data",
         false,
         {},
         [](Scene& s) { s.wall->SetUserData(s.wall->UserData()); }},
        {"new collider user data",
         true,
         {},
         [](Scene& s) { s.wall->Colliders()[0]->SetUserData(&s); }},
        {"the trigger rule of queries",
         true,
         {},
         [](Scene& s) { s.world.SetQueriesHitTriggers(false); }},
        {"the same trigger rule",
         false,
         {},
         [](Scene& s) { s.world.SetQueriesHitTriggers(s.world.QueriesHitTriggers()); }},
        {"the layer trees", true, {}, [](Scene& s) { s.world.SetLayerTrees(0); }},
        {"a step with a dynamic body on the layer, asleep", true,
         [](Scene& s) {
             // The box rests on the floor and is put to sleep, so the step need not move it. The
             // hook is expected all the same: a dynamic body on a watched layer is enough for a
             // step to count as a change.
             s.sleeper = AddBox(s.world, {3.0f, 0.5f, -3.0f}, glm::vec3(1.0f));
             s.sleeper->Sleep();
         },
         [](Scene& s) { s.world.Step(kStep); }},
        {"a step with a dynamic body on the layer falling", true,
         [](Scene& s) {
             // Starts in the air, and setup runs before the watch, so creating the body is not
             // counted; only the step is.
             s.sleeper = AddBox(s.world, {0.0f, 3.0f, -2.0f}, glm::vec3(0.5f));
         },
         [](Scene& s) { s.world.Step(kStep); }},
        {"steps with still scenery and bodies of other layers moving",
         false,
         {},
         [](Scene& s) {
             // The guard moves and the faller drops while these steps run, but both are on the
             // other layer, so five steps pass without a call.
             s.guard->SetPosition({-0.8f, 1.0f, -2.0f});
             for (int i = 0; i < 5; ++i) s.world.Step(kStep);
         }},
        {"a step after the layers' collision rules changed",
         true,
         {},
         [](Scene& s) {
             // The new rule reaches the bodies with the next step, just as the registered layers
             // did in Build, so the case needs both calls.
             s.world.Layers().SetIgnore(0, s.other);
             s.world.Step(kStep);
         }},
        {"mass, friction, drag and velocity of scenery bodies",
         false,
         {},
         [](Scene& s) {
             // These values shape how bodies move, not what a ray meets. The door gets a velocity,
             // but no step follows, so it stays where it is.
             s.wall->SetFriction(0.1f);
             s.wall->SetRestitution(0.5f);
             s.door->SetMass(3.0f);
             s.door->SetDrag(1.0f);
             s.door->SetVelocity({1.0f, 0.0f, 0.0f});
         }},
        {"queries", false, {}, [](Scene& s) { s.Probe(); }},
    };
}

class SceneryWatchTest : public ::testing::TestWithParam<size_t> {};

// Records the answers, starts the watch, runs the change and then compares. A case that expects a
// call must also raise the revision and report the watched layer; a case that expects none must
// leave both the count and the revision alone.
TEST_P(SceneryWatchTest, TheHookRunsBeforeEveryVisibleChangeAndNeverOtherwise) {
    const Case c = Cases()[GetParam()];
    Scene s;
    Build(s);
    if (c.setup) c.setup(s);
    // Taken after setup, so that whatever setup made is part of the world as it was.
    const std::vector<Answer> before = s.Probe();
    int calls = 0;
    LayerMask seen = 0;
    std::vector<Answer> inHook;
    // The hook holds references to locals of this test. They are declared after the scene, so the
    // hook must not run once the test body is left.
    s.world.WatchScenery(LayerBit(0), [&](LayerMask changing) {
        // Only the first call is probed: a change may call the hook more than once, and by a later
        // call part of it may already be visible.
        if (calls++ == 0) inHook = s.Probe();
        seen |= changing;
    });
    // Read after the watch has started, so that only the act can account for a difference.
    const uint64_t revision = s.world.SceneryRevision();
    c.act(s);
    if (!c.changes) {
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(s.world.SceneryRevision(), revision);
        return;
    }
    ASSERT_GE(calls, 1);
    EXPECT_GT(s.world.SceneryRevision(), revision);
    // The masks of all calls are joined and must equal the watched bit, so no unwatched layer may
    // be reported along with it.
    EXPECT_EQ(seen, LayerBit(0));
    // The hook saw the world as it was: the rays answered as before the change.
    EXPECT_EQ(inHook, before);
}

INSTANTIATE_TEST_SUITE_P(Changes, SceneryWatchTest, ::testing::Range<size_t>(0, Cases().size()),
                         [](const auto& info) {
                             // Test names in gtest may hold only letters, digits and underscores,
                             // so "a new position" becomes "a_new_position". Case names must
                             // therefore still differ after this replacement.
                             std::string name = Cases()[info.param].name;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

// Every move below goes to a position not used before, since setting the same pose again is no
// change and would leave the count alone for the wrong reason.
TEST(SceneryWatch, UnwatchedLayersAndAnEmptyHookAreNotWatched) {
    Scene s;
    Build(s);
    int calls = 0;
    // Watches the guard's layer, so moving the wall on layer 0 must pass unnoticed.
    s.world.WatchScenery(LayerBit(s.other), [&](LayerMask) { ++calls; });
    s.wall->SetPosition({0.4f, 1.0f, 0.0f});
    EXPECT_EQ(calls, 0);
    s.guard->SetPosition({-0.4f, 1.0f, -2.0f});
    EXPECT_EQ(calls, 1);
    // Replaces the watched layers and keeps the hook: the wall now counts, and the same counter
    // goes from 1 to 2.
    s.world.SetWatchedLayers(LayerBit(0));
    s.wall->SetPosition({0.5f, 1.0f, 0.0f});
    EXPECT_EQ(calls, 2);
    // An empty hook ends the watch even though the mask still names a layer; the revision stands
    // still too.
    s.world.WatchScenery(LayerBit(0), {});
    const uint64_t revision = s.world.SceneryRevision();
    s.wall->SetPosition({0.6f, 1.0f, 0.0f});
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(s.world.SceneryRevision(), revision);
}

}  // namespace
}  // namespace engine
