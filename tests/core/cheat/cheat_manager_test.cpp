// The cheat menu: the registry, the windows built from it, shortcuts, showing and hiding, and
// clicks delivered through the engine's injected pointer.

#include "core/cheat/cheat_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/debugui/debug_ui.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace fletch {
namespace {

using engine::Key;
using engine::PointerAction;

// One frame at 60 frames per second, used as the time step throughout.
constexpr float kFrame = 1.0f / 60;

// Counts the presses a game behaviour would act on (those no overlay took).
class GamePointer : public engine::Behaviour {
public:
    int presses = 0;

protected:
    void Update() override {
        // A press taken by the menu is still a press, so the second condition is what separates it
        // from one meant for the game.
        if (engine::Input::PointerPressed() && !engine::Input::PointerOverUi()) ++presses;
    }
};

// One line per element, groups indented: what a developer would see, in order.
void Describe(const cheat::ElementList& body, int depth, std::string& out) {
    for (const auto& e : body) {
        out.append(depth * 2, ' ');
        if (auto* b = dynamic_cast<const cheat::Button*>(e.get())) {
            out += "button " + b->Text();
        } else if (auto* s = dynamic_cast<const cheat::Space*>(e.get())) {
            // The height is cut to a whole number: 2.5 would print as "space 2".
            out += "space " + std::to_string(static_cast<int>(s->Height()));
        } else if (auto* t = dynamic_cast<const cheat::Title*>(e.get())) {
            out += "title " + t->Text();
        } else if (auto* g = dynamic_cast<const cheat::Group*>(e.get())) {
            out += "group " + g->Title() + " " + g->Path() + "\n";
            Describe(g->Body(), depth + 1, out);
            // A group has already ended its own line before its children were written; falling
            // through would add an empty one.
            continue;
        }
        out += "\n";
    }
}

std::string Describe(const cheat::Window* w) {
    std::string out;
    // A null window gives an empty string, so a failed lookup shows as a text mismatch and not as
    // a crash.
    if (w) Describe(w->Body(), 0, out);
    return out;
}

// Searches depth first in display order and returns the first match, or null. The text must be the
// whole label as shown, including a shortcut such as "(R)" or an arrow such as ">>". The pointer
// belongs to the window and must not be kept across BuildCanvas.
cheat::Button* FindButton(const cheat::ElementList& body, std::string_view text) {
    for (const auto& e : body) {
        if (auto* b = dynamic_cast<cheat::Button*>(e.get()); b && b->Text() == text) return b;
        if (auto* g = dynamic_cast<cheat::Group*>(e.get()))
            if (cheat::Button* b = FindButton(g->Body(), text)) return b;
    }
    return nullptr;
}

// One engine with a menu and a game behaviour that listens to the same pointer, so that a test can
// tell which of the two received a tap.
class CheatManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        menu = e.CreateObject("CheatManager")->AddComponent<CheatManager>();
        game = e.CreateObject("Game")->AddComponent<GamePointer>();
        e.Step(kFrame);  // started: hidden
    }

    void Frames(int n) { e.Run(n, kFrame); }
    // The release gets a frame of its own, so the next Press of the same key counts as a new
    // press.
    void Press(Key k) {
        e.QueueKey({k, true});
        Frames(1);
        e.QueueKey({k, false});
        Frames(1);
    }
    // Down and up arrive in separate frames, and one more frame runs after the release frame, so a
    // tap costs three frames.
    void Tap(glm::vec2 at) {
        e.QueuePointer({PointerAction::Down, at});
        Frames(1);
        e.QueuePointer({PointerAction::Up, at});
        Frames(2);
    }
    // The button is looked up anew on each call, which keeps the tests correct after a rebuild. An
    // unknown window or label gives null.
    cheat::Button* Button(std::string_view window, std::string_view text) {
        cheat::Window* w = menu->FindWindow(window);
        return w ? FindButton(w->Body(), text) : nullptr;
    }

    engine::Engine e;
    CheatManager* menu = nullptr;
    GamePointer* game = nullptr;
};

// Without a menu the static functions must be harmless, so that game code can register cheats
// without asking first whether a menu exists.
TEST(CheatManagerWithoutMenu, RegistrationsAndBuildingDoNothing) {
    engine::Engine e;
    engine::LogCapture log;
    int runs = 0;
    ASSERT_EQ(CheatManager::Instance(), nullptr);
    CheatManager::AddButton(
        "Level Manipulation", "", "Restart", [&] { ++runs; }, Key::R);
    CheatManager::AddTitle("XP", "XP", "Experience");
    CheatManager::AddSpace("XP", "XP", 4);
    CheatManager::BuildCanvas();
    e.QueueKey({Key::R, true});
    e.Step(kFrame);
    EXPECT_EQ(runs, 0);
    // Silence matters as well: a game without the menu must not fill its log with warnings.
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(e.GetSystem<engine::DebugUi>(), nullptr);  // nothing made an overlay

    // A menu made afterwards starts empty: nothing was kept for it.
    auto* menu = e.CreateObject("CheatManager")->AddComponent<CheatManager>();
    EXPECT_TRUE(menu->WindowNames().empty());
    EXPECT_EQ(menu->ShortcutPath(Key::R), nullptr);

    // Once the menu is destroyed, registering does nothing again.
    e.Destroy(&menu->GetSceneObject());
    e.Step(kFrame);
    EXPECT_EQ(CheatManager::Instance(), nullptr);
    CheatManager::AddButton("Ad", "", "Ads toggle", [&] { ++runs; });
    CheatManager::BuildCanvas();
    // The overlay made for the menu is still there, but the menu has taken its draw callback out
    // of it.
    EXPECT_EQ(e.GetSystem<engine::DebugUi>()->DrawCallbackCount(), 0u);
}

// A path is the group, a slash, the item's text or height, and a suffix for its kind. An empty
// group leaves the slash in front, as in "/Totals.title".
TEST_F(CheatManagerTest, ItemPathsFollowTheRegistrationOrder) {
    CheatManager::AddButton("XP", "XP", "Add 100 XP for level", [] {});
    CheatManager::AddTitle("XP", "", "Totals");
    CheatManager::AddSpace("XP", "A/B", 2.5f);
    CheatManager::AddButton("Cheat Menu", "", "RateUs", [] {});
    EXPECT_EQ(menu->WindowNames(), (std::vector<std::string>{"XP", "Cheat Menu"}));
    ASSERT_NE(menu->ItemPaths("XP"), nullptr);
    // Four paths come from three calls for this window: AddTitle puts a space of height 3 before
    // the title, which is where "/3.space" comes from.
    EXPECT_EQ(*menu->ItemPaths("XP"),
              (std::vector<std::string>{"XP/Add 100 XP for level.button", "/3.space",
                                        "/Totals.title", "A/B/2.5.space"}));
    EXPECT_TRUE(menu->HasAction("XP/XP/Add 100 XP for level.button"));
    // An action is stored under the window name, a slash and the item path. With an empty group
    // this makes two slashes in a row, which lookups have to reproduce.
    EXPECT_TRUE(menu->HasAction("Cheat Menu//RateUs.button"));
    EXPECT_EQ(menu->ItemPaths("Ad"), nullptr);
}

TEST_F(CheatManagerTest, GroupPathsNestOnceInRegistrationOrder) {
    CheatManager::AddButton("Tools", "", "Top", [] {});
    CheatManager::AddButton("Tools", "Outer/Inner", "Deep", [] {});
    CheatManager::AddButton("Tools", "Outer", "Shallow", [] {});
    CheatManager::AddButton("Tools", "/Outer/Inner", "Deep again", [] {});  // same groups
    CheatManager::AddTitle("Tools", "Outer", "Heading");
    CheatManager::AddSpace("Tools", "v1.2/Other", 7);  // a segment with a "." is no group
    CheatManager::BuildCanvas();

    cheat::Window* tools = menu->FindWindow("Tools");
    ASSERT_NE(tools, nullptr);
    // A group stands where its first item was registered, so Inner precedes "Shallow" although
    // "Shallow" sits directly in Outer. "Deep again" joins the existing Inner despite its leading
    // slash and later registration. The last two lines are added by BuildCanvas: a window other
    // than the root gets a gap and a way back to it.
    EXPECT_EQ(Describe(tools),
              "button Top\n"
              "group Outer /Outer\n"
              "  group Inner /Outer/Inner\n"
              "    button Deep\n"
              "    button Deep again\n"
              "  button Shallow\n"
              "  space 3\n"
              "  title Heading\n"
              "group Other /Other\n"
              "  space 7\n"
              "space 5\n"
              "button <<Cheat Menu\n");
    // Outer, Inner and Other; nested groups count too.
    EXPECT_EQ(tools->GroupCount(), 3u);

    // Building again makes the same windows, not more.
    const std::string first = Describe(tools);
    CheatManager::BuildCanvas();
    ASSERT_EQ(menu->Windows().size(), 1u);
    // The window is fetched again because the build replaces the earlier ones, and the description
    // was copied to a string beforehand for the same reason.
    tools = menu->FindWindow("Tools");
    EXPECT_EQ(Describe(tools), first);
    EXPECT_EQ(tools->GroupCount(), 3u);
}

TEST_F(CheatManagerTest, TheRootWindowLeadsToEveryOtherWindowInRegistryOrder) {
    for (const char* w : {"Level Manipulation", "Cheat Menu", "XP", "Loot Keys", "Ad"})
        CheatManager::AddButton(w, "", std::string("in ") + w, [] {});
    CheatManager::BuildCanvas();
    ASSERT_EQ(menu->Windows().size(), 5u);
    // The root window gets its own items first, then a gap of 5 and one link for each other window
    // in the order of registration. Being registered second does not make it any less the root.
    EXPECT_EQ(Describe(menu->FindWindow("Cheat Menu")),
              "button in Cheat Menu\n"
              "space 5\n"
              "button Level Manipulation>>\n"
              "button XP>>\n"
              "button Loot Keys>>\n"
              "button Ad>>\n");

    menu->Enable();  // the first window built opens alone
    // Collects the titles of the visible windows. Comparing the whole list proves both that the
    // expected one is open and that the others are closed.
    auto open = [&] {
        std::vector<std::string> titles;
        for (const auto& w : menu->Windows())
            if (w->IsActive()) titles.push_back(w->Title());
        return titles;
    };
    EXPECT_EQ(open(), (std::vector<std::string>{"Level Manipulation"}));
    Button("Level Manipulation", "<<Cheat Menu")->Click();
    EXPECT_EQ(open(), (std::vector<std::string>{"Cheat Menu"}));
    Button("Cheat Menu", "Loot Keys>>")->Click();
    EXPECT_EQ(open(), (std::vector<std::string>{"Loot Keys"}));
    // Hiding and showing starts over at the first window built; the menu does not remember that
    // "Loot Keys" was open.
    menu->Disable();
    menu->Enable();
    EXPECT_EQ(open(), (std::vector<std::string>{"Level Manipulation"}));
}

TEST_F(CheatManagerTest, AShortcutShowsItsKeyAndRunsOncePerPressEvenWhileHidden) {
    int restarts = 0, kills = 0, completes = 0;
    CheatManager::AddButton(
        "Level Manipulation", "", "Restart", [&] { ++restarts; }, Key::R);
    CheatManager::AddButton(
        "Level Manipulation", "", "Kill enemies", [&] { ++kills; }, Key::K);
    CheatManager::AddButton("Level Manipulation", "", "Complete level", [&] { ++completes; });
    CheatManager::BuildCanvas();
    // The key is part of the label, so a button with a shortcut is found only with its suffix,
    // while "Complete level" has none.
    EXPECT_NE(Button("Level Manipulation", "Restart (R)"), nullptr);
    EXPECT_NE(Button("Level Manipulation", "Kill enemies (K)"), nullptr);
    EXPECT_NE(Button("Level Manipulation", "Complete level"), nullptr);
    ASSERT_FALSE(menu->IsActivated());

    e.QueueKey({Key::R, true});
    Frames(5);  // held: one press
    EXPECT_EQ(restarts, 1);
    // R goes up in the frame in which K goes down, then the two swap. R is therefore pressed a
    // second time and K a first, giving 2 and 1.
    e.QueueKey({Key::R, false});
    e.QueueKey({Key::K, true});
    Frames(1);
    e.QueueKey({Key::R, true});
    e.QueueKey({Key::K, false});
    Frames(1);
    EXPECT_EQ(restarts, 2);
    EXPECT_EQ(kills, 1);
    // Both keys down in one frame: both run. Keys without a shortcut run nothing.
    e.QueueKey({Key::R, false});
    Frames(1);
    e.QueueKey({Key::R, true});
    e.QueueKey({Key::K, true});
    // C belongs to no button, so it changes nothing: R goes from 2 to 3 and K from 1 to 2.
    e.QueueKey({Key::C, true});
    Frames(1);
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(kills, 2);
    EXPECT_EQ(completes, 0);
    // Another key going down while R is still held does not run R again.
    e.QueueKey({Key::C, false});
    Frames(1);
    e.QueueKey({Key::C, true});
    Frames(1);
    EXPECT_EQ(restarts, 3);
    EXPECT_EQ(kills, 2);
    // Running shortcuts has not opened the menu along the way.
    EXPECT_FALSE(menu->IsActivated());
}

TEST_F(CheatManagerTest, RightClickOrEscapeTogglesTheMenu) {
    CheatManager::AddButton("Cheat Menu", "", "Add super shoots", [] {});
    CheatManager::BuildCanvas();
    EXPECT_FALSE(menu->IsActivated());  // hidden once started
    Frames(3);
    // A hidden menu produces no draw lists at all, so it costs nothing to render.
    EXPECT_EQ(e.GetSystem<engine::DebugUi>()->LastFrameStats().drawLists, 0);

    e.QueueKey({Key::Escape, true});
    Frames(4);  // held: one toggle
    EXPECT_TRUE(menu->IsActivated());
    EXPECT_GT(e.GetSystem<engine::DebugUi>()->LastFrameStats().drawLists, 0);
    e.QueueKey({Key::Escape, false});
    Frames(1);
    Press(Key::Escape);
    EXPECT_FALSE(menu->IsActivated());
    Press(Key::MouseRight);
    EXPECT_TRUE(menu->IsActivated());
    Press(Key::MouseRight);
    EXPECT_FALSE(menu->IsActivated());
}

TEST_F(CheatManagerTest, ATapOnAMenuButtonRunsItsActionAndTheGameDoesNotSeeIt) {
    int superShots = 0;
    CheatManager::AddButton("Cheat Menu", "", "Add super shoots", [&] { superShots += 3; });
    CheatManager::AddButton("Cheat Menu", "Skins", "Open all skins", [] {});
    CheatManager::BuildCanvas();
    Press(Key::Escape);
    Frames(3);  // the window appears, then takes part in hovering
    cheat::Button* button = Button("Cheat Menu", "Add super shoots");
    ASSERT_NE(button, nullptr);
    // The rectangle is null until the button has been drawn, which is why the frames above come
    // first. Its centre is copied, so later redraws do not affect the tap position.
    ASSERT_NE(button->LastDrawnRect(), nullptr);
    const glm::vec2 at = button->LastDrawnRect()->Centre();

    Tap(at);
    // The action adds 3 a time, so exactly 3 means that the tap ran it once.
    EXPECT_EQ(superShots, 3);
    EXPECT_TRUE(menu->IsActivated());
    EXPECT_EQ(game->presses, 0);

    // A press and release within one frame is a tap too.
    e.QueuePointer({PointerAction::Down, at});
    // Both events are queued before a frame runs. The press must not be lost just because the
    // button is already up when the frame begins; the total goes from 3 to 6.
    e.QueuePointer({PointerAction::Up, at});
    Frames(3);
    EXPECT_EQ(superShots, 6);
    EXPECT_EQ(game->presses, 0);
}

TEST_F(CheatManagerTest, ATapBesideTheWindowsHidesTheMenuWithoutReachingTheGame) {
    int runs = 0;
    CheatManager::AddButton("Cheat Menu", "", "RateUs", [&] { ++runs; });
    CheatManager::BuildCanvas();
    Press(Key::Escape);
    Frames(3);
    // A point 5 units in from the far edges of the screen, where no menu window is expected to
    // lie.
    const glm::vec2 bottomCorner(e.ScreenWidth() - 5.0f, e.ScreenHeight() - 5.0f);
    Tap(bottomCorner);
    EXPECT_FALSE(menu->IsActivated());
    EXPECT_EQ(game->presses, 0);
    EXPECT_EQ(runs, 0);
    // Hidden, the menu leaves the pointer to the game.
    Tap(bottomCorner);
    // Exactly one press: the first tap closed the menu and was swallowed, and only the second got
    // through.
    EXPECT_EQ(game->presses, 1);
}

// The running action replaces the registry entries and windows it was called from, so the menu has
// to keep that action alive until it returns and must not touch the clicked button afterwards.
TEST_F(CheatManagerTest, AnActionMayRegisterAndRebuildWhileTheMenuIsOpen) {
    int rated = 0;
    CheatManager::AddButton("Cheat Menu", "", "Add RateUs", [&] {
        CheatManager::AddButton("Cheat Menu", "", "RateUs", [&] { ++rated; });
        CheatManager::BuildCanvas();  // destroys the button being clicked
    });
    // A second window gives the check after the rebuild something to be wrong about: only one of
    // the two may be open.
    CheatManager::AddButton("Ad", "", "Ads toggle", [] {});
    CheatManager::BuildCanvas();
    menu->Enable();
    Frames(3);
    EXPECT_EQ(menu->FindWindow("Cheat Menu")->IsActive(), true);  // the first window built
    Tap(Button("Cheat Menu", "Add RateUs")->LastDrawnRect()->Centre());
    ASSERT_NE(Button("Cheat Menu", "RateUs"), nullptr);
    // The rebuilt menu stays open on one window.
    EXPECT_TRUE(menu->FindWindow("Cheat Menu")->IsActive());
    EXPECT_FALSE(menu->FindWindow("Ad")->IsActive());
    // The new button has not necessarily been drawn yet, and its rectangle is needed for the next
    // tap.
    Frames(2);
    Tap(Button("Cheat Menu", "RateUs")->LastDrawnRect()->Centre());
    EXPECT_EQ(rated, 1);
}

TEST_F(CheatManagerTest, RegisteringAPathAgainReplacesItsActionAndAKeyMovesToTheNewButton) {
    engine::LogCapture log;
    std::vector<std::string> ran;
    CheatManager::AddButton(
        "Level Manipulation", "", "Restart", [&] { ran.push_back("old"); }, Key::R);
    // The path is the same, so the entry is overwritten in place: still one item, no second
    // button, and no warning because the key stays with its path.
    CheatManager::AddButton(
        "Level Manipulation", "", "Restart", [&] { ran.push_back("new"); }, Key::R);
    EXPECT_EQ(menu->ItemPaths("Level Manipulation")->size(), 1u);
    // Shortcuts work from the registry at once; no canvas has been built at this point.
    Press(Key::R);
    EXPECT_EQ(ran, (std::vector<std::string>{"new"}));
    EXPECT_TRUE(log.Lines().empty());

    // This is a different path claiming a key in use. The later registration wins, and the move is
    // logged since the older button loses its shortcut.
    CheatManager::AddButton(
        "Level Manipulation", "", "Reload", [&] { ran.push_back("reload"); }, Key::R);
    EXPECT_TRUE(log.Contains("key R moves"));
    ASSERT_NE(menu->ShortcutPath(Key::R), nullptr);
    EXPECT_EQ(*menu->ShortcutPath(Key::R), "Level Manipulation//Reload.button");
    CheatManager::BuildCanvas();
    EXPECT_NE(Button("Level Manipulation", "Reload (R)"), nullptr);
    // The older button remains usable by click, but its label no longer carries "(R)".
    EXPECT_NE(Button("Level Manipulation", "Restart"), nullptr);
    Press(Key::R);
    EXPECT_EQ(ran, (std::vector<std::string>{"new", "reload"}));
}

TEST_F(CheatManagerTest, ASecondMenuDestroysItself) {
    // A tracking reference is needed here, since a plain pointer would dangle once the second menu
    // is gone and could not be asked whether it is alive.
    engine::Ref<CheatManager> second =
        e.CreateObject("CheatManager 2")->AddComponent<CheatManager>();
    e.Step(kFrame);
    EXPECT_EQ(CheatManager::Instance(), menu);
    EXPECT_FALSE(second.IsAlive());
    // One callback remains, so the rejected menu does not draw on top of the first.
    EXPECT_EQ(e.GetSystem<engine::DebugUi>()->DrawCallbackCount(), 1u);
}

TEST(CheatElements, SpaceHeightsAreNeverNegative) {
    // NaN and infinity become 0 like negative heights. A lower bound alone would let infinity
    // through to the layout.
    const std::pair<float, float> cases[] = {
        {2.5f, 2.5f}, {0.0f, 0.0f}, {-4.0f, 0.0f}, {std::nanf(""), 0.0f}, {INFINITY, 0.0f}};
    for (const auto& [given, height] : cases) {
        cheat::Space s;
        s.SetSpace(given);
        EXPECT_EQ(s.Height(), height) << given;
    }
}

TEST(CheatKeyNames, NameEveryKeyLikeItsEnumValue) {
    // The cases take the ends of the letter, digit and function key ranges, where an offset error
    // would show. The end marker Count and a number outside the enumeration must give "None" and
    // not read past the names.
    const std::pair<Key, const char*> cases[] = {
        {Key::Unknown, "None"},
        {Key::Escape, "Escape"},
        {Key::Down, "Down"},
        {Key::F1, "F1"},
        {Key::F12, "F12"},
        {Key::A, "A"},
        {Key::R, "R"},
        {Key::Z, "Z"},
        {Key::Num0, "Num0"},
        {Key::Num9, "Num9"},
        {Key::MouseRight, "MouseRight"},
        {Key::Count, "None"},
        {static_cast<Key>(999), "None"},
    };
    for (const auto& [key, name] : cases) EXPECT_EQ(KeyName(key), name);
}

}  // namespace
}  // namespace fletch
