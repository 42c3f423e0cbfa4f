// The lucky wheel: the landing is chosen before the turn, a best segment comes up only by its
// chance, the turn runs on physics steps along the curve and stops on the segment it pays,
// extra segments add whole turns, and a faulty settings file is refused by file and field.

#include "game/progression/lucky_wheel.h"

#include "engine/assets/data_error.h"
#include "engine/assets/json_reader.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace fletch {
namespace {

constexpr float kStep = 0.02f;  // the engine's physics step

class LuckyWheelTest : public ::testing::Test {
protected:
    LuckyWheelTest() {
        engine::Random::InitState(7);
        engine::SceneObject* o = e.CreateObject("Wheel");
        wheel = o->AddComponent<LuckyWheel>();
        wheel->_rigidbody = &o->GetTransform();
        wheel->_rotateAnimationCurve =
            engine::EaseCurve({{0, 0}, {0.3f, 0.6f}, {0.7f, 0.95f}, {1, 1}});
        e.Step(kStep);
    }

    // Spins once and steps physics until the turn is over; the landing reported.
    int SpinToTheEnd() {
        int landed = -1;
        int calls = 0;
        EXPECT_TRUE(wheel->Spin([&](int i) {
            landed = i;
            ++calls;
        }));
        const int steps = static_cast<int>(std::ceil(wheel->_rotateDuration / kStep)) + 2;
        for (int i = 0; i < steps && wheel->IsSpinning(); ++i) e.Step(kStep);
        EXPECT_FALSE(wheel->IsSpinning());
        EXPECT_EQ(calls, 1);
        return landed;
    }

    // Degrees the wheel's transform stands turned clockwise, in [0, 360).
    float ShownAngle() const {
        const glm::quat q = wheel->GetTransform().LocalRotation();
        float a = -glm::degrees(2.0f * std::atan2(q.z, q.w));
        a = std::fmod(a, 360.0f);
        return a < 0.0f ? a + 360.0f : a;
    }

    engine::Engine e;
    LuckyWheel* wheel = nullptr;
};

TEST_F(LuckyWheelTest, TheBestSegmentsComeUpByTheirChanceOnlyAndTheLandingIsUnderThePointer) {
    wheel->_rotateDuration = 0.1f;  // five physics steps: many spins, the same choice
    wheel->SetBestRewardIndexes({3, 8});
    constexpr int kSpins = 4000;
    std::map<int, int> landings;
    for (int i = 0; i < kSpins; ++i) {
        wheel->RandomizeStartRotation();
        const int landed = SpinToTheEnd();
        ASSERT_EQ(landed, wheel->StopedSegmentIndex());
        ASSERT_EQ(landed, wheel->SegmentUnderPointer());
        // What the player sees: the wheel stands on the landing segment's angle.
        const float expected = std::fmod(landed * wheel->SegmentAngle(), 360.0f);
        const float off = std::abs(ShownAngle() - expected);
        ASSERT_LT(std::min(off, 360.0f - off), 0.05f) << "spin " << i;
        ++landings[landed];
    }
    const int best = landings[3] + landings[8];
    // 5 % of 4000 is 200, one standard deviation 13.8: within four of them.
    EXPECT_NEAR(best, 200, 55);
    EXPECT_NEAR(landings[3], landings[8], 60);
    // The ten others share the rest evenly (380 each, deviation about 18.6).
    for (int s = 0; s < 12; ++s) {
        if (s == 3 || s == 8) continue;
        EXPECT_NEAR(landings[s], 380, 75) << "segment " << s;
    }
}

TEST_F(LuckyWheelTest, TheChanceAloneDecidesAnyBestLanding) {
    struct Case {
        float chance;
        int bestExpected;  // of 300 spins
    };
    const Case cases[] = {{0.0f, 0}, {1.0f, 300}};
    wheel->_rotateDuration = 0.04f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chance);
        wheel->_chanceBestReward = c.chance;
        wheel->SetBestRewardIndexes({0, 5});
        int best = 0;
        for (int i = 0; i < 300; ++i) {
            wheel->RandomizeStartRotation();
            const int landed = SpinToTheEnd();
            best += landed == 0 || landed == 5;
        }
        EXPECT_EQ(best, c.bestExpected);
    }
}

TEST_F(LuckyWheelTest, ExtraSegmentsAddWholeTurnsBeforeTheLanding) {
    struct Case {
        int additional;
        float minTurns;  // full turns the wheel makes at least
    };
    const Case cases[] = {{0, 0.0f}, {24, 2.0f}, {36, 3.0f}};
    wheel->_rotateDuration = 0.2f;
    wheel->_chanceBestReward = 0.3f;  // best landings too, which turn up to a segment count more
    wheel->SetBestRewardIndexes({2, 9});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.additional);
        wheel->_additionalSpeenSegments = c.additional;
        for (int i = 0; i < 200; ++i) {
            wheel->RandomizeStartRotation();
            const float from = wheel->Rotation();
            const int landed = SpinToTheEnd();
            const float turns = (wheel->Rotation() - from) / 360.0f;
            ASSERT_GE(turns, c.minTurns);
            // Past the extra turns at most two more (a best landing behind the start).
            ASSERT_LE(turns, c.minTurns + 2.0f);
            ASSERT_EQ(landed, wheel->SegmentUnderPointer());
        }
    }
}

TEST_F(LuckyWheelTest, TheTurnFollowsTheCurveOnPhysicsStepsForItsDuration) {
    wheel->_rotateDuration = 1.0f;
    wheel->_additionalSpeenSegments = 24;
    wheel->SetBestRewardIndexes({});
    wheel->RandomizeStartRotation();
    const float from = wheel->Rotation();
    int calls = 0;
    ASSERT_TRUE(wheel->Spin([&](int) { ++calls; }));
    EXPECT_FALSE(wheel->Spin([&](int) { ++calls; }));  // one turn at a time
    const float total = wheel->SpeenValue();
    // Some way through the time the wheel stands where the curve says (0.3 -> 0.6 of the
    // turn), give or take a physics step.
    for (int i = 0; i < 15; ++i) e.Step(kStep);
    EXPECT_NEAR(wheel->Rotation() - from, total * wheel->_rotateAnimationCurve.Evaluate(0.3f),
                total * 0.05f);
    for (int i = 0; i < 30; ++i) e.Step(kStep);
    EXPECT_TRUE(wheel->IsSpinning()) << "0.9 s of the 1 s turn";
    EXPECT_EQ(calls, 0);
    for (int i = 0; i < 8; ++i) e.Step(kStep);
    EXPECT_FALSE(wheel->IsSpinning());
    EXPECT_EQ(calls, 1);
    EXPECT_FLOAT_EQ(wheel->Rotation() - from, total);
    // Frames without physics steps do not turn the wheel: game time stopped, nothing moves.
    wheel->Spin([](int) {});
    const float before = wheel->Rotation();
    engine::Time::SetTimeScale(0.0f);
    for (int i = 0; i < 10; ++i) e.Step(kStep);
    engine::Time::SetTimeScale(1.0f);
    EXPECT_EQ(wheel->Rotation(), before);
}

TEST_F(LuckyWheelTest, AWheelOfBestSegmentsOnlyOrWithoutOnesStillLands) {
    struct Case {
        std::vector<int> best;
        float chance;
        bool landsOnBest;
    };
    const Case cases[] = {
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0.0f, true},  // no ordinary draw could end
        {{}, 1.0f, false},                                     // nothing best to land on
        {{4, 40, -1}, 1.0f, true},  // indexes off the wheel are not segments
    };
    wheel->_rotateDuration = 0.04f;
    for (const Case& c : cases) {
        wheel->_chanceBestReward = c.chance;
        wheel->SetBestRewardIndexes(c.best);
        for (int i = 0; i < 50; ++i) {
            wheel->RandomizeStartRotation();
            const int landed = SpinToTheEnd();
            ASSERT_GE(landed, 0);
            ASSERT_LT(landed, 12);
            const bool onBest = std::find(c.best.begin(), c.best.end(), landed) != c.best.end();
            ASSERT_EQ(onBest, c.landsOnBest) << landed;
        }
    }
}

TEST_F(LuckyWheelTest, AnotherSpinStartsFromWhereTheLastStopped) {
    wheel->_rotateDuration = 5.0f;
    wheel->_additionalSpeenSegments = 12;
    wheel->RandomizeStartRotation();
    SpinToTheEnd();
    const int stoppedAt = wheel->SegmentUnderPointer();
    const float shown = ShownAngle();
    ASSERT_TRUE(wheel->Spin([](int) {}));
    e.Step(kStep);
    EXPECT_EQ(wheel->StartSpeenIndex(), stoppedAt);
    // One step in, the wheel has moved on from its stop, not jumped back to an older start.
    float moved = ShownAngle() - shown;
    if (moved < 0) moved += 360.0f;
    EXPECT_LT(moved, 180.0f);
    EXPECT_GT(moved, 0.0f);
}

// Settings ----------------------------------------------------------------------------------

nlohmann::json ShippedSettings() {
    std::ifstream in(std::filesystem::path(FLETCH_SOURCE_DIR) / "data" / "Core" /
                     "LuckyWheelSettings.json");
    return nlohmann::json::parse(in);
}

LuckyWheelSettings Load(const nlohmann::json& j) {
    engine::JsonFile file = engine::JsonFile::Parse(j.dump(), "Core/LuckyWheelSettings.json");
    LuckyWheelSettings s;
    s.Load(file.Root());
    return s;
}

TEST(LuckyWheelSettings, TheShippedFileIsTheWheelOfTheGame) {
    const LuckyWheelSettings s = Load(ShippedSettings());
    EXPECT_EQ(s.Segments, 12);
    EXPECT_FLOAT_EQ(s.ChanceBestReward, 0.05f);
    EXPECT_FLOAT_EQ(s.RotateDuration, 5.0f);
    EXPECT_EQ(s.AdditionalSpeenSegments % s.Segments, 0) << "whole extra turns";
    EXPECT_EQ(s.BestRewardsCount, 2);
    EXPECT_FALSE(s.Rewards.empty());
    const engine::EaseCurve curve(s.RotateAnimationCurve);
    EXPECT_FLOAT_EQ(curve.Evaluate(0.0f), 0.0f);
    EXPECT_FLOAT_EQ(curve.Evaluate(1.0f), 1.0f);
    // The turn never runs backwards.
    for (float t = 0.01f; t <= 1.0f; t += 0.01f)
        EXPECT_GE(curve.Evaluate(t), curve.Evaluate(t - 0.01f) - 1e-4f) << t;
}

TEST(LuckyWheelSettings, AFaultIsNamedByFileAndField) {
    struct Case {
        const char* pointer;
        nlohmann::json value;
        const char* field;  // in the message
    };
    const Case cases[] = {
        {"/Segments", 1, "Segments"},
        {"/Segments", 25, "Segments"},
        {"/AdditionalSpeenSegments", -12, "AdditionalSpeenSegments"},
        {"/RotateDuration", 0, "RotateDuration"},
        {"/ChanceBestReward", 1.5, "ChanceBestReward"},
        {"/BestRewardsCount", 12, "BestRewardsCount"},
        {"/RotateAnimationCurve/6/Value", 0.9, "RotateAnimationCurve[6]"},
        {"/RotateAnimationCurve/0/Value", 0.2, "RotateAnimationCurve[0]"},
        {"/RotateAnimationCurve/2/Time", 0.1, "RotateAnimationCurve[2].Time"},
        {"/RotateAnimationCurve", nlohmann::json::array({{{"Time", 0}, {"Value", 0}}}),
         "RotateAnimationCurve"},
        {"/Rewards", nlohmann::json::array(), "Rewards"},
        {"/Rewards/1/Xp", 0, "Rewards[1].Xp"},
        {"/Rewards/0/SpriteXp", "Coin", "Rewards[0].SpriteXp"},
        {"/Rewards/0/ChestRewardType", "RandomSkin", "Rewards[0].ChestRewardType"},
        {"/AlternativeBestReward/Xp", "lots", "AlternativeBestReward.Xp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        nlohmann::json j = ShippedSettings();
        j[nlohmann::json::json_pointer(c.pointer)] = c.value;
        try {
            Load(j);
            ADD_FAILURE() << "accepted";
        } catch (const engine::DataError& err) {
            const std::string what = err.what();
            EXPECT_NE(what.find("LuckyWheelSettings.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.field), std::string::npos) << what;
        }
    }
}

}  // namespace
}  // namespace fletch
