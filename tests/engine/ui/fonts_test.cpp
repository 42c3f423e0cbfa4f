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

TEST(UiFonts, EverySizeHoldsBasicLatinAndNothingMore) {
    // Every text of the game is Basic Latin; the 96 Latin-1 signs and letters would be half
    // the atlas's texels (in the GL's memory for good).
    ui_detail::WaitForFonts();
    for (const bool bold : {false, true}) {
        for (const float size : {18.0f, 28.0f, 42.0f, 64.0f, 96.0f}) {
            SCOPED_TRACE(testing::Message() << (bold ? "bold " : "regular ") << size);
            ImFont* font = ui_detail::PickFont(size, bold);
            ASSERT_NE(font, nullptr);
            EXPECT_FLOAT_EQ(font->FontSize, size);
            for (ImWchar c = 0x20; c <= 0x7E; ++c)
                EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << "missing " << char(c);
            for (const ImWchar c : {ImWchar(0xA0), ImWchar(0xE9), ImWchar(0xFF)})
                EXPECT_EQ(font->FindGlyphNoFallback(c), nullptr) << "baked U+" << int(c);
        }
    }
}

}  // namespace
}  // namespace engine
