// Presses, clicks and what the game gets to see of the pointer.

#include "ui_test_support.h"

namespace engine {
namespace {

using testing_ui::UiTest;

// Counts the presses a game behaviour would act on (those the interface did not take).
class GameTapCounter : public Behaviour {
public:
    // The two counts differ in kind: this one goes up once per press that reaches the game, while
    // uiFrames goes up in each frame the interface holds the pointer, including held and release
    // frames.
    int gamePresses = 0;
    int uiFrames = 0;

protected:
    void Update() override {
        // Both questions are asked in the same frame, so this relies on the interface having
        // claimed the press before behaviours update.
        if (Input::PointerPressed() && !Input::PointerOverUi()) ++gamePresses;
        if (Input::PointerOverUi()) ++uiFrames;
    }
};

class PointerTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();  // 540 x 960: half the reference layout
        canvas = MakeCanvas();
        // 600 x 200 canvas units at the centre: pixels x 120..420, y 430..530.
        button =
            CreateButton(canvas->GetTransform(), "Play", "PLAY", {0.5f, 0.5f}, {0, 0}, {600, 200});
        button->onClick.AddListener([this] { ++clicks; });
        counter = engine->CreateObject("Game")->AddComponent<GameTapCounter>();
    }

public:
    // Public, not protected, because the locking cases reach the button through a PointerTest
    // reference, which a derived test class may not do with protected members.
    const glm::vec2 centre{270, 480};
    // Below the button's lower edge at y 530, on bare canvas, so a press here belongs to the game.
    const glm::vec2 outside{270, 800};
    Canvas* canvas = nullptr;
    Button* button = nullptr;
    GameTapCounter* counter = nullptr;
    int clicks = 0;
};

// A pointer sequence with the number of clicks it must produce.
struct Gesture {
    const char* name;
    std::vector<std::pair<PointerAction, glm::vec2>> frames;  // one event per frame
    int clicks;
};

TEST_F(PointerTest, AClickIsAPressAndAReleaseOnTheButton) {
    // The edge point is 5 pixels inside the button's left and top edges (120 and 430); the point
    // beside it is 10 pixels past the right edge at 420.
    const glm::vec2 in{270, 480}, inEdge{125, 435}, out{270, 800}, besideOut{430, 480};
    const Gesture gestures[] = {
        {"press and release inside", {{PointerAction::Down, in}, {PointerAction::Up, in}}, 1},
        {"release near the edge", {{PointerAction::Down, in}, {PointerAction::Up, inEdge}}, 1},
        {"release outside",
         {{PointerAction::Down, in},
          {PointerAction::Move, besideOut},
          {PointerAction::Up, besideOut}},
         0},
        {"press outside, release inside", {{PointerAction::Down, out}, {PointerAction::Up, in}}, 0},
        {"slide out and back before release",
         {{PointerAction::Down, in},
          {PointerAction::Move, out},
          {PointerAction::Move, in},
          {PointerAction::Up, in}},
         1},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        // All gestures share one button, so the count starts again for each.
        clicks = 0;
        for (const auto& [action, at] : g.frames) {
            engine->QueuePointer({action, at});
            Step();
        }
        EXPECT_EQ(clicks, g.clicks);
        // However the gesture ended, the button must not stay stuck in its pressed look.
        EXPECT_FALSE(button->IsPressed());
    }
}

TEST_F(PointerTest, PressAndReleaseInOneFrameClicksOnce) {
    Down(centre);
    Up(centre);
    Step();
    // An extra frame without input would reveal a click that is delivered late or repeated.
    Step();
    EXPECT_EQ(clicks, 1);
}

// The pressed look follows the finger, but the button keeps the gesture: coming back onto it shows
// it pressed again without a new press.
TEST_F(PointerTest, TheButtonShowsPressedOnlyWhileTheFingerIsOnIt) {
    Down(centre);
    Step();
    EXPECT_TRUE(button->IsPressed());
    MoveTo(outside);
    Step();
    EXPECT_FALSE(button->IsPressed());
    MoveTo(centre);
    Step();
    EXPECT_TRUE(button->IsPressed());
    Up(centre);
    Step();
    EXPECT_FALSE(button->IsPressed());
}

TEST_F(PointerTest, PressesOnTheInterfaceAreHiddenFromTheGame) {
    Tap(centre);
    EXPECT_EQ(counter->gamePresses, 0);
    EXPECT_EQ(counter->uiFrames, 2);  // the press frame and the release frame
    EXPECT_EQ(clicks, 1);

    Tap(outside);
    // Nothing lies under this point, so the press goes to the game and the interface's frame count
    // stays at 2.
    EXPECT_EQ(counter->gamePresses, 1);
    EXPECT_EQ(counter->uiFrames, 2);

    // Held across frames: every frame of the gesture belongs to the interface.
    Down(centre);
    Step();
    Step();
    Step();
    Up(centre);
    Step();
    // Four more frames on top of the earlier 2: the press, two held frames and the release.
    EXPECT_EQ(counter->uiFrames, 6);
    EXPECT_EQ(counter->gamePresses, 1);
}

// Who owns a gesture is settled at the press. Moving onto the button later neither hides the
// pointer from the game nor lets the release click.
TEST_F(PointerTest, AGestureStartedInTheGameStaysTheGamesOverAButton) {
    Down(outside);
    Step();
    MoveTo(centre);
    Step();
    EXPECT_FALSE(engine->GetInput().consumedByUi);
    Up(centre);
    Step();
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(counter->uiFrames, 0);
}

TEST_F(PointerTest, TheTopMostTargetWins) {
    // A later sibling draws over an earlier one and takes the press.
    int topClicks = 0;
    // In pixels this covers x 245..395 and y 405..555, so the centre is inside both buttons, while
    // (140, 480) is inside the first one alone.
    Button* top =
        CreateButton(canvas->GetTransform(), "Top", "", {0.5f, 0.5f}, {100, 0}, {300, 300});
    top->onClick.AddListener([&] { ++topClicks; });
    Tap(centre);  // inside both
    EXPECT_EQ(topClicks, 1);
    EXPECT_EQ(clicks, 0);
    // Outside the top one but inside the first.
    Tap({140, 480});
    EXPECT_EQ(clicks, 1);

    // A canvas with a higher sort order is on top even though it was made first... or later.
    int overlayClicks = 0;
    Canvas* overlay = CreateCanvas(*engine, "Overlay", 5);
    Button* cover =
        CreateButton(overlay->GetTransform(), "Cover", "", {0.5f, 0.5f}, {0, 0}, {1080, 1920});
    cover->onClick.AddListener([&] { ++overlayClicks; });
    // Ten beats the overlay's five, so the first button gets the next tap. Back at 0 it lies
    // beneath the cover, which spans the whole canvas.
    canvas->sortOrder = 10;
    Tap({140, 480});
    EXPECT_EQ(clicks, 2);
    canvas->sortOrder = 0;
    Tap({140, 480});
    EXPECT_EQ(overlayClicks, 1);
    EXPECT_EQ(clicks, 2);
}

TEST_F(PointerTest, ALabelOnAButtonPassesThePressToIt) {
    Image* icon = CreateImage(button->GetTransform(), "Badge", {1, 0, 0, 1}, {0.5f, 0.5f}, {0, 0},
                              {100, 100});
    // The raycast returns the topmost graphic, here the badge, while the search for a selectable
    // goes on up from it to the button that contains it.
    EXPECT_EQ(ui->SelectableAt(centre), button);
    EXPECT_EQ(ui->Raycast(centre), icon);
    Tap(centre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, AnImageOverAButtonBlocksItUnlessItIsNoRaycastTarget) {
    // At half scale this is 1000 x 1000 pixels, more than the whole screen. Its colour is fully
    // transparent, which shows that hit testing does not look at alpha.
    Image* veil = CreateImage(canvas->GetTransform(), "Veil", {0, 0, 0, 0}, {0.5f, 0.5f}, {0, 0},
                              {2000, 2000});
    Tap(centre);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(counter->gamePresses, 0);  // still the interface's press

    veil->raycastTarget = false;
    Tap(centre);
    EXPECT_EQ(clicks, 1);

    veil->raycastTarget = true;
    // A disabled image is no longer hit, even though it is a raycast target again.
    veil->SetEnabled(false);
    Tap(centre);
    EXPECT_EQ(clicks, 2);
}

TEST_F(PointerTest, LockedButtonsTakeThePressButNeverClick) {
    struct Case {
        const char* name;
        // The lock and its undoing are kept as a pair, so each case hands the next one a working
        // button.
        std::function<void(PointerTest&)> lock, unlock;
    };
    // Sits on the canvas object, so locking it has to reach the button through its parent.
    auto* group = canvas->GetSceneObject().AddComponent<CanvasGroup>();
    const Case cases[] = {
        {"button not interactable", [](PointerTest& t) { t.button->interactable = false; },
         [](PointerTest& t) { t.button->interactable = true; }},
        {"group not interactable", [group](PointerTest&) { group->interactable = false; },
         [group](PointerTest&) { group->interactable = true; }},
        {"button component disabled", [](PointerTest& t) { t.button->SetEnabled(false); },
         [](PointerTest& t) { t.button->SetEnabled(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clicks = 0;
        c.lock(*this);
        EXPECT_FALSE(button->IsInteractable());
        // The counter runs on through the cases, so each compares with its own starting value.
        const int before = counter->gamePresses;
        Tap(centre);
        EXPECT_EQ(clicks, 0);
        // A locked button still swallows the press; otherwise tapping a greyed-out control would
        // act on the game behind it.
        EXPECT_EQ(counter->gamePresses, before);
        c.unlock(*this);
        EXPECT_TRUE(button->IsInteractable());
        Tap(centre);
        EXPECT_EQ(clicks, 1);
    }
}

// Being interactable at the press is not enough: the state counts again at the release, so a
// button locked in between does not fire.
TEST_F(PointerTest, LockingTheButtonBetweenPressAndReleaseCancelsTheClick) {
    Down(centre);
    Step();
    button->interactable = false;
    Up(centre);
    Step();
    EXPECT_EQ(clicks, 0);
}

TEST_F(PointerTest, AGroupThatDoesNotBlockRaycastsLetsPressesThrough) {
    // A full-screen panel over the button, in a group that lets presses through.
    RectTransform* panel = CreateStretched(canvas->GetTransform(), "Panel");
    panel->GetSceneObject().AddComponent<Image>()->color = {0, 0, 0, 0.5f};
    auto* group = panel->GetSceneObject().AddComponent<CanvasGroup>();
    // Lets hits pass the panel's image, so the tap at the centre reaches the button, and the one
    // outside it finds nothing and goes to the game.
    group->blocksRaycasts = false;
    Tap(centre);
    EXPECT_EQ(clicks, 1);
    Tap(outside);
    EXPECT_EQ(counter->gamePresses, 1);

    // The same group on the button's branch makes the button unreachable.
    button->GetSceneObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
    // Nothing in the button's branch can be hit now, so the press falls through both it and the
    // panel to the game.
    Tap(centre);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(counter->gamePresses, 2);

    // Under a canvas that lets presses through, a group that starts afresh takes them again.
    auto* own = button->GetSceneObject().GetComponent<CanvasGroup>();
    own->blocksRaycasts = true;
    // A group's own setting cannot overrule its parent: with the canvas letting presses through,
    // the button does too, although its group blocks again.
    canvas->GetSceneObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Tap(centre);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(counter->gamePresses, 3);
    // Cuts the button's group off from the canvas's, so its own blocking setting decides and the
    // button can be clicked again.
    own->ignoreParentGroups = true;
    Tap(centre);
    EXPECT_EQ(clicks, 2);
}

// Two ways of taking the button away, through its object and through its canvas, each undone
// before the next check.
TEST_F(PointerTest, InactiveObjectsAndDisabledCanvasesAreNotHit) {
    button->GetSceneObject().SetActive(false);
    Tap(centre);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(counter->gamePresses, 1);
    button->GetSceneObject().SetActive(true);
    canvas->SetEnabled(false);
    Tap(centre);
    EXPECT_EQ(clicks, 0);
    canvas->SetEnabled(true);
    Tap(centre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, RoundButtonsIgnoreTheirCorners) {
    Image* face = button->GetComponent<Image>();
    face->shape = ImageShape::Ellipse;
    // The ellipse has half-axes of 150 and 50 around (270, 480). This point is 145 and 45 away,
    // and 0.93 + 0.81 is more than 1, so it is outside; (130, 480) gives 0.87 and is inside.
    Tap({125, 435});  // inside the rectangle, outside the ellipse
    EXPECT_EQ(clicks, 0);
    Tap({130, 480});  // on the ellipse's left end
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, ClickHandlersMayHideThePageAndDestroyTheButton) {
    // Runs during the button's own click, after the counting listener, so dispatch has to survive
    // losing its canvas and its button midway.
    button->onClick.AddListener([this] {
        canvas->GetSceneObject().SetActive(false);
        engine->Destroy(&button->GetSceneObject());
    });
    Tap(centre);
    EXPECT_EQ(clicks, 1);
    Step();
    // The canvas was switched off by the listener, so it no longer counts as a root canvas and the
    // next tap has no target.
    EXPECT_EQ(ui->RootCanvases().size(), 0u);
    Tap(centre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(PointerTest, ElementsAreFoundByNamePathAndPressedAtTheirCentre) {
    RectTransform* panel =
        CreateUiElement(canvas->GetTransform(), "Panel", {0.5f, 0}, {0, 300}, {800, 300});
    Button* retry =
        CreateButton(panel->GetTransform(), "Retry", "RETRY", {1, 0.5f}, {-200, 0}, {300, 200});
    int retries = 0;
    retry->onClick.AddListener([&] { ++retries; });
    // A path starts with the canvas's own name and goes down one child per part. A missing last
    // part and an unknown root both give null rather than a partial match.
    EXPECT_EQ(ui->Find<Button>("Canvas/Panel/Retry"), retry);
    EXPECT_EQ(ui->Find("Canvas/Panel/Nothing"), nullptr);
    EXPECT_EQ(ui->Find("Elsewhere/Panel"), nullptr);
    // The button's caption is a child object named "Label", so texts can be looked up by path as
    // well.
    ASSERT_NE(ui->Find<Text>("Canvas/Panel/Retry/Label"), nullptr);
    Tap(retry->GetRectTransform().ScreenCenter());
    EXPECT_EQ(retries, 1);
    EXPECT_EQ(clicks, 0);
}

// Toggles ------------------------------------------------------------------------------------

class ToggleTest : public UiTest {
protected:
    Toggle* Make(const char* name, float x, bool on) {
        Toggle* t =
            CreateToggle(canvas->GetTransform(), name, {0.5f, 0.5f}, {x, 0}, {200, 200}, on);
        // Added after the toggle is made, so its starting value is not recorded. The name is
        // captured as a pointer, so it must outlive the toggle; the tests pass string literals.
        t->onValueChanged.AddListener([this, name](bool v) { changes.push_back({name, v}); });
        return t;
    }
    glm::vec2 At(Toggle* t) { return t->GetRectTransform().ScreenCenter(); }
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
    }
    Canvas* canvas = nullptr;
    std::vector<std::pair<std::string, bool>> changes;
};

TEST_F(ToggleTest, AClickFlipsItAndReportsTheNewValue) {
    Toggle* sound = Make("Sound", 0, true);
    Tap(At(sound));
    EXPECT_FALSE(sound->IsOn());
    Tap(At(sound));
    EXPECT_TRUE(sound->IsOn());
    using C = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(changes, (C{{"Sound", false}, {"Sound", true}}));
    sound->SetIsOnWithoutNotify(false);
    // The value is already false, so nothing is reported. Together with the silent change before
    // it, the list stays at two entries until a real change.
    sound->SetIsOn(false);
    EXPECT_EQ(changes.size(), 2u);
    sound->SetIsOn(true);
    EXPECT_EQ(changes.size(), 3u);
}

TEST_F(ToggleTest, AGroupKeepsAtMostOneOn) {
    auto* group = canvas->GetSceneObject().AddComponent<ToggleGroup>();
    Toggle* a = Make("A", -300, true);
    Toggle* b = Make("B", 0, false);
    Toggle* c = Make("C", 300, false);
    for (Toggle* t : {a, b, c}) t->SetGroup(group);
    EXPECT_EQ(group->ActiveToggle(), a);

    Tap(At(c));
    EXPECT_TRUE(c->IsOn());
    EXPECT_FALSE(a->IsOn());
    EXPECT_FALSE(b->IsOn());
    using C = std::vector<std::pair<std::string, bool>>;
    // The toggle being switched off reports before the one switched on, so listeners never hear of
    // two being on at once.
    EXPECT_EQ(changes, (C{{"A", false}, {"C", true}}));

    // Without switch-off the toggle that is on stays on.
    Tap(At(c));
    EXPECT_TRUE(c->IsOn());
    // With this set, a tap on the toggle that is on turns it off and may leave the group with
    // none.
    group->allowSwitchOff = true;
    Tap(At(c));
    EXPECT_FALSE(group->AnyTogglesOn());

    // Joining while on turns the others off.
    b->SetIsOn(true);
    Toggle* d = Make("D", 0, false);
    d->GetRectTransform().anchoredPosition = {0, 400};
    // Turned on silently and before joining, so the group first learns of it in SetGroup, which
    // then has to switch B off.
    d->SetIsOnWithoutNotify(true);
    d->SetGroup(group);
    EXPECT_FALSE(b->IsOn());
    EXPECT_EQ(group->ActiveToggle(), d);
}

TEST_F(ToggleTest, DestroyedTogglesLeaveTheirGroup) {
    auto* group = canvas->GetSceneObject().AddComponent<ToggleGroup>();
    Toggle* a = Make("A", -300, false);
    Toggle* b = Make("B", 300, false);
    a->SetGroup(group);
    b->SetGroup(group);
    engine->Destroy(&a->GetSceneObject());
    // The destruction has taken effect once this frame is over, so the group is checked after it.
    Step();
    ASSERT_EQ(group->Toggles().size(), 1u);
    // Switching on makes the group deal with its other members, which would go wrong if it still
    // held a pointer to the destroyed toggle.
    b->SetIsOn(true);
    EXPECT_EQ(group->ActiveToggle(), b);
}

TEST_F(ToggleTest, TheCheckMarkIsDrawnOnlyWhileOn) {
    Toggle* t = Make("T", 0, true);
    // Counts the graphics drawn. No frame is stepped between the two builds, so the mark has to
    // follow the toggle's value directly.
    const int on = ui->BuildDrawLists().graphics;
    t->SetIsOn(false);
    const int off = ui->BuildDrawLists().graphics;
    EXPECT_EQ(on, 2);  // the box and the mark
    EXPECT_EQ(off, 1);
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// An overlay above the interface (the debug menu) that claims every press.
struct ClaimingOverlay : EngineSystem {
    void PreUpdate() override {
        InputState& in = Engine::Current().GetInput();
        // The release frame is claimed along with the press and the hold, so the interface sees no
        // part of the gesture as its own.
        if (in.pressedThisFrame || in.held || in.releasedThisFrame) in.consumedByUi = true;
    }
};

// Uses the same screen and button as the pointer tests, where this press and release would click;
// the overlay's claim is the difference.
TEST(PointerOrderTest, APressTakenByAnOverlayAboveDoesNotClick) {
    EngineConfig config;
    config.screenWidth = 540;
    config.screenHeight = 960;
    Engine e(config);
    e.AddSystem<ClaimingOverlay>();  // before the interface: it sees the pointer first
    Canvas* canvas = CreateCanvas(e, "Canvas");
    Button* button =
        CreateButton(canvas->GetTransform(), "Play", "PLAY", {0.5f, 0.5f}, {0, 0}, {600, 200});
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });
    e.Step(1.0f / 60);
    e.QueuePointer({PointerAction::Down, {270, 480}});
    e.Step(1.0f / 60);
    e.QueuePointer({PointerAction::Up, {270, 480}});
    e.Step(1.0f / 60);
    EXPECT_EQ(clicks, 0);
}

// A canvas held off the screen is still laid out, but draws nothing and lets the pointer
// through to the game; shown again, it draws and takes the button's click.
TEST_F(PointerTest, ACanvasHeldOffTheScreenIsLaidOutButNeitherDrawnNorPressed) {
    canvas->drawn = false;
    Step();
    // Layout goes on while hidden: 600 units at half scale are 300 pixels.
    EXPECT_EQ(button->GetComponent<RectTransform>()->ScreenRect().width, 300.0f);
    EXPECT_EQ(ui->BuildDrawLists().graphics, 0);
    Tap(centre);
    EXPECT_EQ(clicks, 0);
    // The press finds no target and reaches the game, although the button's rectangle lies under
    // it.
    EXPECT_EQ(counter->gamePresses, 1);

    canvas->drawn = true;
    EXPECT_GT(ui->BuildDrawLists().graphics, 0);
    Tap(centre);
    EXPECT_EQ(clicks, 1);
    // Still 1 from the hidden phase: the second tap was taken by the button, not by the game.
    EXPECT_EQ(counter->gamePresses, 1);
}

}  // namespace
}  // namespace engine
