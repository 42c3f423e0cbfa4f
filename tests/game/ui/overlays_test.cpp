// The gameplay overlay, the countdown, the full-screen layers and the small shared pieces
// (fader, sliding panel, loading label), each on a bare canvas.

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_builders.h"
#include "engine/ui/ui_system.h"
#include "ui/pages/fade_screen.h"
#include "ui/pages/gameplay_page.h"
#include "ui/pages/loading_indicator.h"
#include "ui/pages/move_out_button.h"
#include "ui/pages/ui_timer.h"
#include "ui/ui_fader.h"
#include "ui/ui_style.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fletch {
namespace {

// Each test builds one widget on an empty pages canvas, changes it by a direct call or a tap,
// steps the engine by fixed frames of a sixtieth of a second and reads the result back as text,
// scale, alpha, position or raycast hit. No game scene runs here, so the timing depends on the
// widget and the frame count alone. Many checks fall in the middle of a tween on purpose, and
// changing a Run length moves them to another phase of it.
constexpr float kDt = 1.0f / 60;

class OverlaysTest : public ::testing::Test {
protected:
    // Rounds to the nearest frame, since a plain cast could lose one when the division lands just
    // under a whole number: 0.2 s is 12 frames, 0.15 s is 9.
    void Run(float seconds) { e.Run(static_cast<int>(seconds / kDt + 0.5f), kDt); }
    // Down and up go into separate frames, so a tap moves time on by two frames.
    void Tap(glm::vec2 p) {
        e.QueuePointer({engine::PointerAction::Down, p});
        e.Step(kDt);
        e.QueuePointer({engine::PointerAction::Up, p});
        e.Step(kDt);
    }
    static float ScaleOf(const engine::Component* c) { return c->GetTransform().LocalScale().x; }

    // The engine has to be declared first: members are initialised in order, and the two
    // references below are taken from it.
    engine::Engine e;
    engine::UiSystem& ui = engine::UiSystem::Get(e);
    engine::Transform& canvas = ui_style::CreatePagesCanvas(e)->GetTransform();
};

// One SetTime call with what it should give; pops tells whether that call starts a new pop.
struct TimerStep {
    int time;
    bool red;
    bool pops;
};

// The low mark itself counts as low: 11 keeps the label's colour and 10 is red. A pop answers a
// change of the number, so a repeated 12, 10 or 0 stays still.
TEST_F(OverlaysTest, CountdownTurnsRedAtTheLowMarkAndPopsOncePerSecond) {
    UiTimer* timer = UiTimer::Create(canvas, 300.0f);
    engine::Text* text = timer->_timeText;
    ASSERT_NE(text, nullptr);
    text->color = {0.9f, 0.9f, 1.0f, 1.0f};  // the label's own colour, kept for high values
    const glm::vec4 start = text->color;
    const TimerStep steps[] = {
        {12, false, true}, {12, false, false}, {11, false, true}, {10, true, true},
        {10, true, false}, {3, true, true},    {0, true, true},   {0, true, false},
        {15, false, true},  // a new countdown starts in the label's own colour
    };
    for (const TimerStep& s : steps) {
        SCOPED_TRACE(s.time);
        timer->SetTime(s.time);
        EXPECT_EQ(text->text, std::to_string(s.time));
        EXPECT_EQ(text->color, s.red ? timer->_lowTimeColor : start);
        EXPECT_EQ(timer->IsLow(), s.red);
        // A single frame is enough for a new pop to lift the scale above 1; the longer run below
        // lets it end, or its remainder would pass for a pop in the next row.
        e.Step(kDt);
        EXPECT_EQ(ScaleOf(text) > 1.0f, s.pops) << ScaleOf(text);
        Run(0.4f);
        EXPECT_FLOAT_EQ(ScaleOf(text), 1.0f);  // every pop settles back
    }
    EXPECT_EQ(timer->_lowTimeColor, glm::vec4(1, 0, 0, 1));
}

struct MultiplierStep {
    float count;
    bool animated;
    const char* text;
    bool visible;
};

// Only exactly 1 hides the label, as 1.01 already shows. The text is written even while hidden,
// and whole numbers carry no decimals.
TEST_F(OverlaysTest, MultiplierLabelIsHiddenAtExactlyOne) {
    GameplayPage* page = GameplayPage::Create(canvas);
    e.Step(kDt);
    const MultiplierStep steps[] = {
        {1.0f, false, "X1", false},  {2.0f, true, "X2", true},   {1.0f, true, "X1", false},
        {1.5f, false, "X1.5", true}, {1.0f, false, "X1", false}, {1.01f, true, "X1.01", true},
    };
    for (const MultiplierStep& s : steps) {
        SCOPED_TRACE(s.text);
        page->SetXpMultiplier(s.count, s.animated);
        Run(0.5f);
        EXPECT_EQ(page->_xpMultiplier->text, s.text);
        // The label is hidden by scaling it to zero, so its size on screen is measured and not its
        // active flag.
        const engine::UiRect r = page->_xpMultiplier->GetRectTransform().ScreenRect();
        EXPECT_EQ(r.width > 1.0f && r.height > 1.0f, s.visible) << r.width << " x " << r.height;
    }
    // A pop still running when the multiplier drops back to 1 does not bring the label back.
    page->SetXpMultiplier(3.0f, true);
    // One frame leaves the pop to 3 barely begun when the instant change arrives; a tween still
    // alive would lift the scale off zero during the half second that follows.
    e.Step(kDt);
    page->SetXpMultiplier(1.0f, false);
    Run(0.5f);
    EXPECT_EQ(ScaleOf(page->_xpMultiplier), 0.0f);
}

TEST_F(OverlaysTest, XpCounterShowsTheCountAndPopsOnlyWhenAnimated) {
    GameplayPage* page = GameplayPage::Create(canvas);
    page->SetXpForLevel(25, false);
    e.Step(kDt);
    EXPECT_EQ(page->_counter->text, "25");
    EXPECT_FLOAT_EQ(ScaleOf(page->_counter), 1.0f);
    page->SetXpForLevel(35, true);
    // Nine frames bring the pop to its peak; 0.2 s more takes it back to rest.
    Run(0.15f);
    EXPECT_EQ(page->_counter->text, "35");
    EXPECT_NEAR(ScaleOf(page->_counter), GameplayPage::kPopScale, 0.01f);
    Run(0.2f);
    EXPECT_FLOAT_EQ(ScaleOf(page->_counter), 1.0f);
    EXPECT_EQ(page->Xp(), 35);
}

TEST_F(OverlaysTest, OverlayNeverTakesTheFinger) {
    GameplayPage::Create(canvas);
    e.Step(kDt);
    // The first point is the middle of the 540 x 960 screen, the others lie towards one edge. A
    // null hit leaves the press to the game.
    for (glm::vec2 p : {glm::vec2(270, 480), glm::vec2(270, 60), glm::vec2(450, 60),
                        glm::vec2(270, 120), glm::vec2(270, 200)})
        EXPECT_EQ(ui.Raycast(p), nullptr) << p.x << "," << p.y;
}

// The flag of SetFill asks for an instant change, the reverse of the animated flag on the page's
// own setters. Fill is the value asked for, ShownFill the one drawn at the moment.
TEST_F(OverlaysTest, ProgressBarTweensOrSetsItsFill) {
    GameplayPage* page = GameplayPage::Create(canvas);
    ProgressBar& bar = page->GetProgressBar();
    bar.SetFill(0.6f, false);
    Run(0.15f);
    EXPECT_GT(bar.ShownFill(), 0.0f);
    EXPECT_LT(bar.ShownFill(), 0.6f);
    Run(0.2f);
    EXPECT_FLOAT_EQ(bar.ShownFill(), 0.6f);
    // An instant fill stops the tween that was on its way.
    bar.SetFill(0.5f, false);
    bar.SetFill(1.0f, true);
    // Long enough for a surviving tween to have pulled the bar back to 0.5.
    Run(0.5f);
    EXPECT_FLOAT_EQ(bar.ShownFill(), 1.0f);
    EXPECT_FLOAT_EQ(bar.Fill(), 1.0f);
    bar.SetShown(false);
    e.Step(kDt);
    engine::SceneObject* track = ui.Find("UI/GameplayPage/ProgressBar");
    ASSERT_NE(track, nullptr);
    EXPECT_FALSE(track->ActiveSelf());
    bar.SetShown(true);
    EXPECT_TRUE(track->ActiveSelf());
}

TEST_F(OverlaysTest, FadeScreenFadesLinearlyAndCallsBackAtTheEnd) {
    FadeScreen* fade = FadeScreen::Create(canvas);
    int shown = 0, hidden = 0;
    // With no duration the fade ends inside the call, callback included, before any frame is
    // stepped.
    fade->Fade(false, 0.0f, [&] { ++hidden; });
    EXPECT_EQ(hidden, 1);  // at once
    EXPECT_FALSE(fade->GetSceneObject().ActiveSelf());

    fade->Fade(true, 0.2f, [&] { ++shown; });
    EXPECT_TRUE(fade->GetSceneObject().ActiveSelf());
    Run(0.1f);
    // Six of twelve frames. One frame moves the alpha by about 0.083, so the tolerance does not
    // let a frame slip by.
    EXPECT_NEAR(fade->Alpha(), 0.5f, 0.02f);  // linear
    EXPECT_EQ(shown, 0);
    // It covers the screen: no press gets under it while it is up.
    EXPECT_NE(ui.Raycast({270, 480}), nullptr);
    Run(0.1f);
    EXPECT_FLOAT_EQ(fade->Alpha(), 1.0f);
    EXPECT_EQ(shown, 1);

    fade->Fade(false, 0.2f, [&] { ++hidden; });
    Run(0.25f);
    EXPECT_EQ(hidden, 2);
    EXPECT_FLOAT_EQ(fade->Alpha(), 0.0f);
    EXPECT_FALSE(fade->GetSceneObject().ActiveSelf());

    // A fade stopped by the next one never calls back.
    int dropped = 0;
    // Code that waits for a fade's callback to go on will wait for ever if another fade starts
    // first. Here the first is cut off half way and only the second one's counter moves.
    fade->Fade(true, 0.2f, [&] { ++dropped; });
    Run(0.1f);
    fade->Fade(false, 0.2f, [&] { ++hidden; });
    Run(0.3f);
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(hidden, 3);
    EXPECT_EQ(shown, 1);
}

// The flash is read after 0.1, 0.7, 1.4 and 1.6 seconds: half up, held, on its way down, then gone
// with its object switched off.
TEST_F(OverlaysTest, BloodFlashShowsHoldsAndHides) {
    BloodScreen* blood = BloodScreen::Create(canvas);
    blood->Hide();
    blood->Show(0.2f, 1.0f);
    Run(0.1f);
    EXPECT_NEAR(blood->Alpha(), 0.5f, 0.02f);
    EXPECT_EQ(ui.Raycast({270, 480}), nullptr);  // the player aims through it
    Run(0.6f);
    EXPECT_FLOAT_EQ(blood->Alpha(), 1.0f);  // holding
    EXPECT_TRUE(blood->GetSceneObject().ActiveSelf());
    Run(0.7f);
    EXPECT_LT(blood->Alpha(), 1.0f);  // fading out
    Run(0.2f);
    EXPECT_FLOAT_EQ(blood->Alpha(), 0.0f);
    EXPECT_FALSE(blood->GetSceneObject().ActiveSelf());

    // Hidden in the middle of a flash, it stays hidden.
    blood->Show(0.2f, 1.0f);
    Run(0.3f);
    blood->Hide();
    // Runs to 1.8 s after Show, past the 1.6 s by which the flash above was over, so any leftover
    // stage would have shown itself.
    Run(1.5f);
    EXPECT_FALSE(blood->GetSceneObject().ActiveSelf());
    EXPECT_EQ(blood->Alpha(), 0.0f);
}

TEST_F(OverlaysTest, SettingsPanelSlidesOutAndBackWithItsButton) {
    engine::Image* panel =
        engine::CreateImage(canvas, "Panel", {1, 1, 1, 1}, {0.5f, 0.5f}, {0, 600}, {400, 400});
    engine::Button* handle =
        engine::CreateButton(panel->GetTransform(), "Handle", "", {0.5f, 0.5f}, {0, 0}, {200, 200});
    auto* move = panel->GetSceneObject().AddComponent<MoveOutButton>();
    move->_button = handle;
    // An offset from the resting place, not a target: 600 - 300 gives the 300 expected below.
    move->_moveOutOn = {0.0f, -300.0f};
    e.Step(kDt);
    engine::RectTransform& rt = panel->GetRectTransform();
    Tap(handle->GetRectTransform().ScreenCenter());
    EXPECT_TRUE(move->IsOut());
    Run(0.2f);
    EXPECT_FLOAT_EQ(rt.anchoredPosition.y, 300.0f);
    // The handle is a child of the panel and has moved with it, so its centre is read again.
    Tap(handle->GetRectTransform().ScreenCenter());
    EXPECT_FALSE(move->IsOut());
    Run(0.2f);
    EXPECT_FLOAT_EQ(rt.anchoredPosition.y, 600.0f);
    move->Move(false);  // in already: stays
    Run(0.2f);
    EXPECT_FLOAT_EQ(rt.anchoredPosition.y, 600.0f);
}

// The second argument of SetActive asks for an instant change. When showing, the object is
// switched on before the fade; when hiding, it goes off only after it, while presses are refused
// from the start.
TEST_F(OverlaysTest, FaderShowsAndHidesOnRealTime) {
    engine::Image* window =
        engine::CreateImage(canvas, "Window", {1, 1, 1, 1}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    auto* fader = window->GetSceneObject().AddComponent<UiFader>();
    std::vector<bool> completed;
    fader->OnComplete.Add([&](bool shown) { completed.push_back(shown); });
    fader->SetActive(false, true);
    EXPECT_FALSE(window->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(completed.empty());  // instant changes raise nothing

    engine::Time::SetTimeScale(0.0f);  // a paused game does not stop the window
    fader->SetActive(true, false);
    EXPECT_TRUE(window->GetSceneObject().ActiveSelf());
    EXPECT_TRUE(fader->Group()->interactable);
    Run(0.2f);
    EXPECT_FLOAT_EQ(fader->Group()->alpha, fader->_activeFade);
    EXPECT_EQ(completed, std::vector<bool>{true});

    fader->SetActive(false, false);
    EXPECT_FALSE(fader->Group()->interactable);  // at once, before the fade
    Run(0.2f);
    EXPECT_FALSE(window->GetSceneObject().ActiveSelf());
    EXPECT_EQ(completed, (std::vector<bool>{true, false}));
}

TEST_F(OverlaysTest, LoadingLabelCyclesItsTextsEvenWhilePaused) {
    engine::RectTransform* box = engine::CreateUiElement(canvas, "Loading");
    auto* text = box->GetSceneObject().AddComponent<engine::Text>();
    auto* loading = box->GetSceneObject().AddComponent<LoadingIndicator>();
    loading->_loadingTexts = {"A", "B", "C"};
    loading->_delayChangeTexts = 0.1f;
    engine::Time::SetTimeScale(0.0f);
    std::string seen;
    // Each text stands for 6 frames, so 39 frames end half way through the seventh, and a frame of
    // drift would not alter the sequence.
    for (int i = 0; i < 39; ++i) {  // 0.65 s
        e.Step(kDt);
        // Only changes are recorded, by comparing single letters, so the texts must be one letter
        // long and differ from their neighbours.
        if (seen.empty() || seen.back() != text->text[0]) seen += text->text;
    }
    EXPECT_EQ(seen, "ABCABCA");
}

TEST_F(OverlaysTest, LoadingLabelWithoutTextsSaysWhichObject) {
    // Capturing starts before the component exists, so nothing it logs is missed.
    engine::LogCapture log;
    engine::RectTransform* box = engine::CreateUiElement(canvas, "Spinner");
    box->GetSceneObject().AddComponent<engine::Text>();
    box->GetSceneObject().AddComponent<LoadingIndicator>()->_loadingTexts.clear();
    e.Step(kDt);
    EXPECT_TRUE(log.Contains("Spinner"));
    EXPECT_TRUE(log.Contains("_loadingTexts"));
}

}  // namespace
}  // namespace fletch
