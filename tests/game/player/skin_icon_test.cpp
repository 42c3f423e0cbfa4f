// Skin icons: the row-span painter gives every shipped bow's and hand's picture pixel for
// pixel as the plain scan of each triangle's box, at tile size and small.

#include "game/player/skin_models.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/ui/ui_texture.h"
#include "game/progression/gift_data.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <functional>
#include <string>
#include <vector>

namespace fletch::skin_models {
namespace {

// Each case pairs a label with a function that builds one model under a given parent. The test
// makes twelve of them, six bows and six hands, and draws each from three views at two sizes, once
// with `IconScan::RowSpans` and once with `IconScan::WholeBox`. The whole-box picture serves as
// the reference for the other, which makes 72 comparisons in all.
struct IconCase {
    std::string name;
    std::function<engine::SceneObject&(engine::Transform&)> build;
};

TEST(SkinIcon, RowSpansPaintTheSamePictureAsTheWholeBoxScan) {
    engine::EngineConfig config;
    config.headless = true;
    engine::Engine e(config);
    std::vector<IconCase> cases;
    for (KillEffect k : {KillEffect::Default, KillEffect::Freese, KillEffect::Electro,
                         KillEffect::Cupid, KillEffect::Poison, KillEffect::NANO})
        cases.push_back(
            {"bow " + std::to_string(static_cast<int>(k)),
             [k](engine::Transform& t) -> engine::SceneObject& { return BuildBowModel(t, k); }});
    for (HandType h : {HandType::Default, HandType::Deadpool, HandType::Lizard, HandType::Butler,
                       HandType::Squid, HandType::NANO})
        cases.push_back(
            {"hand " + std::to_string(static_cast<int>(h)),
             [h](engine::Transform& t) -> engine::SceneObject& { return BuildHandModel(t, h); }});
    // The views the game uses, and one turned so that long parts cross the rows at a slant.
    const glm::quat views[] = {glm::angleAxis(glm::radians(-35.0f), glm::vec3(0, 0, 1)) *
                                   glm::angleAxis(glm::radians(-80.0f), glm::vec3(0, 1, 0)),
                               glm::angleAxis(glm::radians(45.0f), glm::vec3(0, 0, 1)) *
                                   glm::angleAxis(glm::radians(-90.0f), glm::vec3(1, 0, 0)),
                               glm::angleAxis(glm::radians(17.0f), glm::vec3(1, 1, 0.3f))};
    for (const IconCase& c : cases) {
        engine::SceneObject* holder = e.CreateObject("Studio");
        // Switched off before the model is built under it, so the model takes no active part in
        // the scene; the icon has to be drawn from an inactive hierarchy.
        holder->SetActive(false);
        engine::SceneObject& model = c.build(holder->GetTransform());
        for (const glm::quat& view : views) {
            // The small size shrinks triangles to a few pixels, where the choice of edge pixels
            // matters most.
            for (int size : {200, 37}) {
                SCOPED_TRACE(c.name + " at " + std::to_string(size));
                auto spans = RenderModelIcon(model, size, view, IconScan::RowSpans);
                auto box = RenderModelIcon(model, size, view, IconScan::WholeBox);
                ASSERT_TRUE(spans && box);
                const std::vector<uint8_t>& expected = box->Pixels();
                std::size_t opaque = 0;
                // Pixels are four bytes with alpha last, so the count starts at index 3 and steps
                // by 4.
                for (std::size_t i = 3; i < expected.size(); i += 4) opaque += expected[i] != 0;
                // Two blank pictures would also be equal, so more than a fiftieth of the pixels
                // must be covered: over 800 of 40,000 at size 200, over 27 of 1,369 at size 37.
                EXPECT_GT(opaque, expected.size() / 4 / 50) << "the model fills the picture";
                // Colour and alpha must match byte for byte, with no tolerance.
                EXPECT_TRUE(spans->Pixels() == expected);
            }
        }
        // Removes the model with its holder, so the twelve do not pile up in one engine.
        e.Destroy(holder);
    }
}

}  // namespace
}  // namespace fletch::skin_models
