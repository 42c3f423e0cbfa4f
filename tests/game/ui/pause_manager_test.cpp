// Keyed pauses and slow motions of game time.

#include "ui/pause_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fletch {
namespace {

// Drives the pause manager through static calls while a real engine steps frames, then reads the
// resulting time scale. Held keys force the scale to zero, and slow motions are tweens that move
// it gradually. The two meet in the cases where a pause lands on a running tween: the tween must
// wait and then carry on. Keys and scale are reached statically, so they outlive a single case and
// the fixture resets the manager around each test.
constexpr float kDt = 1.0f / 60;

class PauseManagerTest : public ::testing::Test {
protected:
    void SetUp() override { PauseManager::ResetForTests(); }
    void TearDown() override { PauseManager::ResetForTests(); }
    // Adding a half rounds to the nearest frame, so 0.5 s gives 30 steps even if the division
    // lands just under 30.
    void Run(float realSeconds) { e.Run(static_cast<int>(realSeconds / kDt + 0.5f), kDt); }
    float Scale() const { return engine::Time::TimeScale(); }

    engine::Engine e;
};

struct KeyStep {
    bool hold;
    std::string_view key;
};

struct KeyCase {
    const char* name;
    std::vector<KeyStep> steps;
    // Expected scale after the steps, 0 or 1; the paused flag and the movement of game time are
    // checked against it too.
    float timeScale;
};

TEST_F(PauseManagerTest, GameTimeRunsOnlyWhileNoKeyIsHeld) {
    const std::string_view ad = PauseManager::kAdPause;
    const std::string_view ticket = PauseManager::kUseRewardTicket;
    const KeyCase cases[] = {
        {"both held, one let go", {{true, ad}, {true, ticket}, {false, ad}}, 0.0f},
        {"both held, both let go",
         {{true, ad}, {true, ticket}, {false, ticket}, {false, ad}},
         1.0f},
        {"a key never held let go", {{false, ad}}, 1.0f},
        {"held twice, let go once", {{true, ad}, {true, ad}, {false, ad}}, 1.0f},
        {"held, another let go", {{true, ad}, {false, ticket}}, 0.0f},
    };
    // Keys are not counted: holding one twice and releasing it once frees it, while releasing a
    // different key changes nothing.
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        PauseManager::ResetForTests();
        // The first case ends at scale 0, so each case sets its own starting scale.
        engine::Time::SetTimeScale(1.0f);
        for (const KeyStep& s : c.steps) PauseManager::SetPause(s.hold, s.key);
        EXPECT_EQ(Scale(), c.timeScale);
        EXPECT_EQ(PauseManager::IsPaused(), c.timeScale == 0.0f);
        // Game time follows the scale.
        const double before = engine::Time::GameTime();
        e.Step(kDt);
        EXPECT_EQ(engine::Time::GameTime() > before, c.timeScale > 0.0f);
    }
}

TEST_F(PauseManagerTest, ASlowMotionFreezesUnderAPauseAndGoesOnAfterIt) {
    engine::Tween slow = PauseManager::StartSlowMotion(0.2f, 1.0f);
    Run(0.5f);
    const float halfway = Scale();
    // Half the time covers 0.75 of the way under out-quad: 1 - 0.8 * 0.75 = 0.4.
    EXPECT_NEAR(halfway, 0.4f, 0.05f);  // out-quad, the tweens' default ease

    PauseManager::SetPause(true, PauseManager::kAdPause);
    EXPECT_EQ(Scale(), 0.0f);
    Run(2.0f);  // longer than the whole slow motion
    EXPECT_EQ(Scale(), 0.0f);
    EXPECT_TRUE(slow.IsActive());

    PauseManager::SetPause(false, PauseManager::kAdPause);
    e.Step(kDt);
    // Continued from where it stood, not restarted from 1 and not jumped to its end.
    EXPECT_LT(Scale(), halfway);
    EXPECT_GT(Scale(), 0.2f);
    // About half a second of the tween is left, so 0.6 s finishes it.
    Run(0.6f);
    EXPECT_FLOAT_EQ(Scale(), 0.2f);
    EXPECT_FALSE(slow.IsActive());
}

TEST_F(PauseManagerTest, ANewSlowMotionReplacesAStandaloneOne) {
    engine::Tween first = PauseManager::StartSlowMotion(0.1f, 1.0f);
    Run(0.2f);
    engine::Tween second = PauseManager::StartSlowMotion(1.0f, 0.2f);
    EXPECT_FALSE(first.IsActive());
    // Outlasts the 0.2 s replacement but not the first tween's full second, so a surviving first
    // tween could still pull the scale down.
    Run(0.3f);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    EXPECT_FALSE(second.IsActive());
}

TEST_F(PauseManagerTest, SlowMotionsInASequenceAreTheSequencesToRun) {
    engine::LogCapture log;
    engine::Sequence seq = engine::Tweens::Sequence();
    seq.Append(PauseManager::StartSlowMotion(0.3f, 0.2f, seq));
    seq.AppendInterval(0.5f);
    // The second one must leave the first, already in the sequence, alone.
    seq.Append(PauseManager::StartSlowMotion(1.0f, 0.2f, seq));
    // Lands in the interval, which spans 0.2 s to 0.7 s of the sequence.
    Run(0.4f);
    EXPECT_FLOAT_EQ(Scale(), 0.3f);

    // A pause holds the whole sequence, which goes on after the release.
    PauseManager::SetPause(true, PauseManager::kUseRewardTicket);
    Run(2.0f);
    EXPECT_EQ(Scale(), 0.0f);
    EXPECT_TRUE(seq.IsActive());
    PauseManager::SetPause(false, PauseManager::kUseRewardTicket);
    // 0.4 s had played before the pause; 0.6 s more passes the 0.9 s total.
    Run(0.6f);
    EXPECT_FLOAT_EQ(Scale(), 1.0f);
    EXPECT_FALSE(seq.IsActive());
    EXPECT_EQ(log.Count("sequence"), 0u) << (log.Lines().empty() ? "" : log.Lines()[0].text);
}

TEST_F(PauseManagerTest, ResetSlowMotionRestoresTheScaleTheKeysAllow) {
    PauseManager::StartSlowMotion(0.1f, 1.0f);
    Run(0.3f);
    PauseManager::ResetSlowMotion();
    EXPECT_EQ(Scale(), 1.0f);
    Run(0.3f);
    EXPECT_EQ(Scale(), 1.0f);  // the slow motion is gone

    PauseManager::SetPause(true, PauseManager::kAdPause);
    PauseManager::StartSlowMotion(0.1f, 1.0f);
    PauseManager::ResetSlowMotion();
    // Resetting drops the slow motion but not the held key, so the scale stays 0 rather than 1.
    EXPECT_EQ(Scale(), 0.0f);
}

TEST_F(PauseManagerTest, ANewEngineStartsWithNothingHeld) {
    PauseManager::SetPause(true, PauseManager::kAdPause);
    ASSERT_TRUE(PauseManager::IsPaused());
    engine::Engine next;
    EXPECT_FALSE(PauseManager::IsHeld(PauseManager::kAdPause));
    // Releasing a key that was never held still must leave the scale at 1, which a leftover ad key
    // would prevent.
    PauseManager::SetPause(false, PauseManager::kUseRewardTicket);
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
}

}  // namespace
}  // namespace fletch
