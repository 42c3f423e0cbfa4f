/*
 * Checks how registered scenes replace one another, at once or spread over frames. A scene is a
 * name with a list of build steps, and the objects those steps create serve as markers: finding
 * them by name shows which scene is present. A load is only requested by the call, and Step
 * carries it out, so the tests step the engine before looking at the result.
 */
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

class Counter : public Behaviour {
public:
    // Null means the destruction is not counted.
    int* destroyed = nullptr;

protected:
    void OnDestroy() override {
        if (destroyed) ++*destroyed;
    }
};

class SceneTest : public ::testing::Test {
protected:
    // Registering creates no objects. Game has three steps, which gives the asynchronous load its
    // three frames.
    SceneTest() {
        engine.RegisterScene({"Init", {[](Engine& e) { e.CreateObject("InitThing"); }}});
        engine.RegisterScene({"Game",
                              {[](Engine& e) { e.CreateObject("Level"); },
                               [](Engine& e) { e.CreateObject("Pages"); },
                               [](Engine& e) { e.CreateObject("Player"); }}});
    }
    Engine engine;
};

TEST_F(SceneTest, ImmediateLoadReplacesSceneButKeepsSurvivors) {
    ASSERT_TRUE(engine.LoadScene("Init"));
    engine.Step(0.01f);
    EXPECT_EQ(engine.ActiveSceneName(), "Init");
    SceneObject* service = engine.CreateObject("Service");
    SceneObject* child = engine.CreateObject("ServiceChild", &service->GetTransform());
    engine.DontDestroyOnLoad(child);  // marks the root
    int destroyed = 0;
    // The local counter must outlive the component; the Step below destroys InitThing while it is
    // still in scope.
    engine.Find("InitThing")->AddComponent<Counter>()->destroyed = &destroyed;
    Ref<SceneObject> serviceRef(service);

    ASSERT_TRUE(engine.LoadScene("Game"));
    EXPECT_NE(engine.Find("InitThing"), nullptr);  // not before the end of the frame
    engine.Step(0.01f);
    EXPECT_EQ(engine.Find("InitThing"), nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(serviceRef);
    EXPECT_NE(engine.Find("ServiceChild"), nullptr);
    for (const char* n : {"Level", "Pages", "Player"}) EXPECT_NE(engine.Find(n), nullptr) << n;
}

TEST_F(SceneTest, UnknownSceneIsRefused) {
    LogCapture log;
    EXPECT_FALSE(engine.LoadScene("Nowhere"));
    EXPECT_EQ(engine.LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_EQ(log.Count("no scene named \"Nowhere\""), 2u);
}

TEST_F(SceneTest, AsyncLoadBuildsOneStepPerFrameWithProgress) {
    engine.LoadScene("Init");
    engine.Step(0.01f);
    auto load = engine.LoadSceneAsync("Game");
    ASSERT_NE(load, nullptr);
    EXPECT_FLOAT_EQ(load->progress, 0.0f);
    std::vector<float> progress;
    while (!load->isDone) {
        engine.Step(0.01f);
        progress.push_back(load->progress);
        // Ends the loop if the load never reports that it is done.
        ASSERT_LT(progress.size(), 10u);
    }
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_NEAR(progress[0], 1.0f / 3, 1e-6);
    EXPECT_NEAR(progress[1], 2.0f / 3, 1e-6);
    EXPECT_FLOAT_EQ(progress[2], 1.0f);
    EXPECT_EQ(engine.Find("InitThing"), nullptr);
    EXPECT_NE(engine.Find("Player"), nullptr);
}

TEST_F(SceneTest, LaterLoadCancelsAsyncLoad) {
    auto first = engine.LoadSceneAsync("Game");
    engine.Step(0.01f);
    ASSERT_TRUE(engine.LoadScene("Init"));
    // The cancellation shows at once, before the next frame. A canceled load never becomes done,
    // so waiting on isDone alone would not end.
    EXPECT_TRUE(first->canceled);
    engine.Step(0.01f);
    EXPECT_FALSE(first->isDone);
    EXPECT_EQ(engine.ActiveSceneName(), "Init");
    // Level came from the first step of the canceled load, and it must not remain beside the new
    // scene.
    EXPECT_EQ(engine.Find("Level"), nullptr);
    EXPECT_NE(engine.Find("InitThing"), nullptr);
}

}  // namespace
}  // namespace engine
