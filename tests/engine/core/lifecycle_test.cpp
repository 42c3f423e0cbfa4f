/*
 * Pins down when behaviours are woken, enabled, started, updated, disabled and destroyed, and how
 * templates and component lookups behave around those calls. A recording behaviour appends its
 * name and the call to one global list; a test drives the engine with Step or Run and compares the
 * whole list with the expected sequence. Clearing the list midway separates calls made directly by
 * AddComponent or SetActive from those made by a frame. The list outlives the fixture's engine, so
 * it is emptied before each test.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

std::vector<std::string> g_calls;

// Records every lifecycle call as "name:Call".
class Recorder : public Behaviour {
public:
    explicit Recorder(std::string name) : _name(std::move(name)) {}
    // Runs inside Update after the call is recorded, so whatever it triggers lands in the list
    // behind this behaviour's own entry.
    std::function<void(Recorder&)> onUpdate;
    // Outside a template AddComponent runs Awake before it returns, so a hook set on the returned
    // pointer comes too late. It works where waking is held back, as in a template's builder.
    std::function<void(Recorder&)> onAwake;
    // While this is off, the expected lists do not depend on how many fixed steps the frame time
    // yields.
    bool recordFixed = false;

protected:
    void Awake() override {
        g_calls.push_back(_name + ":Awake");
        if (onAwake) onAwake(*this);
    }
    void OnEnable() override { g_calls.push_back(_name + ":OnEnable"); }
    void Start() override { g_calls.push_back(_name + ":Start"); }
    void Update() override {
        g_calls.push_back(_name + ":Update");
        if (onUpdate) onUpdate(*this);
    }
    void FixedUpdate() override {
        if (recordFixed) g_calls.push_back(_name + ":FixedUpdate");
    }
    void LateUpdate() override { g_calls.push_back(_name + ":LateUpdate"); }
    void OnDisable() override { g_calls.push_back(_name + ":OnDisable"); }
    void OnDestroy() override { g_calls.push_back(_name + ":OnDestroy"); }

private:
    std::string _name;
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { g_calls.clear(); }
    Engine engine;
};

TEST_F(LifecycleTest, FrameOrderOfOneBehaviour) {
    SceneObject* o = engine.CreateObject("a");
    // Setting the flag after AddComponent is early enough: Awake and OnEnable run inside that
    // call, but no fixed step comes before Step.
    o->AddComponent<Recorder>("a")->recordFixed = true;
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
    g_calls.clear();
    engine.Step(0.02f);  // exactly one fixed step
    // Start is held back until the first frame, and the fixed step falls between Update and
    // LateUpdate.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:Start", "a:Update", "a:FixedUpdate",
                                                 "a:LateUpdate"}));
}

TEST_F(LifecycleTest, AddedToInactiveObjectWakesOnActivation) {
    SceneObject* o = engine.CreateObject("a");
    o->SetActive(false);
    o->AddComponent<Recorder>("a");
    engine.Step(0.01f);
    // Even Awake is postponed while the object is inactive, and a passing frame does not change
    // that.
    EXPECT_TRUE(g_calls.empty());
    o->SetActive(true);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:Awake", "a:OnEnable"}));
}

TEST_F(LifecycleTest, DeactivatingParentDisablesChildrenAndStopsUpdates) {
    SceneObject* parent = engine.CreateObject("p");
    SceneObject* child = engine.CreateObject("c", &parent->GetTransform());
    child->AddComponent<Recorder>("c");
    engine.Step(0.01f);
    g_calls.clear();
    parent->SetActive(false);
    EXPECT_FALSE(child->ActiveInHierarchy());
    // The child's own flag is untouched; only its effective state follows the parent. That is why
    // reactivating the parent is enough to bring it back.
    EXPECT_TRUE(child->ActiveSelf());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c:OnDisable"}));
    g_calls.clear();
    engine.Step(0.01f);
    EXPECT_TRUE(g_calls.empty());
    parent->SetActive(true);
    // OnEnable comes alone, because Awake belongs to the first activation and is not repeated.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"c:OnEnable"}));
}

TEST_F(LifecycleTest, CreatedDuringUpdateStartsNextFrame) {
    SceneObject* a = engine.CreateObject("a");
    auto* rec = a->AddComponent<Recorder>("a");
    engine.Step(0.01f);
    bool spawned = false;
    rec->onUpdate = [&](Recorder& r) {
        // Without this guard the second frame would create another b and its list would hold a
        // further b:Awake.
        if (spawned) return;
        spawned = true;
        r.GetEngine().CreateObject("b")->AddComponent<Recorder>("b");
    };
    g_calls.clear();
    engine.Step(0.01f);
    // b wakes at once but neither starts nor updates in the frame it was made.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:Update", "b:Awake", "b:OnEnable",
                                                 "a:LateUpdate"}));
    g_calls.clear();
    engine.Step(0.01f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"b:Start", "a:Update", "b:Update",
                                                 "a:LateUpdate", "b:LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtEndOfFrameChildrenFirst) {
    SceneObject* parent = engine.CreateObject("p");
    parent->AddComponent<Recorder>("p");
    SceneObject* child = engine.CreateObject("c", &parent->GetTransform());
    child->AddComponent<Recorder>("c");
    SceneObject* killer = engine.CreateObject("k");
    auto* k = killer->AddComponent<Recorder>("k");
    engine.Step(0.01f);

    // These references can be asked afterwards whether their targets are gone; the raw pointers
    // parent and child must not be used once the next Step has destroyed them.
    Ref<SceneObject> parentRef(parent);
    Ref<Recorder> childRec(child->GetComponent<Recorder>());
    k->onUpdate = [&](Recorder& r) {
        if (!parentRef) return;
        r.GetEngine().Destroy(parentRef.Get());
        // Still alive for the rest of the frame.
        EXPECT_TRUE(parentRef.IsAlive());
        EXPECT_TRUE(parentRef->IsDestroyPending());
    };
    g_calls.clear();
    engine.Step(0.01f);
    EXPECT_FALSE(parentRef.IsAlive());
    EXPECT_FALSE(childRec.IsAlive());
    EXPECT_EQ(childRec.Get(), nullptr);
    // p was created first, so its Update ran before k destroyed it.
    const std::vector<std::string> expected{"p:Update",     "c:Update",    "k:Update",
                                            "p:LateUpdate", "c:LateUpdate", "k:LateUpdate",
                                            "c:OnDisable",  "c:OnDestroy", "p:OnDisable",
                                            "p:OnDestroy"};
    // The destroyed pair still takes part in both passes, in creation order. Only then does the
    // tree come down, and c gets both OnDisable and OnDestroy before p gets either.
    EXPECT_EQ(g_calls, expected);
    EXPECT_EQ(engine.ObjectCount(), 1u);
}

TEST_F(LifecycleTest, DestroyComponentOnly) {
    SceneObject* o = engine.CreateObject("o");
    auto* r = o->AddComponent<Recorder>("r");
    Ref<Recorder> ref(r);
    engine.Destroy(r);
    EXPECT_EQ(o->GetComponent<Recorder>(), r);  // still there until the end of the frame
    engine.Step(0.01f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(o->GetComponent<Recorder>(), nullptr);
    EXPECT_TRUE(o->IsAlive());
}

TEST_F(LifecycleTest, DelayedDestroyUsesGameTime) {
    SceneObject* o = engine.CreateObject("o");
    Ref<SceneObject> ref(o);
    engine.Destroy(o, 0.1f);
    // The nine frames below are 0.18 real seconds but 0.09 game seconds, just short of the 0.1
    // delay. Counted in real time, the object would already be gone.
    Time::SetTimeScale(0.5f);
    engine.Run(9, 0.02f);  // 0.09 game s... at half speed only 0.09
    EXPECT_TRUE(ref);
    // Another 0.2 real seconds bring the game time to 0.19, past the delay.
    engine.Run(2, 0.1f);  // +0.1 game s
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, DisabledBehaviourSkipsStartUntilEnabled) {
    SceneObject* o = engine.CreateObject("o");
    auto* r = o->AddComponent<Recorder>("r");
    r->SetEnabled(false);
    // Drops what adding and disabling recorded, so the next check sees the frame alone.
    g_calls.clear();
    engine.Step(0.01f);
    // The streamed front() is evaluated only when the check fails, and then the list has an entry
    // to show.
    EXPECT_TRUE(g_calls.empty()) << g_calls.front();
    r->SetEnabled(true);
    engine.Step(0.01f);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"r:OnEnable", "r:Start", "r:Update",
                                                 "r:LateUpdate"}));
}

TEST_F(LifecycleTest, BuildScopeWakesAfterWholeTreeExists) {
    // A template's first component can find a sibling added after it.
    bool sawSibling = false;
    engine.RegisterTemplate({"pair", [&](SceneObject& root) {
                                 auto* a = root.AddComponent<Recorder>("a");
                                 a->onAwake = [&](Recorder& r) {
                                     // A count of 2 means this hook ran after the builder had
                                     // added b, although a was added first.
                                     sawSibling = r.GetSceneObject().Components().size() == 2;
                                 };
                                 root.AddComponent<Recorder>("b");
                             }});
    SceneObject* o = engine.Instantiate("pair", glm::vec3(1, 2, 3), glm::quat(1, 0, 0, 0));
    ASSERT_NE(o, nullptr);
    EXPECT_TRUE(sawSibling);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"a:Awake", "a:OnEnable", "b:Awake",
                                                 "b:OnEnable"}));
    EXPECT_EQ(o->GetTransform().Position(), glm::vec3(1, 2, 3));
    EXPECT_EQ(o->Name(), "pair");
}

TEST_F(LifecycleTest, UnknownTemplateIsAnErrorNotACrash) {
    LogCapture log;
    EXPECT_EQ(engine.Instantiate("nope"), nullptr);
    EXPECT_TRUE(log.Contains("no template named \"nope\""));
}

TEST_F(LifecycleTest, FindComponentsInChildrenAndParents) {
    SceneObject* root = engine.CreateObject("root");
    SceneObject* mid = engine.CreateObject("mid", &root->GetTransform());
    SceneObject* leaf = engine.CreateObject("leaf", &mid->GetTransform());
    auto* r = leaf->AddComponent<Recorder>("leaf");
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), r);
    // The upward search begins at the object itself, while the same search from root below finds
    // nothing because it never looks down.
    EXPECT_EQ(leaf->GetComponentInParent<Recorder>(), r);
    EXPECT_EQ(root->GetComponentInParent<Recorder>(), nullptr);
    mid->SetActive(false);
    // The leaf's own flag is still on; it is skipped because mid above it is off. Passing true
    // includes inactive objects.
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Recorder>(true), r);
    // The path starts below the transform it is called on, so root's own name is not part of it.
    EXPECT_EQ(root->GetTransform().Find("mid/leaf"), &leaf->GetTransform());
    EXPECT_EQ(root->GetTransform().Find("mid/none"), nullptr);
}

}  // namespace
}  // namespace engine
