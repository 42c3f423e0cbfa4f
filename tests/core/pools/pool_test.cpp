/*
 * Checks the life of pooled scene objects: Get reuses a free instance or makes one, and Return or
 * ReturnAll brings it back inactive under the pool. Each instance carries a PoolableElement hook
 * that knows its pool and raises OnReturned, which Arrow uses to count resets. Pre-warming waits
 * for the pool's first start, so tests that count on it step the engine first. A random sequence
 * compares the pool with a simple model, and other tests destroy instances or pools from outside,
 * leave out the template or pool animators.
 */
#include "core/pools/pool.h"

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "tests/engine/animation/animation_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fletch {
namespace {

using engine::SceneObject;

// A component of the pooled template: counts its enables and its resets.
class Arrow : public engine::Behaviour {
public:
    int enables = 0;
    int resets = 0;
    bool sawHookOnAwake = false;

protected:
    // Subscribes to the hook of the same object. This works only if the pool adds the hook before
    // the template's build function adds Arrow; sawHookOnAwake records whether it did.
    void Awake() override {
        PoolableElement* hook = GetComponent<PoolableElement>();
        sawHookOnAwake = hook != nullptr;
        if (hook) hook->OnReturned.Add(this, &Arrow::Reset);
    }
    void OnEnable() override { ++enables; }

private:
    void Reset() { ++resets; }
};

// Never added to an object, so that a test can ask for a component that is missing.
class Unused : public engine::Component {};

// The child makes each instance a small hierarchy. The checks on the pool's children see only
// direct children, so Tip is not counted there.
engine::Template ArrowTemplate() {
    return {"Arrow", [](SceneObject& root) {
                root.AddComponent<Arrow>();
                root.GetEngine().CreateObject("Tip", &root.GetTransform());
            }};
}

class PoolTest : public ::testing::Test {
protected:
    void Frame() { engine.Step(1.0f / 60.0f); }

    // Lists direct children in child order, so comparing with a fixed list checks the names and
    // the order of creation together.
    std::vector<std::string> ChildNames(const Pool& pool) const {
        std::vector<std::string> names;
        for (engine::Transform* child : pool.GetTransform().Children())
            names.push_back(child->GetSceneObject().Name());
        return names;
    }

    engine::Engine engine;
};

TEST_F(PoolTest, PrewarmMakesInactiveNumberedChildrenAtFirstStart) {
    Pool* pool = Pool::Create(ArrowTemplate(), 3, "ArrowPool");
    EXPECT_EQ(pool->GetSceneObject().Name(), "ArrowPool");
    EXPECT_EQ(pool->AllCount(), 0u);  // not before the component starts
    Frame();
    ASSERT_EQ(pool->AllCount(), 3u);
    EXPECT_EQ(ChildNames(*pool),
              (std::vector<std::string>{"Pooled_Arrow_0", "Pooled_Arrow_1", "Pooled_Arrow_2"}));
    for (engine::Transform* child : pool->GetTransform().Children()) {
        SceneObject& go = child->GetSceneObject();
        EXPECT_FALSE(go.ActiveSelf());
        EXPECT_TRUE(pool->IsFree(&go));
        ASSERT_NE(pool->GetPoolableElement(&go), nullptr);
        EXPECT_EQ(pool->GetPoolableElement(&go)->GetPool(), pool);
    }
    Frame();
    EXPECT_EQ(pool->AllCount(), 3u);  // once only

    // A set drops duplicates, so a size of 3 proves that no instance was handed out twice.
    std::set<SceneObject*> out;
    for (int i = 0; i < 3; ++i) out.insert(pool->Get());
    EXPECT_EQ(out.size(), 3u);
    EXPECT_EQ(pool->AllCount(), 3u);  // all three reused
    // Nothing is free any more, so the pool grows by one, and the numbering goes on from the
    // pre-warmed 0 to 2.
    SceneObject* fourth = pool->Get();
    EXPECT_EQ(fourth->Name(), "Pooled_Arrow_3");
    EXPECT_TRUE(fourth->ActiveSelf());
    EXPECT_EQ(pool->AllCount(), 4u);
    EXPECT_EQ(pool->ActiveCount(), 4u);
}

// The pre-warm adds its full 2 to the 1 already out, which makes 3, and the early instance keeps
// number 0.
TEST_F(PoolTest, InstancesHandedOutBeforeTheFirstStartDoNotCountAgainstPrewarm) {
    Pool* pool = Pool::Create(ArrowTemplate(), 2, "ArrowPool");
    SceneObject* early = pool->Get();
    EXPECT_EQ(early->Name(), "Pooled_Arrow_0");
    Frame();
    EXPECT_EQ(pool->AllCount(), 3u);
    EXPECT_EQ(pool->ActiveCount(), 1u);
    EXPECT_EQ(ChildNames(*pool),
              (std::vector<std::string>{"Pooled_Arrow_0", "Pooled_Arrow_1", "Pooled_Arrow_2"}));
}

TEST_F(PoolTest, CreateParentsThePoolAndSetsTheHookKind) {
    SceneObject* level = engine.CreateObject("Level");
    // Moved off the origin, so that a pool merely placed at local zero would show up at x = 5.
    level->GetTransform().SetPosition({5, 0, 0});
    Pool* pool =
        Pool::Create(ArrowTemplate(), 0, "Sparks", &level->GetTransform(), PoolType::Particle);
    EXPECT_EQ(pool->GetTransform().Parent(), &level->GetTransform());
    EXPECT_EQ(pool->GetTransform().Position(), glm::vec3(0));  // stays at the world origin
    EXPECT_EQ(pool->PoolContainerType(), PoolType::Particle);
    EXPECT_EQ(pool->GetTemplate().name, "Arrow");
    SceneObject* go = pool->Get();
    EXPECT_NE(go->GetComponent<ParticlePoolableElement>(), nullptr);

    Pool* plain = Pool::Create(ArrowTemplate(), 0, "Arrows");
    EXPECT_EQ(plain->GetTransform().Parent(), nullptr);
    SceneObject* arrow = plain->Get();
    ASSERT_NE(arrow->GetComponent<PoolableElement>(), nullptr);
    // The particle hook also answers to its base type, so only this null shows that the default
    // pool uses the plain kind.
    EXPECT_EQ(arrow->GetComponent<ParticlePoolableElement>(), nullptr);
    // The hook is there when the instance's own components wake.
    EXPECT_TRUE(arrow->GetComponent<Arrow>()->sawHookOnAwake);
}

TEST_F(PoolTest, CreateByTemplateName) {
    engine.RegisterTemplate(ArrowTemplate());
    Pool* pool = Pool::Create("Arrow", 1, "ByName");
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->Get()->Name(), "Pooled_Arrow_0");

    engine::LogCapture log;
    // An unknown name gives null instead of a pool, and the message names both the template and
    // the pool so that the caller can be found.
    EXPECT_EQ(Pool::Create("Missing", 1, "Broken"), nullptr);
    EXPECT_TRUE(log.Contains("\"Missing\""));
    EXPECT_TRUE(log.Contains("\"Broken\""));
}

TEST_F(PoolTest, GetReturnGetHandsOutTheSameInstance) {
    Pool* pool = Pool::Create(ArrowTemplate(), 0, "ArrowPool");
    SceneObject* first = pool->Get();
    SceneObject* holder = engine.CreateObject("Quiver");
    // Moved below another object and to another place, to separate what Return restores (the
    // parent) from what it leaves alone (the position).
    first->GetTransform().SetParent(&holder->GetTransform());
    first->GetTransform().SetPosition({1, 2, 3});

    pool->Return(first);
    EXPECT_FALSE(first->ActiveSelf());
    EXPECT_EQ(first->GetTransform().Parent(), &pool->GetTransform());
    EXPECT_EQ(first->GetTransform().Position(), glm::vec3(1, 2, 3));  // keeps its place

    SceneObject* second = pool->Get();
    EXPECT_EQ(second, first);
    EXPECT_TRUE(second->ActiveSelf());
    EXPECT_EQ(pool->AllCount(), 1u);
    EXPECT_EQ(second->GetTransform().Position(), glm::vec3(1, 2, 3));
    // Enabled once for each Get. The stay in the pool switched it off in between, or the second
    // Get would not have raised the count.
    EXPECT_EQ(second->GetComponent<Arrow>()->enables, 2);
}

TEST_F(PoolTest, ReturningTwiceIsHarmlessAndResetsOnce) {
    Pool* pool = Pool::Create(ArrowTemplate(), 0, "ArrowPool");
    Pool* other = Pool::Create(ArrowTemplate(), 0, "OtherPool");
    SceneObject* go = pool->Get();
    SceneObject* foreign = other->Get();
    SceneObject* plain = engine.CreateObject("NotPooled");
    int returned = 0;
    // Added next to Arrow's own handler, so the two counters must agree that the event ran once.
    go->GetComponent<PoolableElement>()->OnReturned.Add([&] { ++returned; });

    // Only this first call has an effect. The next five must change nothing: a repeat, a repeat
    // through the hook, a null, an instance of another pool and an object that was never pooled.
    pool->Return(go);
    pool->Return(go);
    go->GetComponent<PoolableElement>()->Return();
    pool->Return(nullptr);
    pool->Return(foreign);
    pool->Return(plain);

    EXPECT_EQ(returned, 1);
    EXPECT_EQ(go->GetComponent<Arrow>()->resets, 1);
    EXPECT_EQ(pool->ActiveCount(), 0u);
    EXPECT_EQ(pool->DisabledCount(), 1u);
    // The foreign instance stays out of its own pool: a pool neither takes it in nor passes it on.
    EXPECT_TRUE(other->IsOut(foreign));
    EXPECT_TRUE(foreign->ActiveSelf());
    EXPECT_TRUE(plain->ActiveSelf());
    EXPECT_EQ(plain->GetTransform().Parent(), nullptr);
}

TEST_F(PoolTest, ReturnAllTakesEveryInstanceBackOnce) {
    Pool* pool = Pool::Create(ArrowTemplate(), 1, "ArrowPool");
    Frame();
    SceneObject* elsewhere = engine.CreateObject("Enemy");
    std::vector<SceneObject*> out;
    // The first Get takes the single pre-warmed instance and the other three make new ones, so the
    // pool ends with 4.
    for (int i = 0; i < 4; ++i) {
        out.push_back(pool->Get());
        // None of them is below the pool now, so ReturnAll has to work from the pool's own record
        // and not from its children.
        out.back()->GetTransform().SetParent(&elsewhere->GetTransform());
    }
    // Its reset count must still be 1 at the end, which shows that ReturnAll passes over free
    // instances.
    pool->Return(out[1]);  // already free before ReturnAll

    pool->ReturnAll();
    EXPECT_EQ(pool->ActiveCount(), 0u);
    EXPECT_EQ(pool->DisabledCount(), 4u);
    for (SceneObject* go : out) {
        EXPECT_FALSE(go->ActiveSelf()) << go->Name();
        EXPECT_EQ(go->GetTransform().Parent(), &pool->GetTransform()) << go->Name();
        EXPECT_EQ(go->GetComponent<Arrow>()->resets, 1) << go->Name();
    }
    EXPECT_EQ(elsewhere->GetTransform().ChildCount(), 0u);
}

TEST_F(PoolTest, ReturnAllSurvivesHandlersThatGetAgain) {
    // A reset handler that takes a new instance while ReturnAll walks the out instances.
    Pool* pool = Pool::Create(ArrowTemplate(), 0, "ArrowPool");
    std::vector<SceneObject*> out{pool->Get(), pool->Get(), pool->Get()};
    SceneObject* taken = nullptr;
    // Runs in the middle of ReturnAll and changes the very set that is being walked, so the walk
    // must not depend on that set staying the same.
    out[0]->GetComponent<PoolableElement>()->OnReturned.Add([&] {
        // Takes one instance only, however often this handler runs.
        if (!taken) taken = pool->Get();
    });
    pool->ReturnAll();
    ASSERT_NE(taken, nullptr);
    // An instance taken during ReturnAll belongs to its new user and is not swept up by the same
    // call.
    EXPECT_TRUE(pool->IsOut(taken));
    EXPECT_EQ(pool->AllCount(), 3u);  // the handler reused a free one
    EXPECT_EQ(pool->ActiveCount() + pool->DisabledCount(), pool->AllCount());
}

TEST_F(PoolTest, GetOfAMissingComponentYieldsNullButTheInstanceIsOut) {
    Pool* pool = Pool::Create(ArrowTemplate(), 0, "ArrowPool");
    int calls = 0;
    // The callback still runs and gets the null, so callbacks of typed Gets have to check their
    // argument.
    Unused* none = pool->Get<Unused>([&](Unused* u) {
        ++calls;
        EXPECT_EQ(u, nullptr);
    });
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(calls, 1);
    // The instance is out although the caller got null, so it has to be brought back through
    // ActiveItems or ReturnAll.
    EXPECT_EQ(pool->ActiveCount(), 1u);
    EXPECT_TRUE(pool->ActiveItems()[0]->ActiveSelf());
}

TEST_F(PoolTest, OnBeforeEnableSeesTheActiveResultAndPlacesIt) {
    Pool* pool = Pool::Create(ArrowTemplate(), 0, "ArrowPool");
    // The callback runs after the instance is switched on: enables is already 1. OnEnable
    // therefore sees the old position, not the one set here.
    Arrow* arrow = pool->Get<Arrow>([](Arrow* a) {
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->GetSceneObject().ActiveSelf());
        EXPECT_EQ(a->enables, 1);
        a->GetTransform().SetPosition({0, 1, 2});
    });
    // Needed again out here, since an ASSERT inside the lambda leaves only the lambda.
    ASSERT_NE(arrow, nullptr);
    EXPECT_EQ(arrow->GetTransform().Position(), glm::vec3(0, 1, 2));

    SceneObject* go = pool->Get([](SceneObject* o) { o->SetTag("Shot"); });
    EXPECT_EQ(go->Tag(), "Shot");
    // An empty callback is skipped.
    EXPECT_NE(pool->Get<Arrow>(std::function<void(Arrow*)>{}), nullptr);
    EXPECT_NE(pool->Get(nullptr), nullptr);
    // Four Gets without a Return, so nothing could be reused.
    EXPECT_EQ(pool->AllCount(), 4u);
}

TEST_F(PoolTest, HooksReturnTheirInstance) {
    Pool* arrows = Pool::Create(ArrowTemplate(), 0, "Arrows");
    SceneObject* arrow = arrows->Get();
    arrow->GetComponent<PoolableElement>()->Return();
    EXPECT_TRUE(arrows->IsFree(arrow));

    Pool* sparks = Pool::Create(ArrowTemplate(), 0, "Sparks", nullptr, PoolType::Particle);
    SceneObject* spark = sparks->Get();
    // Calls the stop handler directly, since this template has no particle system that could stop
    // by itself.
    spark->GetComponent<ParticlePoolableElement>()->OnParticleSystemStopped();
    EXPECT_TRUE(sparks->IsFree(spark));
    EXPECT_FALSE(spark->ActiveSelf());
}

TEST_F(PoolTest, InvariantsHoldOverARandomSequence) {
    Pool* pool = Pool::Create(ArrowTemplate(), 3, "ArrowPool");
    // A fixed seed gives the same sequence in each run, so a failing step can be repeated.
    engine::RandomGenerator rng(2024);
    std::set<SceneObject*> out;   // the model: what should be out
    std::set<SceneObject*> seen;  // every instance ever handed out or made
    // How many resets each instance should have had by now, raised once for each real return.
    std::map<SceneObject*, int> returns;
    // Compares the pool with the model after each step. An ASSERT here leaves only the lambda, so
    // the loop below looks at HasFatalFailure itself.
    auto check = [&](int step) {
        ASSERT_EQ(pool->ActiveCount(), out.size()) << "step " << step;
        ASSERT_EQ(pool->ActiveCount() + pool->DisabledCount(), pool->AllCount()) << step;
        size_t outElsewhere = 0;
        for (SceneObject* go : out)
            if (go->GetTransform().Parent() != &pool->GetTransform()) ++outElsewhere;
        // Instances are either children of the pool or out below another parent. With 2 of 5 moved
        // away, the pool must have 3 children.
        ASSERT_EQ(pool->AllCount(), pool->GetTransform().ChildCount() + outElsewhere) << step;
        std::set<std::string> names;
        for (engine::Transform* child : pool->GetTransform().Children()) {
            SceneObject* go = &child->GetSceneObject();
            const bool isOut = out.count(go) > 0;
            ASSERT_EQ(pool->IsOut(go), isOut) << go->Name() << " step " << step;
            ASSERT_EQ(pool->IsFree(go), !isOut) << go->Name() << " step " << step;
            ASSERT_EQ(go->ActiveSelf(), isOut) << go->Name() << " step " << step;
            names.insert(go->Name());
        }
        for (SceneObject* go : out) {
            ASSERT_TRUE(go->ActiveSelf());
            ASSERT_TRUE(pool->IsOut(go));
        }
        for (auto& [go, n] : returns) ASSERT_EQ(go->GetComponent<Arrow>()->resets, n) << step;
        // Equal names would fall together in the set and make it smaller than the number of
        // children.
        ASSERT_EQ(names.size(), pool->GetTransform().ChildCount()) << "names must be unique";
    };
    SceneObject* away = engine.CreateObject("Away");
    for (int step = 0; step < 600; ++step) {
        // Five operations have run before the pool starts, so the pre-warm has to add its 3
        // instances to whatever is already there.
        if (step == 5) Frame();  // pre-warm lands in the middle of the sequence
        // The upper bound is exclusive, giving 0 to 9: half of the draws get, three in ten return,
        // one tries a free instance and one may return all.
        const int op = rng.Range(0, 10);
        if (op < 5) {
            SceneObject* go = pool->Get();
            ASSERT_FALSE(out.count(go)) << "handed out twice";
            out.insert(go);
            seen.insert(go);
            // About half of the instances are moved away, so returns are tested from both places.
            if (rng.Range(0, 2)) go->GetTransform().SetParent(&away->GetTransform());
        } else if (op < 8 && !out.empty()) {
            auto it = out.begin();
            std::advance(it, rng.Range(0, static_cast<int>(out.size())));
            SceneObject* go = *it;
            // The pointer was copied out first, since erasing makes the iterator invalid.
            out.erase(it);
            ++returns[go];
            pool->Return(go);
        } else if (op == 8 && !seen.empty()) {
            // Return of whatever: a free one must change nothing.
            auto it = seen.begin();
            std::advance(it, rng.Range(0, static_cast<int>(seen.size())));
            // An instance that is out is skipped, because its return would be a real one that the
            // model has not recorded.
            if (!out.count(*it)) pool->Return(*it);
        } else if (op == 9 && rng.Range(0, 8) == 0) {
            // ReturnAll resets each instance that is out once, so the expected counts are raised
            // before the model is emptied.
            for (SceneObject* go : out) ++returns[go];
            out.clear();
            pool->ReturnAll();
        }
        check(step);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(pool->AllCount(), 3u);
}

TEST_F(PoolTest, AnInstanceDestroyedElsewhereIsForgotten) {
    Pool* pool = Pool::Create(ArrowTemplate(), 0, "ArrowPool");
    SceneObject* lost = pool->Get();
    SceneObject* kept = pool->Get();
    SceneObject* level = engine.CreateObject("Level");
    // Destroying Level now takes this instance with it, without the pool being told.
    lost->GetTransform().SetParent(&level->GetTransform());
    engine.Destroy(level);
    Frame();

    engine::LogCapture log;
    // The pool notices the loss here: it logs it, drops the entry and still returns the other
    // instance.
    pool->ReturnAll();
    EXPECT_TRUE(log.Contains("destroyed by other code"));
    EXPECT_EQ(pool->AllCount(), 1u);
    EXPECT_TRUE(pool->IsFree(kept));
    SceneObject* next = pool->Get();
    EXPECT_EQ(next, kept);
    SceneObject* fresh = pool->Get();
    // Numbers 0 and 1 went to lost and kept, so the new one gets 2 although only one other
    // instance is left.
    EXPECT_EQ(fresh->Name(), "Pooled_Arrow_2");  // numbers are not reused
}

TEST_F(PoolTest, AHookOutlivingItsPoolDoesNothing) {
    Pool* pool = Pool::Create(ArrowTemplate(), 0, "ArrowPool");
    SceneObject* go = pool->Get();
    // Detached from the pool, or it would be destroyed together with it.
    go->GetTransform().SetParent(nullptr);
    engine.Destroy(&pool->GetSceneObject());
    Frame();
    PoolableElement* hook = go->GetComponent<PoolableElement>();
    // The hook reports null instead of keeping a pointer to the destroyed pool, and Return then
    // leaves the instance active.
    EXPECT_EQ(hook->GetPool(), nullptr);
    hook->Return();
    EXPECT_TRUE(go->ActiveSelf());
}

TEST_F(PoolTest, APoolWithoutATemplateSaysSo) {
    SceneObject* object = engine.CreateObject("Unset");
    Pool* pool = object->AddComponent<Pool>();
    engine::LogCapture log;
    EXPECT_EQ(pool->Get(), nullptr);
    EXPECT_TRUE(log.Contains("Pool \"Unset\": no template set"));
    // A Get that failed does no lasting harm: a template set before the first start is still
    // pre-warmed in full.
    pool->Setup(ArrowTemplate(), 2);
    Frame();
    EXPECT_EQ(pool->AllCount(), 2u);
}

// A pooled figure's animator finds its bones when the pool makes the instance (so that its
// first frame out in play does not), and the bones it found are that instance's own.
TEST_F(PoolTest, PooledAnimatorsFindTheirBonesWhenTheInstanceIsMade) {
    using namespace engine::testing;
    auto controller = std::make_shared<engine::AnimatorControllerAsset>();
    engine::AnimatorLayer layer;
    layer.states = {ClipState("Hold", HoldClip("hold", 1.0f))};
    controller->layers.push_back(std::move(layer));
    controller->Validate();
    // The lambda holds the controller by value, so the shared asset lives as long as the template
    // and serves each instance.
    engine::Template figure{"Figure", [controller](SceneObject& root) {
                                // The bone is made before the animator, so it is already there
                                // when the animator looks for it.
                                root.GetEngine().CreateObject("Bone", &root.GetTransform());
                                root.AddComponent<engine::Animator>(controller);
                            }};
    Pool* pool = Pool::Create(figure, 2, "Figures");
    Frame();  // the pre-warm
    ASSERT_EQ(pool->DisabledCount(), 2u);
    for (SceneObject* o : pool->DisabledItems())
        EXPECT_TRUE(o->GetComponent<engine::Animator>()->BonesBound()) << o->Name();
    SceneObject* out = pool->Get();
    SceneObject* grown = pool->Get();
    SceneObject* made = pool->Get();  // none free: made now, bound as well
    ASSERT_TRUE(out && grown && made);
    EXPECT_TRUE(made->GetComponent<engine::Animator>()->BonesBound());
    // Returned before the frame runs, so it is the one instance that is free while the other two
    // are posed.
    pool->Return(grown);
    Frame();
    // Reads the bone below the given instance, so a pose written to another instance's bone would
    // show as 0 where 1 is expected.
    auto boneX = [](SceneObject* o) { return o->GetTransform().Find("Bone")->LocalPosition().x; };
    EXPECT_NEAR(boneX(out), 1.0f, 1e-5f);
    EXPECT_NEAR(boneX(made), 1.0f, 1e-5f);
    EXPECT_EQ(boneX(grown), 0.0f) << "a free instance is not posed";
}

}  // namespace
}  // namespace fletch
