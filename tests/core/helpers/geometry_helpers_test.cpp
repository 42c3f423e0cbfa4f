/*
 * Checks the color, enum, math, vector, transform and quaternion helpers, largely through tables
 * of inputs with expected results worked out by hand. Vectors are mostly compared per component
 * within a tolerance, and rotations by the absolute dot product of their quaternions. Tests that
 * draw random points, place scene objects or depend on the frame time use a fixture that owns a
 * seeded engine; the rest need none. The damping functions keep their velocity in a variable of
 * the caller, so one motion passes the same variable on every step and the next starts with a
 * reset or separate one.
 */
#include "core/helpers/color_extensions.h"
#include "core/helpers/enum_extensions.h"
#include "core/helpers/math_extensions.h"
#include "core/helpers/quaternion_extensions.h"
#include "core/helpers/transform_extensions.h"
#include "core/helpers/vector_extensions.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <gtest/gtest.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <vector>

namespace fletch {
namespace {

namespace VE = VectorExtensions;
namespace TE = TransformExtensions;
namespace QE = QuaternionExtensions;

void ExpectVec(const glm::vec3& actual, const glm::vec3& expected, float tolerance = 1e-4f) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Same rotation (q and -q are the same).
void ExpectRotation(const glm::quat& actual, const glm::quat& expected, float tolerance = 1e-4f) {
    // For unit quaternions the dot product is the cosine of half the angle between them. The
    // tolerance therefore applies to that cosine: 1e-4 still admits a difference of about 1.6
    // degrees.
    EXPECT_NEAR(std::abs(glm::dot(actual, expected)), 1.0f, tolerance);
}

class GeometryTest : public ::testing::Test {
protected:
    engine::Engine engine{engine::EngineConfig{.seed = 5}};
};

TEST(ModularClampTest, WheelRangeAndLimits) {
    // Range -180..180, limits -45..45: the remainder of val / 360 shifted by -180.
    struct Case {
        float val;
        float expected;
    };
    // 210 has the remainder 210, and 210 - 180 = 30 is within the limits. 30 gives -150, which is
    // cut to -45. A negative value is first brought up by a whole turn: -30 becomes 330, then 150,
    // cut to 45. 570 is 210 plus one turn and gives 30 again.
    const Case cases[] = {
        {210.0f, 30.0f}, {180.0f, 0.0f},  {150.0f, -30.0f}, {540.0f, 0.0f},
        {30.0f, -45.0f}, {-30.0f, 45.0f}, {-150.0f, 30.0f}, {225.0f, 45.0f},
        {224.0f, 44.0f}, {0.0f, -45.0f},  {-180.0f, 0.0f},  {570.0f, 30.0f},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(MathExtensions::ModularClamp(c.val, -45, 45, -180, 180), c.expected, 1e-4f)
            << "val " << c.val;
    }
    // The range may be given either way round.
    EXPECT_NEAR(MathExtensions::ModularClamp(210.0f, -45, 45, 180, -180), 30.0f, 1e-4f);
    // Range 0..360 with wide limits: a plain wrap.
    EXPECT_NEAR(MathExtensions::ModularClamp(-90.0f, 0, 360, 0, 360), 270.0f, 1e-4f);
    // An empty range wraps to its end; no NaN.
    EXPECT_EQ(MathExtensions::ModularClamp(123.0f, -45, 45, 10, 10), 10.0f);
}

TEST(SmoothDampTest, ApproachesWithoutOvershootAndStandsStillWithoutTime) {
    float velocity = 0.0f;
    float x = 0.0f;
    float previous = x;
    for (int i = 0; i < 120; ++i) {
        x = MathExtensions::SmoothDamp(x, 10.0f, velocity, 0.3f, INFINITY, 1.0f / 60.0f);
        // Each step may only move towards the target and never past it. The 120 steps make 2
        // seconds, enough to end within 0.05 of it.
        ASSERT_GE(x, previous);
        ASSERT_LE(x, 10.0f);
        previous = x;
    }
    EXPECT_NEAR(x, 10.0f, 0.05f);
    // About the smooth time to get most of the way: after 0.3 s well past half, not there.
    velocity = 0.0f;
    // Velocity and position both go back to zero, since a leftover velocity would carry the first
    // run into this one. The 18 steps below make up the 0.3 s.
    x = 0.0f;
    for (int i = 0; i < 18; ++i)
        x = MathExtensions::SmoothDamp(x, 10.0f, velocity, 0.3f, INFINITY, 1.0f / 60.0f);
    EXPECT_GT(x, 5.0f);
    EXPECT_LT(x, 9.5f);

    float v = 3.0f;
    // With no time elapsed the current value comes back and the velocity of 3 is kept, so the
    // motion can go on afterwards.
    EXPECT_EQ(MathExtensions::SmoothDamp(1.0f, 10.0f, v, 0.3f, INFINITY, 0.0f), 1.0f);
    EXPECT_EQ(v, 3.0f);
    // The speed limit holds.
    v = 0.0f;
    // At most 2 units per second for 0.5 s allows 1 unit, however far away the target is.
    const float limited = MathExtensions::SmoothDamp(0.0f, 100.0f, v, 0.1f, 2.0f, 0.5f);
    EXPECT_LE(limited, 2.0f * 0.5f + 1e-4f);
}

TEST(VectorExtensionsTest, SetReplacesOneComponent) {
    const glm::vec3 v(1, 2, 3);
    EXPECT_EQ(VE::SetX(v, 9), glm::vec3(9, 2, 3));
    EXPECT_EQ(VE::SetY(v, 9), glm::vec3(1, 9, 3));
    EXPECT_EQ(VE::SetZ(v, 9), glm::vec3(1, 2, 9));
    EXPECT_EQ(VE::Set(v, 0, 7), glm::vec3(7, 2, 3));
    EXPECT_EQ(VE::Set(v, 1, 7), glm::vec3(1, 7, 3));
    EXPECT_EQ(VE::Set(v, 2, 7), glm::vec3(1, 2, 7));
    EXPECT_EQ(VE::SetX(glm::vec2(1, 2), 5), glm::vec2(5, 2));
    EXPECT_EQ(VE::SetY(glm::vec2(1, 2), 5), glm::vec2(1, 5));
    // An axis other than 0, 1 or 2 is logged and the vector comes back unchanged. The capture must
    // exist before the call to see the message.
    engine::LogCapture log;
    EXPECT_EQ(VE::Set(v, 3, 7), v);
    EXPECT_TRUE(log.Contains("axis 3"));
}

TEST(VectorExtensionsTest, ClampInsideSphere) {
    const glm::vec3 c(1, 1, 1);
    struct Case {
        glm::vec3 point;
        float minRadius, maxRadius;
        glm::vec3 expected;
    };
    // In the last row the offset from the center is (3, 4, 0) with length 5; at radius 1 it
    // becomes (0.6, 0.8, 0), hence (1.6, 1.8, 1). The row about a millionth off the center counts
    // as having no direction: within the tolerance it stays put instead of being pushed out to
    // radius 1.
    const Case cases[] = {
        {{1, 1, 4}, 0, 2, {1, 1, 3}},     // outside: pulled in along the same direction
        {{1, 2, 1}, 0, 2, {1, 2, 1}},     // inside: unchanged
        {{1.5f, 1, 1}, 1, 2, {2, 1, 1}},  // within the minimum: pushed out
        {{1, 1, 1}, 1, 2, {1, 1, 1}},     // the center: no direction
        {{1.000001f, 1, 1}, 1, 2, {1, 1, 1}},
        {{4, 5, 1}, 0, 1, {1.6f, 1.8f, 1}},  // 3-4-5 direction
    };
    for (const Case& k : cases)
        ExpectVec(VE::ClampInsideSphere(k.point, c, k.minRadius, k.maxRadius), k.expected);
    // A single radius is the maximum.
    ExpectVec(VE::ClampInsideSphere({1, 1, 4}, c, 2), {1, 1, 3});
    const glm::vec2 clamped = VE::ClampInsideCircle({3, 4}, {0, 0}, 1);
    EXPECT_NEAR(clamped.x, 0.6f, 1e-5f);
    EXPECT_NEAR(clamped.y, 0.8f, 1e-5f);
    EXPECT_EQ(VE::ClampInsideCircle({0.1f, 0}, {0, 0}, 0.5f, 1), glm::vec2(0.5f, 0));
}

TEST_F(GeometryTest, RandomPointsLieBetweenTheRadii) {
    const glm::vec3 c(10, 0, -3);
    // A generator that returned one fixed distance would also stay between the radii, so draws
    // within 0.1 of each end are required too.
    bool sawNearMin = false, sawNearMax = false;
    for (int i = 0; i < 2000; ++i) {
        const float d = glm::distance(VE::RandomPointInsideSphere(c, 2, 5), c);
        ASSERT_GE(d, 2.0f - 1e-4f);
        ASSERT_LE(d, 5.0f + 1e-4f);
        sawNearMin |= d < 2.1f;
        sawNearMax |= d > 4.9f;
    }
    EXPECT_TRUE(sawNearMin && sawNearMax);
    for (int i = 0; i < 500; ++i) {
        const float d = glm::distance(VE::RandomPointInsideCircle(glm::vec2(1, 1), 0.5f, 1.0f),
                                      glm::vec2(1, 1));
        ASSERT_GE(d, 0.5f - 1e-4f);
        ASSERT_LE(d, 1.0f + 1e-4f);
        ASSERT_LE(glm::distance(VE::RandomPointInsideSphere(c, 3), c), 3.0f + 1e-4f);
    }
}

TEST(VectorExtensionsTest, PathLenghtAndSmallConversions) {
    // The segments measure 5 (a 3-4-5 triangle) and 2, together 7. A path of one point or none has
    // no segment and gives 0.
    const std::vector<glm::vec3> path{{0, 0, 0}, {3, 4, 0}, {3, 4, 2}};
    EXPECT_FLOAT_EQ(VE::PathLenght(path), 7.0f);
    EXPECT_EQ(VE::PathLenght(std::vector<glm::vec3>{{5, 5, 5}}), 0.0f);
    EXPECT_EQ(VE::PathLenght(std::vector<glm::vec3>{}), 0.0f);
    const std::vector<glm::vec2> flat{{0, 0}, {0, 2}, {2, 2}};
    EXPECT_FLOAT_EQ(VE::PathLenght(flat), 4.0f);
    EXPECT_EQ(VE::ConvertToVector3XZ({2, 3}), glm::vec3(2, 0, 3));
    EXPECT_EQ(VE::Clamp01({-1, 0.5f}), glm::vec2(0, 0.5f));
    EXPECT_EQ(VE::Clamp01({2, 1}), glm::vec2(1, 1));
}

TEST_F(GeometryTest, TransformMovesInWorldAndOwnAxes) {
    // The parent is both offset and turned so that world and parent space differ; a helper that
    // moved the child in its parent's space would end up elsewhere.
    engine::SceneObject* parent = engine.CreateObject("parent");
    parent->GetTransform().SetPosition({100, 0, 0});
    parent->GetTransform().SetEulerAngles({0, 90, 0});  // the child's +Z is world +X
    engine::SceneObject* child = engine.CreateObject("child", &parent->GetTransform());
    engine::Transform& t = child->GetTransform();
    t.SetPosition({1, 2, 3});

    TE::MoveX(t, 1);
    TE::MoveY(t, 2);
    TE::MoveZ(t, 3);
    ExpectVec(t.Position(), {2, 4, 6});
    // The distance comes first and the axis index second: -1 along axis 1 takes Y from 4 to 3.
    TE::Move(t, -1, 1);
    ExpectVec(t.Position(), {2, 3, 6});

    TE::MoveDirectionZ(t, 2);  // own forward = world +X
    ExpectVec(t.Position(), {4, 3, 6});
    TE::MoveDirectionX(t, 1);  // own right = world -Z
    ExpectVec(t.Position(), {4, 3, 5});
    TE::MoveDirectionY(t, 1);
    ExpectVec(t.Position(), {4, 4, 5});
    // This is the position plus one unit along the object's own forward, which is world +X here.
    ExpectVec(TE::ForwardPosition(t), {5, 4, 5});

    TE::SetPositionX(t, -1);
    TE::SetPositionY(t, -2);
    TE::SetPositionZ(t, -3);
    ExpectVec(t.Position(), {-1, -2, -3});
    // The arguments are the other way round from Move: the axis comes first, then the value, so
    // this sets Z to 8. Both are plain numbers, so swapping them by mistake may still compile.
    TE::SetPosition(t, 2, 8);
    ExpectVec(t.Position(), {-1, -2, 8});

    t.SetPosition({0, 0, 10});
    TE::ClampUnitSphere(t, {0, 0, 0}, 1, 4);
    ExpectVec(t.Position(), {0, 0, 4});
    TE::ClampUnitSphere(t, {0, 0, 0}, 2);
    ExpectVec(t.Position(), {0, 0, 2});

    engine::LogCapture log;
    // Here -1 is the axis, so the call is logged and the position stays as it was.
    TE::Move(t, 5, -1);
    ExpectVec(t.Position(), {0, 0, 2});
    EXPECT_TRUE(log.Contains("axis -1"));
}

TEST(QuaternionExtensionsTest, LoockTarget) {
    const glm::quat identity(1, 0, 0, 0);
    ExpectRotation(QE::LoockTarget({1, 2, 3}, {1, 2, 3}), identity);
    ExpectRotation(QE::LoockTarget({1, 2, 3}, {1.0005f, 2, 3}), identity);  // within 0.001
    // Equal points leave no direction to look along, so the caller's fallback is returned; the
    // calls above leave it out and get the identity.
    const glm::quat fallback = glm::angleAxis(1.0f, glm::vec3(0, 1, 0));
    ExpectRotation(QE::LoockTarget({0, 0, 0}, {0, 0, 0}, {0, 1, 0}, fallback), fallback);

    struct Case {
        glm::vec3 from, to;
    };
    // The last row looks straight back, opposite to the unrotated forward, where the shortest
    // rotation between the two directions has no unique axis.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 5}},
        {{0, 0, 0}, {5, 0, 0}},
        {{1, 1, 1}, {-2, 3, 1}},
        {{0, 0, 0}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        const glm::quat q = QE::LoockTarget(c.from, c.to);
        // The direction alone leaves the roll about it open, which is why the right axis is
        // checked as well.
        ExpectVec(q * glm::vec3(0, 0, 1), glm::normalize(c.to - c.from));
        EXPECT_NEAR((q * glm::vec3(1, 0, 0)).y, 0.0f, 1e-4f);  // no roll: right stays level
    }
    // An explicit up: looking along +X with up +Z puts the object's up on +Z.
    const glm::quat q = QE::LoockTarget({0, 0, 0}, {3, 0, 0}, {0, 0, 1});
    ExpectVec(q * glm::vec3(0, 1, 0), {0, 0, 1});
}

TEST(QuaternionExtensionsTest, SmoothDampQuaternionTakesTheShortWayAndArrives) {
    // From yaw 350 to yaw 10: the short way is up through 360, not down through 180.
    glm::quat q = engine::EulerToQuat({0, 350, 0});
    const glm::quat target = engine::EulerToQuat({0, 10, 0});
    glm::vec3 velocity(0);
    q = QE::SmoothDampQuaternion(q, target, velocity, 0.2f, 1.0f / 60.0f);
    // A positive yaw velocity means the turn goes up through 360, 20 degrees in all, against 340
    // the other way.
    EXPECT_GT(velocity.y, 0.0f);
    const float yaw = engine::QuatToEuler(q).y;
    // The yaw may read just above 350 or, once past the wrap, as a small angle below 10, so both
    // sides are accepted.
    EXPECT_TRUE(yaw > 350.0f || yaw < 10.0f) << yaw;
    // Another 180 steps make 3 s, fifteen times the smooth time.
    for (int i = 0; i < 180; ++i)
        q = QE::SmoothDampQuaternion(q, target, velocity, 0.2f, 1.0f / 60.0f);
    ExpectRotation(q, target, 1e-4f);

    // No time: no change.
    glm::vec3 still(0);
    const glm::quat start = engine::EulerToQuat({10, 20, 0});
    ExpectRotation(QE::SmoothDampQuaternion(start, target, still, 0.2f, 0.0f), start);
}

TEST_F(GeometryTest, SmoothDampQuaternionStepsByTheFrameTime) {
    glm::vec3 v1(0), v2(0);
    const glm::quat from = engine::EulerToQuat({0, 0, 0});
    const glm::quat to = engine::EulerToQuat({0, 90, 0});
    // The step sets the frame time that the call without a time argument uses, so it must come
    // first. Each call gets its own velocity, as the first one would otherwise change the input of
    // the second.
    engine.Step(1.0f / 30.0f);
    const glm::quat framed = QE::SmoothDampQuaternion(from, to, v1, 0.5f);
    ExpectRotation(framed, QE::SmoothDampQuaternion(from, to, v2, 0.5f, 1.0f / 30.0f));
}

TEST(ColorExtensionsTest, ToHex) {
    struct Case {
        glm::vec4 color;
        const char* hex;
    };
    // Each channel is scaled to 0..255 and written as two hex digits, alpha last: 0.5 * 255 =
    // 127.5 rounds up to 128, which is 80. A NaN channel gives 00.
    const Case cases[] = {
        {{1, 0, 0, 1}, "FF0000FF"},
        {{0, 0.5f, 1, 0}, "0080FF00"},
        {{2, -1, 0.2f, 1}, "FF0033FF"},  // clamped; 0.2 * 255 = 51
        {{NAN, 1, 1, 1}, "00FFFFFF"},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorExtensions::ToHex(c.color), c.hex);
    EXPECT_EQ(ColorExtensions::ToHex(glm::vec3(0.0f, 1.0f, 0.0f)), "00FF00");
}

// The values have gaps and are not in ascending order, so helpers that assumed 0, 1, 2 would fail
// here. The value 3 belongs to no entry and has an empty name.
enum class Shade { Light = 0, Dark = 5, Mid = 2 };

}  // namespace

// A specialization can't be declared inside the unnamed namespace, so that one is closed before it
// and opened again afterwards.
template <>
struct EnumNames<Shade> {
    static constexpr std::string_view TypeName = "Shade";
    // The order of this table is the order in which Values returns the enumerators, whatever their
    // numbers.
    static constexpr std::array<EnumEntry<Shade>, 3> Values{{
        {Shade::Light, "Light"},
        {Shade::Dark, "Dark"},
        {Shade::Mid, "Mid"},
    }};
};

namespace {

TEST(EnumExtensionsTest, NamesCountAndParsing) {
    static_assert(EnumExtensions::Count<Shade>() == 3);
    EXPECT_EQ(EnumExtensions::TypeName<Shade>(), "Shade");
    EXPECT_EQ(EnumExtensions::Name(Shade::Dark), "Dark");
    EXPECT_EQ(EnumExtensions::Name(static_cast<Shade>(3)), "");
    EXPECT_EQ(EnumExtensions::Key(Shade::Mid), "Shade.Mid");
    Shade s = Shade::Light;
    EXPECT_TRUE(EnumExtensions::TryParse("Mid", s));
    EXPECT_EQ(s, Shade::Mid);
    EXPECT_FALSE(EnumExtensions::TryParse("mid", s));  // exact spelling only
    // A failed parse leaves the output untouched: it still holds Mid from the call before.
    EXPECT_EQ(s, Shade::Mid);
    EXPECT_EQ(EnumExtensions::Values<Shade>(), (std::array{Shade::Light, Shade::Dark, Shade::Mid}));
}

}  // namespace
}  // namespace fletch
