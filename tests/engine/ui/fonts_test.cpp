// The shared font atlas: an interface is made at once while its glyphs bake (the start of a
// headless game never waits for them); what reads the glyphs waits for the bake.

#include "engine/core/engine.h"
#include "engine/ui/ui_internal.h"
#include "engine/ui/ui_system.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <memory>
#include <string_view>

namespace engine {
namespace {

TEST(UiFonts, AnInterfaceIsMadeBeforeTheGlyphsAndTheFirstMeasureBakesThem) {
    // The fonts bake once per process, so this needs a process of its own (ctest gives each
    // test one); among other tests one of them may have baked the fonts already.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() > 1)
        GTEST_SKIP() << "run on its own (ctest runs it so)";
    auto engine = std::make_unique<Engine>(EngineConfig{});
    UiSystem& ui = UiSystem::Get(*engine);
    engine->Step(1.0f / 60.0f);
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(ui.Context());
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ImGui::SetCurrentContext(previous);
    ASSERT_EQ(atlas, ui_detail::SharedFontAtlas());
    EXPECT_FALSE(atlas->IsBuilt()) << "making the interface baked the fonts";

    auto measure = [](std::string_view text, float lineSpacing) {
        return ui_detail::MeasureLines(text.data(), text.data() + text.size(), 28.0f, false,
                                       lineSpacing);
    };
    const glm::vec2 one = measure("Tap", 1.0f);
    EXPECT_TRUE(atlas->IsBuilt());
    EXPECT_GT(one.x, 20.0f);
    EXPECT_FLOAT_EQ(one.y, 28.0f);
    // Built once: the same measure again, and two lines are one line spacing taller.
    EXPECT_EQ(measure("Tap", 1.0f), one);
    EXPECT_FLOAT_EQ(measure("Tap\nto play", 1.5f).y, 28.0f * 2.5f);
}

}  // namespace
}  // namespace engine
