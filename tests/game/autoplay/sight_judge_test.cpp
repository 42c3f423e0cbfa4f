#include "game/autoplay/sight_judge.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <cmath>

namespace fletch::autoplay {
namespace {

const SightMargins kExact{0.0f, 0.0f, 3.5f, 0.5f, 0.3f};

SightCone ConeAt(glm::vec3 eye, float yaw) {
    return {eye, yaw, 25.0f, 10.0f};
}

TEST(ConeSees, AngleReachAndWalls) {
    struct Case {
        const char* name;
        float yaw;
        glm::vec3 point;
        bool wall;
        bool seen;
    };
    const Case cases[] = {
        {"straight ahead", 0, {0, 0, 5}, false, true},
        {"just inside the edge", 0, {std::tan(glm::radians(24.0f)) * 5, 0, 5}, false, true},
        {"just outside the edge", 0, {std::tan(glm::radians(26.0f)) * 5, 0, 5}, false, false},
        {"behind", 0, {0, 0, -5}, false, false},
        {"beyond the reach", 0, {0, 0, 10.5f}, false, false},
        {"height does not matter", 0, {0, -3, 9}, false, true},
        {"behind a wall", 0, {0, 0, 5}, true, false},
        // The cone looks along -Z: yaw 180 and -180 are one direction.
        {"across the wrap of yaws", 179, {0.3f, 0, -5}, false, true},
        {"across the wrap the other way", -179, {-0.3f, 0, -5}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const WallQuery walls = [&](const glm::vec3&, const glm::vec3&) { return c.wall; };
        EXPECT_EQ(ConeSees(ConeAt({0, 1, 0}, c.yaw), c.point, kExact, walls), c.seen);
    }
}

TEST(ConeSees, MarginsWidenTheCone) {
    const glm::vec3 edge{std::tan(glm::radians(28.0f)) * 5, 0, 5};
    EXPECT_FALSE(ConeSees(ConeAt({0, 1, 0}, 0), edge, kExact, {}));
    SightMargins wide = kExact;
    wide.angleDegrees = 5.0f;
    EXPECT_TRUE(ConeSees(ConeAt({0, 1, 0}, 0), edge, wide, {}));
    wide.metres = 1.0f;
    EXPECT_TRUE(ConeSees(ConeAt({0, 1, 0}, 0), {0, 0, 10.8f}, wide, {}));
}

TEST(BodyLandingPoints, RunAlongTheFlatShotFromTheFeet) {
    const std::vector<glm::vec3> points =
        BodyLandingPoints({2, 0, 10}, {0, -4, 3}, kExact);  // shot from above, along +Z
    ASSERT_EQ(points.size(), 8u);                           // 0, 0.5 ... 3.5 m
    EXPECT_EQ(points.front(), glm::vec3(2, 0.3f, 10));
    EXPECT_NEAR(glm::distance(points.back(), glm::vec3(2, 0.3f, 13.5f)), 0.0f, 1e-4f);
    for (const glm::vec3& p : points) EXPECT_FLOAT_EQ(p.y, 0.3f);
}

// Two guards: `front` nearer to the shooter at the origin; `back` further, watching it.
struct Pair {
    GuardView front;
    GuardView back;
};

GuardView Guard(glm::vec3 feet, float yaw) {
    GuardView g;
    g.feet = feet;
    g.isStill = true;
    g.inLineOfFire = true;
    g.cones = {ConeAt(feet + glm::vec3(0, 1, 0), yaw)};
    return g;
}

Pair WatchedPair() {
    // The back guard looks toward the camera over the front one; the front one looks the
    // same way and so never sees the back one's body behind it.
    return {Guard({-1, 0, 10}, 180), Guard({1.5f, 0, 15}, 206.6f)};
}

TEST(ChooseTarget, TheWatcherFallsFirstThoughFurther) {
    const Pair p = WatchedPair();
    const auto choice =
        ChooseTarget({p.front, p.back}, {0, 3, 0}, Caution::Remembered, SightMargins{}, {});
    ASSERT_TRUE(choice);
    EXPECT_EQ(*choice, 1u);
    // With the watcher gone, the other is safe.
    EXPECT_EQ(ChooseTarget({p.front}, {0, 3, 0}, Caution::Remembered, SightMargins{}, {}), 0u);
}

TEST(ChooseTarget, AWallBetweenThemMakesEitherSafe) {
    const Pair p = WatchedPair();
    const WallQuery wall = [](const glm::vec3&, const glm::vec3&) { return true; };
    EXPECT_EQ(ChooseTarget({p.front, p.back}, {0, 3, 0}, Caution::Remembered, SightMargins{}, wall),
              0u);  // the nearest
}

TEST(ChooseTarget, ABodyThrownIntoAConeCounts) {
    // The watcher looks at a spot 2.5 m behind the front guard, not at the guard itself.
    GuardView front = Guard({0, 0, 10}, 180);
    GuardView watcher = Guard({6, 0, 12.5f}, 270);
    watcher.cones[0].halfAngle = 10.0f;
    watcher.cones[0].radius = 7.0f;
    SightMargins noThrow;
    noThrow.bodyThrow = 0.0f;
    EXPECT_EQ(ChooseTarget({front, watcher}, {0, 3, 0}, Caution::Remembered, noThrow, {}), 0u);
    EXPECT_EQ(ChooseTarget({front, watcher}, {0, 3, 0}, Caution::Remembered, SightMargins{}, {}),
              1u);
}

TEST(ChooseTarget, RememberedPosesOfATurnerCountUnlessOnlyNowIsAsked) {
    // The turner looks away now; a moment ago it looked at the other guard.
    GuardView other = Guard({-1, 0, 10}, 180);
    GuardView turner = Guard({2.5f, 0, 16}, 41.2f);
    turner.cones.push_back(ConeAt(turner.feet + glm::vec3(0, 1, 0), 221.2f));
    EXPECT_EQ(ChooseTarget({other, turner}, {0, 3, 0}, Caution::Remembered, SightMargins{}, {}),
              1u);
    EXPECT_EQ(ChooseTarget({other, turner}, {0, 3, 0}, Caution::Now, SightMargins{}, {}), 0u);
}

TEST(ChooseTarget, WaitsForWalkersAndClearShots) {
    GuardView walker = Guard({0, 0, 10}, 90);
    walker.isStill = false;
    EXPECT_FALSE(ChooseTarget({walker}, {0, 3, 0}, Caution::Remembered, SightMargins{}, {}));
    GuardView hidden = Guard({0, 0, 10}, 90);
    hidden.inLineOfFire = false;
    EXPECT_FALSE(ChooseTarget({hidden}, {0, 3, 0}, Caution::Remembered, SightMargins{}, {}));
    // Two guards that watch each other: no safe shot.
    EXPECT_FALSE(ChooseTarget({Guard({-2, 0, 10}, 90), Guard({2, 0, 10}, 270)}, {0, 3, 0},
                              Caution::Now, SightMargins{}, {}));
}

TEST(ChooseTarget, AnAlertedGuardIsShotAtOnceEvenOnTheMove) {
    const Pair p = WatchedPair();
    GuardView runner = p.front;
    runner.isAlert = true;
    runner.isStill = false;
    EXPECT_EQ(ChooseTarget({runner, p.back}, {0, 3, 0}, Caution::Remembered, SightMargins{}, {}),
              0u);
    runner.inLineOfFire = false;  // but never through a wall
    EXPECT_EQ(ChooseTarget({runner, p.back}, {0, 3, 0}, Caution::Remembered, SightMargins{}, {}),
              1u);
}

}  // namespace
}  // namespace fletch::autoplay
