/*
 * Checks that an Emotion built from pairs of texture name and value puts the matching name on its
 * FaceTextureSlot. When two entries share a value the first one wins, and a value without an entry
 * clears the name. The slot's change counter shows that one switch makes one change.
 */
#include "core/animation/emotion.h"

#include "engine/core/engine.h"

#include <gtest/gtest.h>

namespace fletch {
namespace {

enum class Face : int32_t { Calm = 0, Alert = 1, Dead = 2 };

}  // namespace

// A specialization has to be declared in a namespace that encloses the template, so the anonymous
// namespace is closed before it.
template <>
struct EnumNames<Face> {
    static constexpr std::string_view TypeName = "Face";
    static constexpr std::array<EnumEntry<Face>, 3> Values{
        {{Face::Calm, "Calm"}, {Face::Alert, "Alert"}, {Face::Dead, "Dead"}}};
};

namespace {

TEST(Emotion, ShowsTheFirstMatchingTextureOrNone) {
    engine::Engine engine;
    auto* slot = engine.CreateObject("Head")->AddComponent<FaceTextureSlot>();
    Emotion<Face> emotion(
        slot,
        {{"face_calm", Face::Calm}, {"face_alert", Face::Alert}, {"face_alert_2", Face::Alert}});
    emotion.SetEmotion(Face::Alert);
    EXPECT_EQ(slot->MainTexture(), "face_alert");
    emotion.SetEmotion(Face::Dead);
    EXPECT_EQ(slot->MainTexture(), "");
    const unsigned before = slot->Changes();
    emotion.SetEmotion(Face::Calm);
    EXPECT_EQ(slot->MainTexture(), "face_calm");
    EXPECT_EQ(slot->Changes(), before + 1);
}

}  // namespace
}  // namespace fletch
