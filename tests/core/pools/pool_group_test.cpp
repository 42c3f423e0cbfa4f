/*
 * Drives a group that keeps one pool per template and hands out instances by template name. Create
 * makes only the group object: its pools appear during the first engine step and pre-warm during
 * the next, so tests step as often as they need. Car and Impostor are empty components that show
 * which build function made an instance.
 */
#include "core/pools/pool_group.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fletch {
namespace {

using engine::SceneObject;

class Car : public engine::Component {};
class Impostor : public engine::Component {};

engine::Template CarTemplate(std::string name) {
    return {std::move(name), [](SceneObject& root) { root.AddComponent<Car>(); }};
}

class PoolGroupTest : public ::testing::Test {
protected:
    void Frame() { engine.Step(1.0f / 60.0f); }
    engine::Engine engine;
};

// Two steps are needed because the pools are made while the group starts and start themselves one
// step later.
TEST_F(PoolGroupTest, StartMakesOnePrewarmedPoolPerTemplate) {
    PoolGroup* group = PoolGroup::Create({CarTemplate("Sedan"), CarTemplate("Truck")}, 2, "Cars");
    EXPECT_EQ(group->GetSceneObject().Name(), "Cars_Group");
    EXPECT_TRUE(group->Pools().empty());
    Frame();  // the group starts and makes its pools
    ASSERT_EQ(group->Pools().size(), 2u);
    EXPECT_EQ(group->Pools()[0]->GetSceneObject().Name(), "Pool_Sedan");
    EXPECT_EQ(group->Pools()[1]->GetSceneObject().Name(), "Pool_Truck");
    for (Pool* pool : group->Pools()) {
        EXPECT_EQ(pool->GetTransform().Parent(), &group->GetTransform());
        EXPECT_EQ(pool->PoolContainerType(), PoolType::Default);
        EXPECT_EQ(pool->InitElementsCount(), 2);
    }
    Frame();  // the pools start and pre-warm
    EXPECT_EQ(group->Pools()[0]->DisabledCount(), 2u);
    EXPECT_EQ(group->Pools()[1]->DisabledCount(), 2u);
}

TEST_F(PoolGroupTest, GetMatchesTemplatesByNameNotByIdentity) {
    PoolGroup* group = PoolGroup::Create({CarTemplate("Sedan"), CarTemplate("Truck")}, 0, "Cars");
    Frame();
    // Another template object that only shares the name: the pool's own template is used.
    const engine::Template lookalike{"Truck",
                                     [](SceneObject& root) { root.AddComponent<Impostor>(); }};
    SceneObject* truck = group->Get(lookalike);
    ASSERT_NE(truck, nullptr);
    EXPECT_EQ(truck->Name(), "Pooled_Truck_0");
    EXPECT_NE(truck->GetComponent<Car>(), nullptr);
    // No Impostor means that the build function of the argument never ran; only its name was used.
    EXPECT_EQ(truck->GetComponent<Impostor>(), nullptr);
    EXPECT_TRUE(group->Pools()[1]->IsOut(truck));

    // The typed Get returns the component instead of the object and passes it to the callback,
    // which places it before Get returns.
    Car* sedan = group->Get<Car>("Sedan", [](Car* c) { c->GetTransform().SetPosition({1, 0, 0}); });
    ASSERT_NE(sedan, nullptr);
    EXPECT_EQ(sedan->GetSceneObject().Name(), "Pooled_Sedan_0");
    EXPECT_EQ(sedan->GetTransform().Position(), glm::vec3(1, 0, 0));
}

// A duplicate name still gets its own pool, but the search stops at the first match, so the second
// pool stays empty.
TEST_F(PoolGroupTest, TheFirstPoolWithTheNameWins) {
    PoolGroup* group = PoolGroup::Create({CarTemplate("Bus"), CarTemplate("Bus")}, 0, "Twins");
    Frame();
    SceneObject* a = group->Get("Bus");
    SceneObject* b = group->Get("Bus");
    EXPECT_TRUE(group->Pools()[0]->IsOut(a));
    EXPECT_TRUE(group->Pools()[0]->IsOut(b));
    EXPECT_EQ(group->Pools()[1]->AllCount(), 0u);
}

TEST_F(PoolGroupTest, AnUnknownTemplateIsAnError) {
    PoolGroup* group = PoolGroup::Create({CarTemplate("Sedan")}, 0, "Cars");
    Frame();
    // Must exist before the failing call, so that it catches the message.
    engine::LogCapture log;
    EXPECT_EQ(group->Get("Tank"), nullptr);
    EXPECT_TRUE(log.Contains("PoolGroup \"Cars_Group\": no pool for template \"Tank\""));
}

TEST_F(PoolGroupTest, GetBeforeTheGroupStartsStillWorks) {
    PoolGroup* group = PoolGroup::Create({CarTemplate("Sedan")}, 1, "Cars");
    // No step has run yet, so this call cannot rely on pools made at start.
    SceneObject* early = group->Get("Sedan");
    ASSERT_NE(early, nullptr);
    Frame();
    Frame();
    ASSERT_EQ(group->Pools().size(), 1u);  // not made a second time at start
    // One early instance and one pre-warmed instance: the early one does not count towards the
    // pre-warm.
    EXPECT_EQ(group->Pools()[0]->AllCount(), 2u);
}

TEST_F(PoolGroupTest, ReturnAllReturnsEveryPool) {
    PoolGroup* group = PoolGroup::Create({CarTemplate("Sedan"), CarTemplate("Truck")}, 0, "Cars");
    Frame();
    // One instance comes from the first pool and two from the second, so ReturnAll has to visit
    // both.
    std::vector<SceneObject*> out{group->Get("Sedan"), group->Get("Truck"), group->Get("Truck")};
    group->ReturnAll();
    for (SceneObject* go : out) EXPECT_FALSE(go->ActiveSelf());
    EXPECT_EQ(group->Pools()[0]->ActiveCount() + group->Pools()[1]->ActiveCount(), 0u);
}

}  // namespace
}  // namespace fletch
