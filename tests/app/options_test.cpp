/*
 * Passes argument lists to ParseOptions and checks either the options it fills or the line it
 * refuses them with. An accepted list gives a result that tests true; a refused one gives an empty
 * result and puts the reason in the caller's string. Much of the checking is about flags that
 * change the default of another field, such as the frame count or the step, and about a typed
 * value winning over such a default. Every call starts again from the defaults, so nothing set by
 * one parse shows in the next.
 */
#include "app/options.h"

#include <gtest/gtest.h>

namespace fletch {
namespace {

TEST(OptionsTest, ParsesCommandsAndFlags) {
    std::string err;
    auto o = ParseOptions({"--headless", "--frames", "300", "--prefs", "/tmp/p.db", "--seed", "7",
                           "--windowed", "720x1280", "--log-level", "debug"},
                          err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->headless);
    EXPECT_EQ(o->frames, 300);
    EXPECT_EQ(o->prefsPath, "/tmp/p.db");
    EXPECT_EQ(o->seed, 7u);
    EXPECT_EQ(o->windowWidth, 720);
    EXPECT_EQ(o->windowHeight, 1280);
    EXPECT_EQ(o->logLevel, "debug");

    // A command word comes before the flags, and flags after it are still read.
    o = ParseOptions({"prefs", "dump", "--prefs", "x"}, err);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->command, Command::PrefsDump);
    EXPECT_EQ(o->prefsPath, "x");
    o = ParseOptions({"--headless"}, err);
    EXPECT_EQ(o->frames, 600);  // headless default
}

// Headless alone stops after 600 frames. Autoplay replaces that default with -1, because the level
// count ends the run, and only a typed --frames brings a limit back.
TEST(OptionsTest, AutoplayRunsUntilItsLevelsArePlayed) {
    std::string err;
    auto o = ParseOptions({"--headless", "--autoplay", "--levels", "8", "--seed", "3"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->autoplay);
    EXPECT_EQ(o->autoplayLevels, 8);
    EXPECT_EQ(o->frames, -1);  // no frame limit: it stops when the levels are played
    // Without --levels the count stays at the marker -1, a value that cannot be typed: the parser
    // wants a whole number and refuses even 0.
    o = ParseOptions({"--autoplay"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->autoplayLevels, -1);  // the opening list's length
    EXPECT_FALSE(o->headless);
    o = ParseOptions({"--headless", "--autoplay", "--frames", "100"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->frames, 100);  // an explicit limit still holds
}

TEST(OptionsTest, AFixedStepMakesWindowedFramesRepeatable) {
    std::string err;
    auto o = ParseOptions({"--autoplay", "--step", "0.0166", "--frames", "400"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_FLOAT_EQ(o->step, 0.0166f);
    // Zero is the marker for real time, not a step someone can ask for: "--step 0" is refused, as
    // the accepted range is 0.001 to 0.1.
    EXPECT_EQ(ParseOptions({}, err)->step, 0.0f);  // real time between frames by default
}

TEST(OptionsTest, WindowShapeFullscreenAndASimulatedNotch) {
    std::string err;
    auto o = ParseOptions({}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->fitWindow);  // no size given: the window fits the display
    EXPECT_FALSE(o->fullscreen);
    EXPECT_EQ(o->notchTop, 0);
    o = ParseOptions({"--windowed", "1000x600", "--fullscreen", "--notch", "90"}, err);
    ASSERT_TRUE(o) << err;
    // A typed size turns the fitting off, even when --fullscreen is given as well.
    EXPECT_FALSE(o->fitWindow);
    EXPECT_EQ(o->windowWidth, 1000);
    EXPECT_TRUE(o->fullscreen);
    EXPECT_EQ(o->notchTop, 90);
    // A single number sets the top only; the bottom needs the second number after a comma, as in
    // "120,60" below.
    EXPECT_EQ(o->notchBottom, 0);
    o = ParseOptions({"--notch", "120,60"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->notchTop, 120);
    EXPECT_EQ(o->notchBottom, 60);
}

// Recording changes the default step from 0 to 1/60 s without --step being typed, so that the
// recorded frames have equal lengths. Replay lifts the headless limit of 600 frames to -1, since
// the recording decides the length.
TEST(OptionsTest, RecordingStepsAFixedTimeAndReplayRunsToTheEnd) {
    std::string err;
    auto o = ParseOptions({"--autoplay", "--record", "r.jsonl"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->recordPath, "r.jsonl");
    EXPECT_FLOAT_EQ(o->step, 1.0f / 60.0f);
    o = ParseOptions({"--headless", "--replay", "r.jsonl"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->replayPath, "r.jsonl");
    EXPECT_EQ(o->frames, -1);  // as long as the recording
}

TEST(OptionsTest, ConsentAndAdsCanBeSetAhead) {
    std::string err;
    auto o = ParseOptions({"--headless", "--consent", "decline", "--no-ads"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->consent, "decline");
    EXPECT_TRUE(o->noAds);
    o = ParseOptions({"--consent", "accept"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->consent, "accept");
    // The --no-ads of the parse above has not carried over, and accepting consent does not set it
    // either.
    EXPECT_FALSE(o->noAds);
    o = ParseOptions({}, err);
    EXPECT_EQ(o->consent, "");  // asked on the consent page
}

// The one word turns on three options. Its 1000 levels are only a default, so --levels 200 wins,
// and --levels is accepted here although --autoplay was not typed.
TEST(OptionsTest, SoakIsALongHeadlessAutoplay) {
    std::string err;
    auto o = ParseOptions({"soak"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_TRUE(o->soak && o->headless && o->autoplay);
    EXPECT_EQ(o->autoplayLevels, 1000);
    o = ParseOptions({"soak", "--levels", "200"}, err);
    ASSERT_TRUE(o) << err;
    EXPECT_EQ(o->autoplayLevels, 200);
}

TEST(OptionsTest, RefusesBadCommandLinesWithOneLine) {
    // Each case pairs a command line with a fragment of its message, so the wording around the
    // fragment may change freely. Several cases sit just outside a rule: "80," has the comma but
    // no bottom, and "1/60" is a fraction where a decimal number is wanted.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "ten"}, "whole number of frames"},
        {{"--frames", "-3"}, "whole number of frames"},
        {{"--windowed", "540"}, "WIDTHxHEIGHT"},
        {{"--windowed", "10x10"}, "WIDTHxHEIGHT"},
        {{"prefs"}, "\"dump\" or \"reset\""},
        {{"--bogus"}, "unknown argument \"--bogus\""},
        {{"--prefs", ""}, "non-empty"},
        {{"--sandbox", "zoo"}, "unknown sandbox \"zoo\""},
        {{"--autoplay", "--levels", "0"}, "whole number of levels"},
        {{"--autoplay", "--levels"}, "--levels needs a value"},
        {{"--levels", "3"}, "--levels goes with --autoplay"},
        {{"--autoplay", "--sandbox", "ragdolls"}, "not a sandbox"},
        {{"--step", "0"}, "seconds per frame from 0.001 to 0.1"},
        {{"--step", "0.5"}, "seconds per frame from 0.001 to 0.1"},
        {{"--step", "1/60"}, "seconds per frame from 0.001 to 0.1"},
        {{"--notch"}, "--notch needs a value"},
        {{"--notch", "-5"}, "TOP or TOP,BOTTOM"},
        {{"--notch", "80,"}, "TOP or TOP,BOTTOM"},
        {{"--notch", "top"}, "TOP or TOP,BOTTOM"},
        {{"--notch", "5000"}, "TOP or TOP,BOTTOM"},
        // It used to write nothing and exit 0.
        {{"--headless", "--screenshot", "x.png", "--frames", "5"}, "--screenshot needs a window"},
        {{"--replay", "r.jsonl", "--autoplay"}, "cannot go with --autoplay"},
        {{"--replay", "r.jsonl", "--record", "s.jsonl"}, "cannot go with"},
        {{"validate", "--record", "r.jsonl"}, "go with playing the game"},
        {{"--record"}, "--record needs a value"},
        {{"--consent", "maybe"}, "\"accept\" or \"decline\""},
        {{"--consent"}, "--consent needs a value"},
    };
    for (const auto& [args, fragment] : cases) {
        // A fresh string for each case keeps an earlier message from satisfying a later check.
        std::string err;
        // The failure text reads args[0], so a case must hold at least one argument.
        EXPECT_FALSE(ParseOptions(args, err)) << args[0];
        EXPECT_NE(err.find(fragment), std::string::npos) << err;
    }
}

}  // namespace
}  // namespace fletch
