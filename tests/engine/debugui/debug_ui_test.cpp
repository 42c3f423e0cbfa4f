// The developer overlay driven headless from the engine's injected pointer and keys.

#include "engine/debugui/debug_ui.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace engine {
namespace {

// Counts the presses and releases a game behaviour would act on (those no overlay took).
class GamePointer : public Behaviour {
public:
    int presses = 0;
    int releases = 0;

protected:
    void Update() override {
        // This check has to come first: without it the counters would also include gestures that
        // the overlay has taken, and the tests could not tell who got them.
        if (Input::PointerOverUi()) return;
        if (Input::PointerPressed()) ++presses;
        if (Input::PointerReleased()) ++releases;
    }
};

// One debug window at pixels (100, 100)..(400, 300) with one button in it.
class DebugUiTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The overlay is fetched from the engine, and the scale is fixed at 1 so that the pixel
        // positions below do not depend on the screen size.
        ui = &DebugUi::Get(e);
        ui->SetScale(1.0f);
        game = e.CreateObject("Game")->AddComponent<GamePointer>();
        // The id is kept so that a test can remove this window again. The callback counts into the
        // fixture through `this`.
        windowCallback = ui->AddDrawCallback([this] {
            ImGui::SetNextWindowPos(ImVec2(100, 100));
            ImGui::SetNextWindowSize(ImVec2(300, 200));
            ImGui::Begin("Tools", nullptr,
                         ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoResize |
                             ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoTitleBar);
            ImGui::SetCursorScreenPos(ImVec2(150, 150));
            if (ImGui::Button("Press me", ImVec2(100, 50))) ++clicks;
            ImGui::End();
        });
        Frames(3);  // a new window takes part in hovering from its second frame
    }

    void Frames(int n) { e.Run(n, 1.0f / 60); }
    // Queues one event and runs one frame, so the overlay and the game have both handled it when
    // this returns. Events that must share a frame are queued on the engine directly instead.
    void Pointer(PointerAction a, glm::vec2 at) {
        e.QueuePointer({a, at});
        Frames(1);
    }

    Engine e;
    DebugUi* ui = nullptr;
    GamePointer* game = nullptr;
    uint64_t windowCallback = 0;
    int clicks = 0;

    // The button covers (150, 150)..(250, 200), so this is its centre. The next point is inside
    // the window, which ends at (400, 300), but left of and below the button. The last lies below
    // the window. Moving the window or button in SetUp means moving these too.
    const glm::vec2 onButton{200, 175};
    const glm::vec2 inWindowBesideButton{120, 280};
    const glm::vec2 outside{270, 700};
};

TEST_F(DebugUiTest, ClicksComeFromTheInjectedPointer) {
    struct Gesture {
        const char* name;
        // An empty inner list is a frame without events, during which the pointer stays as it was.
        std::vector<std::vector<PointerEvent>> frames;  // events queued before each frame
        int clicks;
    };
    using A = PointerAction;
    const Gesture gestures[] = {
        {"press and release on the button", {{{A::Down, onButton}}, {{A::Up, onButton}}}, 1},
        {"press and release within one frame", {{{A::Down, onButton}, {A::Up, onButton}}, {}}, 1},
        {"held over several frames", {{{A::Down, onButton}}, {}, {}, {{A::Up, onButton}}}, 1},
        {"released beside the button",
         {{{A::Down, onButton}},
          {{A::Move, inWindowBesideButton}},
          {{A::Up, inWindowBesideButton}}},
         0},
        {"pressed outside, released on the button", {{{A::Down, outside}}, {{A::Up, onButton}}}, 0},
    };
    for (const Gesture& g : gestures) {
        SCOPED_TRACE(g.name);
        clicks = 0;
        for (const auto& events : g.frames) {
            for (const PointerEvent& ev : events) e.QueuePointer(ev);
            Frames(1);
        }
        // Idle frames let a click that is reported late still be counted, and would also show a
        // click counted twice.
        Frames(2);
        EXPECT_EQ(clicks, g.clicks);
    }
}

TEST_F(DebugUiTest, AWindowUnderThePointerTakesThePressFromTheGame) {
    Pointer(PointerAction::Down, inWindowBesideButton);
    EXPECT_TRUE(ui->PointerOverWindow());
    EXPECT_TRUE(ui->PointerCaptured());
    Pointer(PointerAction::Up, inWindowBesideButton);
    // Both halves of the gesture are kept from the game, so it never sees a release without its
    // press.
    EXPECT_EQ(game->presses, 0);
    EXPECT_EQ(game->releases, 0);

    Pointer(PointerAction::Down, outside);
    EXPECT_FALSE(ui->PointerOverWindow());
    Pointer(PointerAction::Up, outside);
    EXPECT_EQ(game->presses, 1);
    EXPECT_EQ(game->releases, 1);
}

TEST_F(DebugUiTest, AGestureBelongsToWhereItBegan) {
    // Begun on the window, dragged off and released in the game's area: the game sees none.
    Pointer(PointerAction::Down, onButton);
    Pointer(PointerAction::Move, outside);
    EXPECT_TRUE(e.GetInput().consumedByUi);
    Pointer(PointerAction::Up, outside);
    EXPECT_EQ(game->presses, 0);
    EXPECT_EQ(game->releases, 0);

    // Begun in the game, dragged over the window: the game keeps it to the release.
    Pointer(PointerAction::Down, outside);
    Pointer(PointerAction::Move, onButton);
    EXPECT_FALSE(e.GetInput().consumedByUi);
    Pointer(PointerAction::Up, onButton);
    EXPECT_EQ(game->presses, 1);
    EXPECT_EQ(game->releases, 1);
    // The button saw a release but no press of its own, so even after two more frames it must not
    // report a click.
    Frames(2);
    EXPECT_EQ(clicks, 0);
}

TEST_F(DebugUiTest, WithoutCallbacksNoFrameIsBuiltAndNothingIsTaken) {
    // These figures come from the frames that SetUp ran with the window callback in place.
    EXPECT_TRUE(ui->LastFrameStats().built);
    EXPECT_GT(ui->LastFrameStats().vertices, 0);
    ASSERT_TRUE(ui->RemoveDrawCallback(windowCallback));
    // Removing the same id again reports false and does no harm.
    EXPECT_FALSE(ui->RemoveDrawCallback(windowCallback));
    Frames(1);
    EXPECT_FALSE(ui->LastFrameStats().built);
    // The button was drawn here a frame ago. With no callback left there is no window to hit, so
    // the press goes to the game.
    Pointer(PointerAction::Down, onButton);
    EXPECT_FALSE(e.GetInput().consumedByUi);
    EXPECT_EQ(game->presses, 1);
}

TEST_F(DebugUiTest, CallbacksRunInOrderWithTheOverlayContextCurrent) {
    // Another ImGui context (the game's interface has one) stays current outside the overlay.
    ImGuiContext* other = ImGui::CreateContext();
    ImGui::SetCurrentContext(other);
    std::vector<std::string> calls;
    ImGuiContext* seen = nullptr;
    uint64_t second = 0;
    // Captures by reference: `second` gets its id only after this call, and the lambda must read
    // the value it has when the frame runs. The callbacks stay registered, so no frame may run
    // once these locals are gone.
    ui->AddDrawCallback([&] {
        calls.push_back("first");
        seen = ImGui::GetCurrentContext();
        ui->RemoveDrawCallback(second);  // removed before its turn: not called
        ui->AddDrawCallback([&] { calls.push_back("added"); });
    });
    second = ui->AddDrawCallback([&] { calls.push_back("second"); });
    Frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"first"}));
    EXPECT_EQ(seen, ui->Context());
    EXPECT_EQ(ImGui::GetCurrentContext(), other);
    calls.clear();
    Frames(1);
    // The first callback runs again and adds one more. The one added in the previous frame now has
    // its turn, while the new one waits for the next frame, so "added" appears once.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
    // An empty function is not registered, and 0 is the id that says so.
    EXPECT_EQ(ui->AddDrawCallback({}), 0u);
    // The context is made not current before it is destroyed, so nothing goes on using freed
    // memory.
    ImGui::SetCurrentContext(nullptr);
    ImGui::DestroyContext(other);
}

TEST_F(DebugUiTest, AThrowingOrUnbalancedCallbackLeavesTheOverlayUsable) {
    LogCapture log;
    const uint64_t thrower = ui->AddDrawCallback([] {
        ImGui::Begin("Broken");
        ImGui::PushID("left pushed");
        // The throw leaves both the window and the pushed id open, so the overlay has two things
        // to unwind before its next frame.
        throw std::runtime_error("cheat failed");
    });
    EXPECT_THROW(Frames(1), std::runtime_error);
    // No context was current before the frame, so null shows that the previous state came back
    // even though the exception cut the frame short.
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
    ui->RemoveDrawCallback(thrower);
    // Left without End on purpose. It stays registered, so the click below has to work with the
    // window left open in every frame.
    ui->AddDrawCallback([] { ImGui::Begin("Never ended"); });
    Frames(2);
    EXPECT_TRUE(log.Contains("Never ended"));
    // The overlay still clicks.
    Pointer(PointerAction::Down, onButton);
    Pointer(PointerAction::Up, onButton);
    Frames(1);
    EXPECT_EQ(clicks, 1);
}

TEST_F(DebugUiTest, TheRightMouseButtonAndKeysReachImGui) {
    bool rightDown = false, escapeDown = false;
    // The state is read inside a callback because the overlay's context is current only there.
    ui->AddDrawCallback([&] {
        rightDown = ImGui::IsMouseDown(ImGuiMouseButton_Right);
        escapeDown = ImGui::IsKeyDown(ImGui::GetKeyIndex(ImGuiKey_Escape));
    });
    e.QueueKey({Key::MouseRight, true});
    e.QueueKey({Key::Escape, true});
    Frames(1);
    EXPECT_TRUE(rightDown);
    EXPECT_TRUE(escapeDown);
    e.QueueKey({Key::MouseRight, false});
    e.QueueKey({Key::Escape, false});
    Frames(1);
    EXPECT_FALSE(rightDown);
    EXPECT_FALSE(escapeDown);
}

TEST(DebugUiScale, FollowsTheScreenUnlessSet) {
    struct Case {
        int height;
        float requested;
        float scale;
    };
    // A request of 0 means automatic: the scale then grows with the height, from 1.0 at 480 up to
    // 4.0 at 8000. Explicit requests win over the height but are held to 0.5..4.0, so 0.1 gives
    // 0.5 and 9.0 gives 4.0.
    const Case cases[] = {{960, 0, 1.25f},   {480, 0, 1.0f},    {1920, 0, 2.75f}, {8000, 0, 4.0f},
                          {960, 2.0f, 2.0f}, {960, 0.1f, 0.5f}, {960, 9.0f, 4.0f}};
    for (const Case& c : cases) {
        EngineConfig config;
        config.screenWidth = c.height * 9 / 16;
        config.screenHeight = c.height;
        Engine e(config);
        DebugUi& ui = DebugUi::Get(e);
        ui.SetScale(c.requested);
        EXPECT_FLOAT_EQ(ui.Scale(), c.scale) << c.height << " " << c.requested;
    }
}

}  // namespace
}  // namespace engine
