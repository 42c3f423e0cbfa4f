/*
 * Steps a particle system through fixed time steps and checks emission, lifetime, the stop
 * callback, interpolation over life and drawing. Minimum and maximum settings are set equal where
 * a test depends on exact times, which takes the randomness out of the expected counts.
 */
#include "engine/scene/particle_system.h"

#include "engine/core/engine.h"
#include "engine/scene/render_system.h"
#include "engine/scene/scene_camera.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

struct ParticleTest : ::testing::Test {
    Engine e;
    ParticleSystem* ps = e.CreateObject("fx")->AddComponent<ParticleSystem>();
};

TEST_F(ParticleTest, BurstLivesItsLifetimeFallsAndReportsTheStopOnce) {
    ps->settings.duration = 0.2f;
    ps->settings.bursts = {{0.0f, 12}};
    ps->settings.lifetimeMin = ps->settings.lifetimeMax = 0.5f;
    // With no starting speed, the drop below y = 0 checked after the first step comes from
    // gravity.
    ps->settings.speedMin = ps->settings.speedMax = 0.0f;
    int stopped = 0;
    ps->OnStopped = [&] { ++stopped; };
    ps->Play();
    e.Step(0.1f);
    ASSERT_EQ(ps->Particles().size(), 12u);
    EXPECT_LT(ps->Particles()[0].position.y, 0.0f);  // gravity
    e.Run(3, 0.1f);  // 0.4 s: still alive
    EXPECT_EQ(ps->Particles().size(), 12u);
    EXPECT_EQ(stopped, 0);
    // Now at 0.6 s, past the 0.5 s lifetime. The callback waits for the last particle to go, not
    // for the 0.2 s duration to end.
    e.Run(2, 0.1f);
    EXPECT_TRUE(ps->Particles().empty());
    EXPECT_EQ(stopped, 1);
    e.Run(5, 0.1f);
    EXPECT_EQ(stopped, 1);
}

TEST_F(ParticleTest, RateEmitsPerSecondUpToTheCapAndStopCanClear) {
    ps->settings.duration = 10.0f;
    ps->settings.rate = 50.0f;
    ps->settings.maxParticles = 30;
    ps->settings.lifetimeMin = ps->settings.lifetimeMax = 5.0f;
    ps->Play();
    e.Run(10, 0.05f);  // 0.5 s: 25 particles
    EXPECT_EQ(ps->Particles().size(), 25u);
    // One second at 50 per second would give 50, but the cap holds it at 30; none has expired, as
    // each lives 5 s.
    e.Run(10, 0.05f);
    EXPECT_EQ(ps->Particles().size(), 30u);
    ps->Stop(true);
    EXPECT_TRUE(ps->Particles().empty());
}

TEST_F(ParticleTest, SizeAndColourOverLifeAndTheConeHoldsTheDirection) {
    ps->settings.sizeStart = 0.2f;
    ps->settings.sizeEnd = 0.0f;
    ps->settings.colourStart = {1, 0, 0, 1};
    ps->settings.colourEnd = {0, 0, 1, 1};
    ps->settings.coneAngle = 10.0f;
    ps->settings.gravity = {0, 0, 0};
    ps->settings.lifetimeMin = ps->settings.lifetimeMax = 1.0f;
    ps->GetTransform().SetEulerAngles({0, 90, 0});  // forward = +X
    ps->Emit(50);
    e.Run(2, 0.25f);  // half the lifetime
    for (const auto& p : ps->Particles()) {
        // A larger cosine means a smaller angle from +X; the extra half degree allows for
        // rounding. Zero gravity keeps the velocity along its emitted direction.
        EXPECT_GT(glm::normalize(p.velocity).x, std::cos(glm::radians(10.5f)));
        EXPECT_NEAR(ps->SizeOf(p), 0.1f, 1e-3);
        EXPECT_NEAR(ps->ColourOf(p).r, 0.5f, 1e-3);
    }
    // Drawn by the main camera as one item per particle.
    SceneObject* cam = e.CreateObject("cam");
    cam->SetTag("MainCamera");
    cam->AddComponent<SceneCamera>();
    EXPECT_EQ(RenderSystem::Get().BuildFrame().world.items.size(), 50u);
}

}  // namespace
}  // namespace engine
