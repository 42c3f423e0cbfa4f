// The aim marker on the screen canvas: shown over the aim point by the styles that show it,
// never by the one that does not, and hidden when the aim resets.

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builders.h"
#include "game/player/aim_controller.h"

#include <gtest/gtest.h>

namespace fletch {
namespace {

struct Case {
    const char* name;
    ShootingInputType style;
    bool shown;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class AimMarkerTest : public ::testing::TestWithParam<Case> {};

TEST_P(AimMarkerTest, SitsOverTheAimPointWhenItsStyleShowsIt) {
    engine::EngineConfig config;
    config.headless = true;
    config.screenWidth = 540;
    config.screenHeight = 960;
    engine::Engine e(config);
    engine::Canvas* canvas = engine::CreateCanvas(e, "UI", 0, {1080.0f, 1920.0f}, 0.0f);
    engine::RectTransform* sprite =
        engine::CreateUiElement(canvas->GetSceneObject().GetTransform(), "AimSprite");
    auto* aim = e.CreateObject("Aim")->AddComponent<AimController>();
    aim->_shootingInputType = GetParam().style;
    aim->SetAimSprite(sprite);
    e.Step(1.0f / 60);
    EXPECT_FALSE(sprite->GetSceneObject().ActiveSelf());

    // The finger a quarter in from the left, a quarter down from the top.
    const glm::vec2 pointer(135.0f, 240.0f);
    aim->Aiming({0.0f, 0.0f}, pointer);
    ASSERT_EQ(sprite->GetSceneObject().ActiveSelf(), GetParam().shown);
    if (GetParam().shown) {
        const glm::vec2 size = canvas->Size();
        const glm::vec2 percent = aim->CurrentAimPercentPoint();
        EXPECT_NEAR(sprite->anchoredPosition.x, size.x * percent.x, 0.01f);
        // Canvas units grow up from the bottom, screen pixels down from the top.
        EXPECT_NEAR(sprite->anchoredPosition.y, size.y * (1.0f - percent.y), 0.01f);
        EXPECT_GT(sprite->anchoredPosition.y, size.y * 0.5f);  // in the upper half
    }
    aim->ResetAim();
    EXPECT_FALSE(sprite->GetSceneObject().ActiveSelf());
}

INSTANTIATE_TEST_SUITE_P(Styles, AimMarkerTest,
                         ::testing::Values(Case{"WithoutAim", ShootingInputType::WithoutAim, false},
                                           Case{"AimBetweenCenterAndTap",
                                                ShootingInputType::AimBetweenCenterAndTap, true},
                                           Case{"AimTapPosition", ShootingInputType::AimTapPosition,
                                                true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fletch
