#include "core/input/input_controller.h"

#include "engine/core/engine.h"

#include <gtest/gtest.h>

#include <vector>

namespace fletch {
namespace {

struct InputControllerTest : ::testing::Test {
    engine::Engine e;
    InputController* input = e.CreateObject("InputController")->AddComponent<InputController>();
    std::vector<std::string> events;
    std::vector<TouchData> holds;
    std::vector<TouchData> releases;

    void SetUp() override {
        input->OnTouched.Add([this](const TouchData&) { events.push_back("touched"); });
        input->OnTouchHold.Add([this](const TouchData& t) {
            events.push_back("hold");
            holds.push_back(t);
        });
        input->OnTouchReleased.Add([this](const TouchData& t) {
            events.push_back("released");
            releases.push_back(t);
        });
        e.Step(0.01f);
    }
    void Frame(engine::PointerAction a, glm::vec2 p) {
        e.QueuePointer({a, p});
        e.Step(0.01f);
    }
};

TEST_F(InputControllerTest, HoldSeesDragDataOneFrameLate) {
    Frame(engine::PointerAction::Down, {100, 100});            // frame 1
    Frame(engine::PointerAction::Move, {130, 100});            // frame 2: 30 right
    Frame(engine::PointerAction::Move, {130, 60});             // frame 3: 40 up (y down)
    Frame(engine::PointerAction::Move, {130, 60});             // frame 4 sees frame 3's sample
    ASSERT_EQ(holds.size(), 4u);
    EXPECT_FALSE(holds[0].IsTouching());  // the blank snapshot of the press
    EXPECT_TRUE(holds[1].IsTouching());
    EXPECT_EQ(holds[1].DragDelta(), glm::vec2(0, 0));  // first sample has no predecessor
    EXPECT_EQ(holds[2].DragDelta(), glm::vec2(30, 0));
    EXPECT_EQ(holds[3].DragDelta(), glm::vec2(0, -40));
    EXPECT_FLOAT_EQ(holds[3].SummaryDragDistance(), 70.0f);
    EXPECT_EQ(events.front(), "touched");

    Frame(engine::PointerAction::Up, {130, 60});
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_TRUE(releases[0].IsTouching());  // the last snapshot of the touch
    EXPECT_FALSE(input->GetTouchData().IsTouching());
}

TEST_F(InputControllerTest, StillFingerGivesZeroDeltasAndDurationCountsFromRelease) {
    Frame(engine::PointerAction::Down, {50, 50});
    for (int i = 0; i < 10; ++i) e.Step(0.01f);
    for (size_t i = 1; i < holds.size(); ++i) {
        EXPECT_EQ(holds[i].DragDelta(), glm::vec2(0, 0));
        EXPECT_FLOAT_EQ(holds[i].SummaryDragDistance(), 0.0f);
    }
    Frame(engine::PointerAction::Up, {50, 50});
    const double releasedAt = engine::Time::GameTime();
    e.Run(5, 0.1f);
    EXPECT_NEAR(input->GetTouchData().TouchDurationScaled(), engine::Time::GameTime() - releasedAt,
                1e-4);
}

// The tap on the start screen's tap area both starts the level and begins the aim, so a
// press the interface claimed is still followed; whether it may aim is the weapon's call.
TEST_F(InputControllerTest, PressOnTheInterfaceIsStillFollowed) {
    e.QueuePointer({engine::PointerAction::Down, {10, 10}});
    // The interface claims the press before behaviours run.
    struct Claim : engine::EngineSystem {
        void PreUpdate() override {
            auto& in = engine::Engine::Current().GetInput();
            if (in.pressedThisFrame) in.consumedByUi = true;
        }
    };
    e.AddSystem<Claim>();
    e.Step(0.01f);
    Frame(engine::PointerAction::Up, {10, 10});
    EXPECT_EQ(events, (std::vector<std::string>{"touched", "hold", "released"}));
}

TEST_F(InputControllerTest, SecondControllerRemovesItselfAndFirstKeepsSubscribers) {
    engine::SceneObject* second = e.CreateObject("InputController2");
    second->AddComponent<InputController>();
    engine::Ref<engine::SceneObject> ref(second);
    Frame(engine::PointerAction::Down, {1, 1});
    EXPECT_FALSE(ref);
    EXPECT_EQ(InputController::Instance(), input);
    EXPECT_EQ(std::count(events.begin(), events.end(), "touched"), 1);
}

}  // namespace
}  // namespace fletch
