#include "core/settings/initializer.h"

#include "core/prefs/prefs_container.h"
#include "core/settings/scene_manager.h"
#include "core/settings/service_initializer.h"
#include "core/settings/settings.h"
#include "core/settings/taptic_manager.h"
#include "core/update/mono_updator.h"
#include "engine/core/engine.h"
#include "engine/platform/haptics.h"
#include "engine/prefs/prefs.h"
#include "tests/engine/assets/temp_dir.h"

#include <gtest/gtest.h>

namespace fletch {
namespace {

// Reports loaded once `ready` is set; counts how often it was asked.
class TestInitializer : public ServiceInitializer {
public:
    bool ready = false;
    int started = 0;
    int asked = 0;
    void StartLoad() override { ++started; }
    bool IsLoaded() override {
        ++asked;
        return ready;
    }
};

class BootstrapTest : public ::testing::Test {
protected:
    void SetUp() override {
        Initializer::ResetForTests();
        engine::Prefs::OpenInMemory();
        Settings::SetDataDir(_dir.Path());
        _dir.Write("Core/OtherSettings.json",
                   R"({"class": "OtherSettings", "TargetFrameRate": 30, "IsCoreDebugLog": false})");
        _dir.Write("Core/SceneSettingsManager.json",
                   R"({"class": "SceneSettingsManager", "LoadSceneAfterInitialize": "Game"})");
        e.RegisterTemplate({"InitA", [](engine::SceneObject& o) {
                                o.AddComponent<TestInitializer>();
                            }});
        e.RegisterTemplate({"InitB", [](engine::SceneObject& o) {
                                o.AddComponent<TestInitializer>();
                            }});
        e.RegisterScene({"Init", {[](engine::Engine& en) {
                             en.CreateObject("Initializer")->AddComponent<Initializer>();
                         }}});
        e.RegisterScene({"Game", {[](engine::Engine& en) { en.CreateObject("GameManager"); }}});
    }
    void TearDown() override {
        Settings::Reset();
        engine::Prefs::Close();
        Initializer::ResetForTests();
    }
    void WriteInit(const std::string& initializers) {
        _dir.Write("Core/InitializeSettingsManager.json",
                   R"({"class": "InitializeSettingsManager", "MonoUpdator": true,
                       "ServiceInitializers": )" + initializers + "}");
    }
    TestInitializer* FindInit(const char* name) {
        engine::SceneObject* o = e.Find(name);
        return o ? o->GetComponent<TestInitializer>() : nullptr;
    }
    // Frames until the Game scene is active (at most 20).
    int FramesToGame() {
        for (int i = 1; i <= 20; ++i) {
            e.Step(1.0f / 60);
            if (e.ActiveSceneName() == "Game") return i;
        }
        return -1;
    }

    engine::testing::TempDir _dir;
    engine::Engine e;
};

TEST_F(BootstrapTest, CreatesServicesAppliesSettingsAndLoadsGameWithoutInitialisers) {
    WriteInit("[]");
    e.LoadScene("Init");
    e.Step(1.0f / 60);  // Init built at the end of this frame; start-up runs at once
    EXPECT_TRUE(Initializer::IsInitialized());
    EXPECT_NE(SceneManager::Instance(), nullptr);
    EXPECT_NE(MonoUpdator::Instance(), nullptr);
    EXPECT_NE(TapticManager::Instance(), nullptr);
    EXPECT_EQ(e.TargetFrameRate(), 30);
    ASSERT_TRUE(SceneManager::Instance()->IsLoading());  // asked in the start-up frame
    // The async load of one step finishes at the end of the next frame.
    EXPECT_EQ(FramesToGame(), 1);
    EXPECT_NE(e.Find("GameManager"), nullptr);
    EXPECT_NE(e.Find("SceneManager"), nullptr);  // services survive the scene change
    EXPECT_EQ(e.Find("Initializer"), nullptr);
}

TEST_F(BootstrapTest, WaitsForEveryInitialiserAndSkipsMissingEntries) {
    WriteInit(R"(["InitA", "", "InitB"])");
    e.LoadScene("Init");
    e.Step(1.0f / 60);
    TestInitializer* a = FindInit("InitA");
    TestInitializer* b = FindInit("InitB");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->started, 1);
    EXPECT_EQ(b->started, 1);
    // The second becomes loaded first: it leaves the list, the first is still asked.
    b->ready = true;
    e.Run(3, 1.0f / 60);
    EXPECT_EQ(e.ActiveSceneName(), "Init");
    const int bAsked = b->asked;
    const int aAsked = a->asked;
    e.Step(1.0f / 60);
    EXPECT_EQ(b->asked, bAsked);
    EXPECT_EQ(a->asked, aAsked + 1);
    a->ready = true;
    EXPECT_GT(FramesToGame(), 0);
}

TEST_F(BootstrapTest, SecondInitSceneCreatesNoSecondSetOfServices) {
    WriteInit("[]");
    e.LoadScene("Init");
    FramesToGame();
    SceneManager* first = SceneManager::Instance();
    size_t objects = e.ObjectCount();
    e.LoadScene("Init");
    e.Run(2, 1.0f / 60);
    EXPECT_EQ(SceneManager::Instance(), first);
    EXPECT_EQ(e.ActiveSceneName(), "Init");  // nothing loads Game again
    EXPECT_EQ(e.ObjectCount(), objects - 1 + 1);  // GameManager gone, Initializer made
}

TEST_F(BootstrapTest, SceneManagerReportsFailureCancelAndProgress) {
    WriteInit("[]");
    e.LoadScene("Init");
    FramesToGame();
    SceneManager* sm = SceneManager::Instance();
    e.Step(1.0f / 60);  // the load routine sees the finished load and reports it
    ASSERT_FALSE(sm->IsLoading());
    std::vector<std::pair<LoadSceneResult, ScenesName>> ended;
    std::vector<float> progress;
    sm->OnSceneLoadingEnded.Add([&](LoadSceneResult r, ScenesName n) { ended.push_back({r, n}); });
    sm->OnSceneLoadingProcess.Add([&](float p) { progress.push_back(p); });

    sm->ChangeScene(ScenesName::Init, true);
    EXPECT_EQ(progress, std::vector<float>{0.0f});  // checked in the frame of the request
    sm->ChangeScene(ScenesName::Game, true);  // cancels the first, named with the new scene
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].first, LoadSceneResult::Canceled);
    EXPECT_EQ(ended[0].second, ScenesName::Game);
    e.Run(2, 1.0f / 60);
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[1].first, LoadSceneResult::Success);
    // A finished load is not reported as canceled by the next change.
    sm->ChangeScene(ScenesName::Game, false);
    ASSERT_EQ(ended.size(), 3u);
    EXPECT_EQ(ended[2].first, LoadSceneResult::Success);
}

TEST_F(BootstrapTest, TapticFollowsTheHapticsSwitchAndClampsTheType) {
    WriteInit("[]");
    e.LoadScene("Init");
    e.Step(1.0f / 60);
    TapticManager* t = TapticManager::Instance();
    ASSERT_NE(t, nullptr);
    engine::Haptics::ResetCounters();
    t->CallTaptic(TapticType::LightImpact);
    EXPECT_EQ(engine::Haptics::LastPattern(), 4);
    t->CallTaptic(static_cast<TapticType>(12));
    EXPECT_EQ(engine::Haptics::LastPattern(), 9);
    PrefsContainer::IsUseHaptic = false;
    t->CallTaptic(TapticType::HeavyImpact);
    EXPECT_EQ(engine::Haptics::PlayCount(), 2);
}

}  // namespace
}  // namespace fletch
