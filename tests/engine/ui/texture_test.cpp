/*
 * Checks that a deferred texture runs its paint callback only when its pixels are first read or
 * edited, and what becomes of an empty size or a wrongly sized paint result.
 */
#include "engine/ui/ui_texture.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(UiTexture, ADeferredPictureIsPaintedOnceWhenFirstNeeded) {
    int paints = 0;
    auto t = UiTexture::Deferred(2, 1, [&] {
        ++paints;
        return std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8};
    });
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Width(), 2);
    EXPECT_EQ(t->Height(), 1);
    EXPECT_TRUE(t->IsDeferred());
    EXPECT_EQ(paints, 0);
    // This first read of the pixels is what paints. At four bytes per pixel, index 4 is the first
    // byte of the second pixel.
    EXPECT_EQ(t->Pixels()[4], 5);
    EXPECT_EQ(t->Pixels().size(), 8u);
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(t->IsDeferred());

    // Editing a picture not painted yet paints it first.
    auto edited = UiTexture::Deferred(1, 1, [] { return std::vector<uint8_t>{9, 9, 9, 9}; });
    const uint64_t version = edited->Version();
    edited->EditPixels()[0] = 1;
    EXPECT_EQ(edited->Pixels(), (std::vector<uint8_t>{1, 9, 9, 9}));
    EXPECT_GT(edited->Version(), version);
}

TEST(UiTexture, ADeferredPaintOfTheWrongSizeGivesAClearPictureOfItsSize) {
    // A 2 x 2 picture needs 16 bytes, so the 3 painted here are dropped, not padded.
    auto t = UiTexture::Deferred(2, 2, [] { return std::vector<uint8_t>(3, 255); }, "Bad");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Pixels(), std::vector<uint8_t>(16, 0));
    EXPECT_EQ(UiTexture::Deferred(0, 2, [] { return std::vector<uint8_t>(); }), nullptr);
}

}  // namespace
}  // namespace engine
