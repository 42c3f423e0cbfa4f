// The game's screens in windows of every shape: landscape monitors, square and resized
// windows, tall phones with and without a notch. The interface keeps to the play area (and
// clear of the notch), nothing overlaps that does not overlap on the 1080 x 1920 design
// screen, and a click at a button's centre, sent as the window reports it, presses it.

#include "game_scene_fixture.h"

#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "ui/pages/skin_selector_window.h"
#include "ui/pages/tap_to_start.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace fletch {
namespace {

using testing_pages::GameScene;

struct Shape {
    const char* name;
    int width, height;  // window pixels
    engine::SafeInsets notch;
};

const Shape kShapes[] = {
    {"540x960", 540, 960, {}},
    {"720x1280", 720, 1280, {}},
    {"1280x720 fullscreen", 1280, 720, {}},
    {"1000x600", 1000, 600, {}},
    {"1080x2400", 1080, 2400, {}},
    {"600x600", 600, 600, {}},
    {"1080x2400 with a notch and a home bar", 1080, 2400, {130, 70, 0, 0}},
    {"1080x1920 with a notch", 1080, 1920, {130, 0, 0, 0}},
};

engine::EngineConfig WindowOf(int width, int height) {
    engine::EngineConfig c;
    c.screenWidth = width;
    c.screenHeight = height;
    return c;
}

// An element of the interface as a player sees it: where it is, in canvas units of the
// design screen (so shapes compare), and whether it lies on the screen at all.
struct Seen {
    engine::UiRect rect;  // play-area pixels
    bool covers = false;  // a layer over the whole screen (dims, tap areas)
};

std::string PathOf(const engine::Transform& t) {
    std::string path = t.GetSceneObject().Name();
    for (const engine::Transform* p = t.Parent(); p; p = p->Parent())
        path = p->GetSceneObject().Name() + "/" + path;
    return path;
}

// Every shown element with something drawn on it, under the pages canvas.
std::map<std::string, Seen> Look(GameScene& g) {
    std::map<std::string, Seen> out;
    engine::SceneObject* root = g.ui->Find("UI");
    EXPECT_NE(root, nullptr);
    if (!root) return out;
    const engine::PixelRect play{0, 0, g.e.ScreenWidth(), g.e.ScreenHeight()};
    std::vector<engine::RectTransform*> rects;
    root->GetComponentsInChildren(rects, false);
    for (engine::RectTransform* rt : rects) {
        if (!rt->GetSceneObject().ActiveInHierarchy()) continue;
        bool drawn = false;
        for (engine::Graphic* gr : rt->Graphics()) drawn |= gr->Enabled() && gr->color.a > 0.02f;
        if (!drawn) continue;
        Seen s;
        s.rect = rt->ScreenRect();
        s.covers = rt->coverScreen ||
                   (s.rect.width >= play.width * 0.95f && s.rect.height >= play.height * 0.6f);
        out[PathOf(rt->GetTransform())] = s;
    }
    return out;
}

bool Inside(const engine::UiRect& r, const engine::PixelRect& area, float slack = 1.0f) {
    return r.x >= area.x - slack && r.y >= area.y - slack &&
           r.x + r.width <= area.x + area.width + slack &&
           r.y + r.height <= area.y + area.height + slack;
}

// Overlap in canvas units (pixels over the canvas's scale), more than a sliver either way.
bool Overlap(const engine::UiRect& a, const engine::UiRect& b, float pixelsPerUnit) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    constexpr float kSliver = 4.0f;  // canvas units
    return w > kSliver * pixelsPerUnit && h > kSliver * pixelsPerUnit;
}

std::set<std::pair<std::string, std::string>> Overlaps(const std::map<std::string, Seen>& seen,
                                                       float pixelsPerUnit) {
    std::set<std::pair<std::string, std::string>> out;
    for (auto a = seen.begin(); a != seen.end(); ++a) {
        if (a->second.covers) continue;
        for (auto b = std::next(a); b != seen.end(); ++b)
            if (!b->second.covers && Overlap(a->second.rect, b->second.rect, pixelsPerUnit))
                out.insert({a->first, b->first});
    }
    return out;
}

float PixelsPerUnit(GameScene& g) {
    auto* canvas = g.ui->Find("UI")->GetComponent<engine::Canvas>();
    return canvas ? canvas->ScaleFactor() : 1.0f;
}

// The start screen and, after the tap, the gameplay overlay: what each shows.
struct Screens {
    std::map<std::string, Seen> start, play;
    float pixelsPerUnit = 1.0f;
    engine::PixelRect safe;
};

Screens LookAtScreens(const Shape& shape) {
    GameScene g(0, WindowOf(shape.width, shape.height));
    g.e.SetSafeInsets(shape.notch);
    // The game is portrait in every window: never wider than 9:16.
    EXPECT_LE(g.e.ScreenWidth() * 16, g.e.ScreenHeight() * 9 + 16);
    EXPECT_EQ(g.e.ScreenHeight(), shape.height);
    g.Run(1.0f);
    Screens s;
    s.start = Look(g);
    s.pixelsPerUnit = PixelsPerUnit(g);
    s.safe = g.e.GetScreenLayout().SafeRect();
    EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    g.Tap({g.e.ScreenWidth() * 0.5f, g.e.ScreenHeight() * 0.45f});
    g.Run(1.0f);
    EXPECT_EQ(g.gm->GetGameState(), GameState::Gameplay);
    s.play = Look(g);
    return s;
}

TEST(WindowShapes, TheInterfaceKeepsToThePlayAreaAndOverlapsNothingNewInAnyShape) {
    const Screens design = LookAtScreens({"1080x1920", 1080, 1920, {}});
    ASSERT_GT(design.start.size(), 5u);
    ASSERT_GT(design.play.size(), 2u);
    const auto designStart = Overlaps(design.start, design.pixelsPerUnit);
    const auto designPlay = Overlaps(design.play, design.pixelsPerUnit);
    const engine::PixelRect designArea{0, 0, 1080, 1920};
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        const Screens s = LookAtScreens(shape);
        for (const auto* pair : {&s.start, &s.play}) {
            const bool start = pair == &s.start;
            const auto& designSeen = start ? design.start : design.play;
            for (const auto& [path, seen] : *pair) {
                const auto d = designSeen.find(path);
                if (d == designSeen.end() || seen.covers) continue;
                // What is on the design screen is on this one, clear of its unsafe edges.
                if (Inside(d->second.rect, designArea))
                    EXPECT_TRUE(Inside(seen.rect, s.safe))
                        << path << " at " << seen.rect.x << "," << seen.rect.y << " "
                        << seen.rect.width << "x" << seen.rect.height;
            }
            const auto& designPairs = start ? designStart : designPlay;
            for (const auto& p : Overlaps(*pair, s.pixelsPerUnit))
                EXPECT_TRUE(designPairs.contains(p)) << (start ? "start screen: " : "gameplay: ")
                                                     << p.first << " overlaps " << p.second;
        }
    }
}

TEST(WindowShapes, AClickAtAButtonsCentreInTheWindowPressesItAndTheBarsDoNothing) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        GameScene g(0, WindowOf(shape.width, shape.height));
        g.e.SetSafeInsets(shape.notch);
        g.Run(0.5f);
        const engine::ScreenLayout& layout = g.e.GetScreenLayout();
        auto click = [&](glm::vec2 window) {
            g.e.QueueWindowPointer({engine::PointerAction::Down, window});
            g.e.Step(testing_pages::kDt);
            g.e.QueueWindowPointer({engine::PointerAction::Up, window});
            g.e.Step(testing_pages::kDt);
        };
        // The bars beside the play area take nothing: the level does not start.
        if (layout.playArea.x > 0) {
            click({layout.playArea.x * 0.5f, layout.windowHeight * 0.5f});
            click({layout.windowWidth - layout.playArea.x * 0.5f, layout.windowHeight * 0.5f});
            g.Run(0.3f);
            EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
        }
        // The skins button opens the skin window.
        SkinSelectorWindow* skins = g.gm->GetTapToStart()->BowSelectorWindow();
        ASSERT_NE(skins, nullptr);
        EXPECT_FALSE(skins->IsShown());
        click(layout.PlayToWindow(g.CentreOf("UI/TapToStart/SkinsButton")));
        g.Run(0.3f);
        EXPECT_TRUE(skins->IsShown());
        EXPECT_EQ(g.gm->GetGameState(), GameState::TapToPlay);
    }
}

TEST(WindowShapes, AResizeDuringPlayKeepsTheScreensInPlace) {
    GameScene g(0, WindowOf(720, 1280));
    g.Run(0.5f);
    g.Tap({360.0f, 576.0f});
    g.Run(0.5f);
    ASSERT_EQ(g.gm->GetGameState(), GameState::Gameplay);
    const std::map<std::string, Seen> before = Look(g);
    // To a landscape window and back: the overlay follows each shape and comes back whole.
    g.e.SetScreenSize(1280, 720);
    g.Run(0.2f);
    const std::map<std::string, Seen> wide = Look(g);
    const engine::PixelRect play{0, 0, g.e.ScreenWidth(), g.e.ScreenHeight()};
    for (const auto& [path, seen] : wide)
        if (!seen.covers && Inside(before.at(path).rect, {0, 0, 720, 1280}))
            EXPECT_TRUE(Inside(seen.rect, play)) << path;
    g.e.SetScreenSize(720, 1280);
    g.Run(0.2f);
    const std::map<std::string, Seen> after = Look(g);
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [path, seen] : before) {
        SCOPED_TRACE(path);
        const engine::UiRect& r = after.at(path).rect;
        EXPECT_NEAR(r.x, seen.rect.x, 0.5f);
        EXPECT_NEAR(r.y, seen.rect.y, 0.5f);
        EXPECT_NEAR(r.width, seen.rect.width, 0.5f);
    }
    EXPECT_EQ(g.gm->GetGameState(), GameState::Gameplay);
}

}  // namespace
}  // namespace fletch
