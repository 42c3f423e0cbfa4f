/*
 * Checks the table that maps layer names to numbers and records which pairs of layers ignore each
 * other. Names take the lowest free number or a fixed one, and failed registrations show in the
 * return value, some also in the log. The ignore rules are read back both by pair and as bit
 * masks.
 */
#include "engine/physics/physics_layers.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace {

TEST(PhysicsLayers, DefaultIsLayerZeroAndNamesGetTheLowestFreeLayer) {
    PhysicsLayers layers;
    EXPECT_EQ(layers.NameToLayer("Default"), 0);
    EXPECT_EQ(layers.Register("EnemyRagdoll"), 1);
    EXPECT_EQ(layers.Register("Obstacle"), 2);
    EXPECT_EQ(layers.Register("EnemyRagdoll"), 1) << "registering twice returns the same layer";
    EXPECT_EQ(layers.LayerToName(2), "Obstacle");
    EXPECT_EQ(layers.NameToLayer("Nothing"), -1);
    EXPECT_EQ(layers.LayerToName(40), "");
    // Layers 0 and 2 set bits 0 and 2, giving 0b101.
    EXPECT_EQ(layers.GetMask({"Default", "Obstacle"}), 0b101u);
}

TEST(PhysicsLayers, FixedNumbersAndFullTableAreChecked) {
    PhysicsLayers layers;
    EXPECT_TRUE(layers.Register(9, "Car"));
    EXPECT_EQ(layers.NameToLayer("Car"), 9);
    LogCapture log;
    EXPECT_FALSE(layers.Register(12, "Car")) << "a name names one layer";
    EXPECT_FALSE(layers.Register(32, "Far"));
    EXPECT_TRUE(log.Contains("32"));
    // Layers 0 and 9 are taken, so these 30 names fill the rest: L0 to L7 get 1 to 8, L8 gets 10
    // and L29 gets 31.
    for (int i = 0; i < 30; ++i) layers.Register("L" + std::to_string(i));
    EXPECT_EQ(layers.NameToLayer("L29"), 31) << "layer 9 was skipped as taken";
    EXPECT_EQ(layers.Register("OneTooMany"), -1);
    EXPECT_TRUE(log.Contains("OneTooMany"));
}

TEST(PhysicsLayers, IgnoreIsSymmetricAndReversible) {
    PhysicsLayers layers;
    uint64_t v = layers.Version();
    layers.SetIgnore(3, 7);
    EXPECT_GT(layers.Version(), v);
    EXPECT_TRUE(layers.Ignores(3, 7));
    EXPECT_TRUE(layers.Ignores(7, 3));
    EXPECT_FALSE(layers.Ignores(3, 3));
    EXPECT_EQ(layers.CollisionMask(3) & LayerBit(7), 0u);
    EXPECT_EQ(layers.CollisionMask(7) & LayerBit(3), 0u);
    EXPECT_NE(layers.CollisionMask(7) & LayerBit(4), 0u);
    // Undone with the arguments swapped, since the order of the pair must not matter.
    layers.SetIgnore(7, 3, false);
    EXPECT_FALSE(layers.Ignores(3, 7));
    EXPECT_EQ(layers.CollisionMask(3), kAllLayers);
}

}  // namespace
}  // namespace engine
