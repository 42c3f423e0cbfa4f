/*
 * Checks how materials are shared and copied, how textures reject or keep pixel data, and how draw
 * items are merged into static batches. The material test follows one shared material through two
 * references and a clone, each step relying on the colours left by the one before. Batches are
 * judged by counts and bounds worked out by hand from boxes and a sphere placed at known offsets.
 */
#include "engine/render/material.h"

#include "engine/core/log.h"
#include "engine/render/mesh_builders.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batch.h"
#include "engine/render/texture.h"

#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstdio>
#include <fstream>

namespace engine {
namespace {

TEST(MaterialRef, CopiesOnFirstEditOnly) {
    auto shared = std::make_shared<Material>();
    shared->colour = {0.2f, 0.4f, 0.6f, 1.0f};
    MaterialRef a(shared), b(shared);
    // Before an edit, a reference hands out the shared object itself, so pointer equality is the
    // test for "no copy made".
    EXPECT_EQ(a.Get(), shared.get());

    a.Edit().colour = {1, 0, 0, 1};  // tint one enemy
    EXPECT_TRUE(a.HasInstance());
    EXPECT_NE(a.Get(), shared.get());
    EXPECT_EQ(a.Get()->colour, glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(shared->colour, glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
    EXPECT_EQ(b.Get(), shared.get());

    // A second edit reuses the same copy.
    const Material* instance = a.Get();
    a.Edit().emission = {1, 1, 1};
    EXPECT_EQ(a.Get(), instance);

    // Editing the shared one reaches only the renderers without a copy.
    shared->colour = {0, 1, 0, 1};
    EXPECT_EQ(b.Get()->colour, glm::vec4(0, 1, 0, 1));
    EXPECT_EQ(a.Get()->colour, glm::vec4(1, 0, 0, 1));

    // A clone of a tinted enemy is tinted, with a copy of its own.
    MaterialRef c = a;
    // Copying a reference that has an instance must duplicate the instance. If both pointed at one
    // copy, tinting the clone would also tint the original.
    EXPECT_NE(c.Get(), a.Get());
    EXPECT_EQ(c.Get()->colour, glm::vec4(1, 0, 0, 1));

    a.DropInstance();
    // Dropping the copy discards the red tint and the emission; the reference follows the shared
    // material again, which is green by now.
    EXPECT_EQ(a.Get(), shared.get());
}

TEST(Texture, RejectsBadInputNamingIt) {
    LogCapture log;
    // A 2 x 2 picture with four bytes per pixel needs 16 bytes, so 15 is one short.
    const std::vector<uint8_t> bytes(15);
    EXPECT_EQ(Texture::FromPixels(2, 2, bytes), nullptr);
    EXPECT_TRUE(log.Contains("2x2")) << "log lacks the size";

    const std::string missing = testing::TempDir() + "render_no_such_texture.png";
    EXPECT_EQ(Texture::LoadFile(missing), nullptr);
    EXPECT_TRUE(log.Contains(missing));

    const std::string junk = testing::TempDir() + "render_junk_texture.png";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadFile reads it.
    std::ofstream(junk) << "this is not an image";
    EXPECT_EQ(Texture::LoadFile(junk), nullptr);
    EXPECT_TRUE(log.Contains(junk));
    std::remove(junk.c_str());
}

TEST(Texture, PngRoundTrip) {
    // Six pixels of four bytes, 24 in total. Several have partial alpha, so a loader that dropped
    // alpha or multiplied the colours by it would fail the exact comparison.
    const std::vector<uint8_t> px = {255, 0,  0,  255, 0, 255, 0, 128, 0,   0,   255, 255,
                                     10,  20, 30, 40,  1, 2,   3, 4,   250, 251, 252, 253};
    const std::string path = testing::TempDir() + "render_roundtrip.png";
    ASSERT_TRUE(WritePng(path, 3, 2, px));
    auto t = Texture::LoadFile(path);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Width(), 3);
    EXPECT_EQ(t->Height(), 2);
    EXPECT_EQ(t->Pixels(), px);
    std::remove(path.c_str());

    LogCapture log;
    EXPECT_FALSE(WritePng("/nonexistent-dir/shot.png", 3, 2, px));
    EXPECT_TRUE(log.Contains("/nonexistent-dir/shot.png"));
}

TEST(StaticBatch, MergesByMaterialInWorldSpace) {
    Material stone, wood;
    const Mesh box = BuildBox();
    std::vector<DrawItem> items;
    // Wood gets items 0, 3, 6 and 9 and stone the other six, so 4 * 12 + 6 * 12 = 120 triangles.
    for (int i = 0; i < 10; ++i)
        items.push_back({&box, i % 3 == 0 ? &wood : &stone,
                         glm::translate(glm::mat4(1.0f), {i * 4.0f, 0, 0}), -1});
    const StaticBatch batch(items);
    ASSERT_EQ(batch.Parts().size(), 2u);
    size_t woodTris = 0;
    for (const auto& p : batch.Parts()) {
        std::string why;
        EXPECT_TRUE(p.mesh.Validate(&why)) << why;
        ASSERT_EQ(p.mesh.SubMeshes().size(), 1u);
        if (p.material == &wood) woodTris = p.mesh.TriangleCount();
    }
    EXPECT_EQ(woodTris, 4u * 12u);  // items 0, 3, 6, 9
    EXPECT_EQ(batch.TriangleCount(), 120u);
    EXPECT_NEAR(batch.GetBounds().min.x, -0.5f, 1e-5f);
    // The last box is centred at x = 9 * 4 = 36 and reaches half a unit further. Boxes left in
    // their own space would end at 0.5.
    EXPECT_NEAR(batch.GetBounds().max.x, 36.5f, 1e-5f);

    // A grid of 10 m cells splits the row into four groups per material where present.
    const StaticBatch cells(items, {10.0f});
    EXPECT_EQ(cells.TriangleCount(), 120u);
    // Cells x 0..8 | 12..16 | 20..28 | 32..36 each hold both materials.
    EXPECT_EQ(cells.Parts().size(), 8u);
}

TEST(StaticBatch, TakesOnlyTheItemsSubMesh) {
    Material a, b;
    Mesh two = BuildBox();
    // Append adds the sphere as sub-mesh 1 behind the box's sub-mesh 0. Raised by 3, its lowest
    // point lies at 3 - 0.5 = 2.5, which identifies it below.
    two.Append(BuildSphere(), glm::translate(glm::mat4(1.0f), {0, 3, 0}));
    const std::vector<DrawItem> items = {{&two, &a, glm::mat4(1.0f), 0},
                                         {&two, &b, glm::mat4(1.0f), 1}};
    const StaticBatch batch(items);
    ASSERT_EQ(batch.Parts().size(), 2u);
    for (const auto& p : batch.Parts()) {
        if (p.material == &a) {
            EXPECT_EQ(p.mesh.TriangleCount(), 12u);
            // Twelve triangles with three corners of their own each; a larger number would mean
            // the sphere's vertices were carried along.
            EXPECT_EQ(p.mesh.Vertices().size(), 36u);  // only the vertices it uses
        } else {
            EXPECT_EQ(p.mesh.TriangleCount(), BuildSphere().TriangleCount());
            EXPECT_NEAR(p.mesh.GetBounds().min.y, 2.5f, 1e-5f);
        }
    }
}

}  // namespace
}  // namespace engine
