/*
 * Plays a short effect from a Particle pool and steps the engine until the system stops, which
 * must bring the instance back without a call to Return.
 */
#include "core/pools/pool.h"

#include "engine/core/engine.h"
#include "engine/scene/particle_system.h"

#include <gtest/gtest.h>

namespace fletch {
namespace {

// A hit effect in a Particle pool goes back to its pool when its particles are gone.
TEST(ParticlePoolTest, InstanceReturnsWhenItsParticleSystemStops) {
    engine::Engine e;
    engine::Template fx{"HitFx", [](engine::SceneObject& root) {
                            auto* ps = root.AddComponent<engine::ParticleSystem>();
                            ps->settings.duration = 0.1f;
                            ps->settings.bursts = {{0.0f, 5}};
                            // Equal limits make the lifetime fixed, so the end of the effect is
                            // not random.
                            ps->settings.lifetimeMin = ps->settings.lifetimeMax = 0.2f;
                        }};
    Pool* pool = Pool::Create(fx, 0, "FxPool", nullptr, PoolType::Particle);
    e.Step(0.01f);
    engine::SceneObject* hit = pool->Get();
    ASSERT_NE(hit, nullptr);
    ASSERT_NE(dynamic_cast<ParticlePoolableElement*>(pool->GetPoolableElement(hit)), nullptr);
    hit->GetComponent<engine::ParticleSystem>()->Play();
    e.Step(0.05f);
    EXPECT_TRUE(pool->IsOut(hit));
    // Emission ends at 0.1 s and the burst's particles at 0.2 s, well before the 0.55 s reached
    // here.
    e.Run(10, 0.05f);
    EXPECT_TRUE(pool->IsFree(hit));
    EXPECT_FALSE(hit->ActiveSelf());
}

}  // namespace
}  // namespace fletch
