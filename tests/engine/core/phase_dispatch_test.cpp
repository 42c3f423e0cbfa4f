// The engine's Update, FixedUpdate and LateUpdate passes: which behaviours are called, in
// which order, when the ones switched on or off are far apart in creation order, when a class
// lacks a call, and after the list has been compacted.
#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

std::vector<std::string> g_log;

// Every per-frame call; logged when `log` is set.
class Full : public Behaviour {
public:
    explicit Full(std::string name) : name(std::move(name)) {}
    std::string name;
    bool log = false;
    bool logFixed = false;
    std::function<void()> onUpdate;

protected:
    void Update() override {
        if (log) g_log.push_back(name + ":U");
        if (onUpdate) onUpdate();
    }
    void FixedUpdate() override {
        if (logFixed) g_log.push_back(name + ":F");
    }
    void LateUpdate() override {
        if (log) g_log.push_back(name + ":L");
    }
};

// Only a late update.
class LateOnly : public Behaviour {
public:
    explicit LateOnly(std::string name) : name(std::move(name)) {}
    std::string name;

protected:
    void LateUpdate() override { g_log.push_back(name + ":L"); }
};

// Only a physics step.
class FixedOnly : public Behaviour {
public:
    explicit FixedOnly(std::string name) : name(std::move(name)) {}
    std::string name;

protected:
    void FixedUpdate() override { g_log.push_back(name + ":F"); }
};

// None of the three (a collider, a body).
class Quiet : public Behaviour {};

class PhaseDispatchTest : public ::testing::Test {
protected:
    void SetUp() override { g_log.clear(); }
    // 130 behaviours, so that the ones watched sit in three different words of 64.
    std::vector<Full*> MakeRow(int count) {
        std::vector<Full*> row;
        for (int i = 0; i < count; ++i) {
            SceneObject* o = engine.CreateObject("r" + std::to_string(i));
            if (i % 3 == 1) o->AddComponent<Quiet>();
            row.push_back(o->AddComponent<Full>("r" + std::to_string(i)));
        }
        return row;
    }
    Engine engine;
};

TEST_F(PhaseDispatchTest, APassSeesWhatEarlierBehavioursSwitchedInIt) {
    std::vector<Full*> r = MakeRow(130);
    for (int i : {2, 5, 10, 63, 64, 65, 100, 127}) r[i]->log = true;
    engine.Step(0.005f);  // all start; no physics step yet
    r[2]->SetEnabled(false);
    r[100]->GetSceneObject().SetActive(false);
    r[127]->SetEnabled(false);
    g_log.clear();
    engine.Step(0.005f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"r5:U", "r10:U", "r63:U", "r64:U", "r65:U", "r5:L",
                                               "r10:L", "r63:L", "r64:L", "r65:L"}));

    // r10 switches on one before it (called from the late pass on) and two after it (called
    // in this very pass), and switches off one before it (already called) and one after it.
    r[10]->onUpdate = [&] {
        r[2]->SetEnabled(true);
        r[127]->SetEnabled(true);
        r[100]->GetSceneObject().SetActive(true);
        r[5]->SetEnabled(false);
        r[65]->SetEnabled(false);
        r[10]->onUpdate = nullptr;
    };
    g_log.clear();
    engine.Step(0.005f);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"r5:U", "r10:U", "r63:U", "r64:U", "r100:U", "r127:U",
                                        "r2:L", "r10:L", "r63:L", "r64:L", "r100:L", "r127:L"}));

    // Switched off and on again by a later one within the same pass: the late pass sees it
    // on. One switched on by an earlier one of its own word of 64 is called in the pass.
    r[63]->onUpdate = [&] { r[63]->SetEnabled(false); };
    r[100]->onUpdate = [&] { r[63]->SetEnabled(true); };
    r[64]->onUpdate = [&] { r[65]->SetEnabled(true); };
    g_log.clear();
    engine.Step(0.005f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"r2:U", "r10:U", "r63:U", "r64:U", "r65:U", "r100:U",
                                               "r127:U", "r2:L", "r10:L", "r63:L", "r64:L", "r65:L",
                                               "r100:L", "r127:L"}));
}

TEST_F(PhaseDispatchTest, AClassLackingACallStillGetsTheOthers) {
    SceneObject* o = engine.CreateObject("o");
    o->AddComponent<Quiet>();
    auto* late = o->AddComponent<LateOnly>("late");
    auto* fixed = o->AddComponent<FixedOnly>("fixed");
    engine.Step(0.02f);  // one physics step
    EXPECT_EQ(g_log, (std::vector<std::string>{"fixed:F", "late:L"}));
    for (int round = 0; round < 3; ++round) {
        late->SetEnabled(false);
        fixed->SetEnabled(false);
        g_log.clear();
        engine.Step(0.02f);
        EXPECT_TRUE(g_log.empty());
        late->SetEnabled(true);
        o->SetActive(false);
        fixed->SetEnabled(true);
        o->SetActive(true);
        g_log.clear();
        engine.Step(0.04f);  // two physics steps
        EXPECT_EQ(g_log, (std::vector<std::string>{"fixed:F", "fixed:F", "late:L"}));
    }
}

TEST_F(PhaseDispatchTest, OrderHoldsAfterDestroysAndNewBehaviours) {
    std::vector<Full*> r = MakeRow(130);
    for (int i : {0, 64, 70, 129}) r[i]->log = r[i]->logFixed = true;
    engine.Step(0.005f);
    for (int i = 1; i < 129; ++i)
        if (i != 64 && i != 70) engine.Destroy(&r[i]->GetSceneObject());
    g_log.clear();
    engine.Step(0.005f);  // the destroyed still run this frame; the list shrinks after it
    EXPECT_EQ(g_log, (std::vector<std::string>{"r0:U", "r64:U", "r70:U", "r129:U", "r0:L", "r64:L",
                                               "r70:L", "r129:L"}));
    // After the compaction: the survivors, then behaviours made now, made in a pass (from the
    // next frame on), all in creation order.
    auto* late = engine.CreateObject("late")->AddComponent<Full>("late");
    late->log = late->logFixed = true;
    Full* spawned = nullptr;
    r[64]->onUpdate = [&] {
        spawned = engine.CreateObject("spawned")->AddComponent<Full>("spawned");
        spawned->log = true;
        r[64]->onUpdate = nullptr;
    };
    r[70]->SetEnabled(false);
    g_log.clear();
    engine.Step(0.02f);
    EXPECT_EQ(g_log,
              (std::vector<std::string>{"r0:U", "r64:U", "r129:U", "late:U", "r0:F", "r64:F",
                                        "r129:F", "late:F", "r0:L", "r64:L", "r129:L", "late:L"}));
    r[70]->SetEnabled(true);
    g_log.clear();
    engine.Step(0.005f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"r0:U", "r64:U", "r70:U", "r129:U", "late:U",
                                               "spawned:U", "r0:L", "r64:L", "r70:L", "r129:L",
                                               "late:L", "spawned:L"}));
}

}  // namespace
}  // namespace engine
