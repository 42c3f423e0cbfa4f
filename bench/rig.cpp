// The character rigs: what building one humanoid (bones, 30 mesh parts, 11 bodies, 10
// joints, the animator) costs, and one 20 ms engine frame with ten of them falling as
// ragdolls through the component layer (animators off, bodies dynamic, 5 s from the knock).

#include "engine/animation/animation_library.h"
#include "engine/animation/animator.h"
#include "engine/assets/data_dir.h"
#include "engine/core/engine.h"
#include "engine/rig/hands_rig.h"
#include "engine/rig/humanoid_rig.h"
#include "engine/world/collider.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;

constexpr float kStep = 0.02f;
constexpr int kSteps = 250;  // 5 s: thrown, landed, settled
constexpr int kRagdolls = 10;

// The library is shared by the whole process, so the first benchmark to run loads the folder and
// later ones find the controller and skip it. Called before the timed loops.
void LoadAnimations() {
    if (!AnimationLibrary::Shared().FindController("Enemy"))
        AnimationLibrary::Shared().LoadFolder(DataDir::Get() / "animation");
}

void Floor(Engine& e) {
    SceneObject* o = e.CreateObject("Floor");
    // The 1 m thick box has its top at y = 0, where the rigs are placed.
    o->GetTransform().SetPosition({0, -0.5f, 0});
    o->AddComponent<BoxCollider>()->SetSize({40, 1, 40});
}

void BM_BuildHumanoidRig(benchmark::State& state) {
    LoadAnimations();
    Engine engine;
    Floor(engine);
    std::vector<SceneObject*> built;
    for (auto _ : state) {
        SceneObject* o = engine.CreateObject("Enemy");
        benchmark::DoNotOptimize(&HumanoidRig::Build(*o));
        built.push_back(o);
        // The step after Destroy also runs with the clock stopped, so removal work left to the
        // next frame is not counted. The list is then cleared, or the same objects would be
        // destroyed again at the next 64.
        if (built.size() == 64) {  // keep the scene small: clear every so often
            state.PauseTiming();
            for (SceneObject* b : built) engine.Destroy(b);
            engine.Step(kStep);
            built.clear();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_BuildHumanoidRig)->Unit(benchmark::kMicrosecond);

void BM_BuildHandsRig(benchmark::State& state) {
    LoadAnimations();
    Engine engine;
    // Made once and passed to each Build; the loop destroys only the object the rig reports as its
    // own.
    SceneObject* camera = engine.CreateObject("HandsCamera");
    for (auto _ : state) {
        HandsRig& hands = HandsRig::Build(*camera);
        state.PauseTiming();
        engine.Destroy(&hands.GetSceneObject());
        engine.Step(kStep);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BuildHandsRig)->Unit(benchmark::kMicrosecond);

void BM_TenRagdollsFalling(benchmark::State& state) {
    LoadAnimations();
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh engine for each iteration, so every fall starts from the same standing row.
        auto engine = std::make_unique<Engine>();
        Floor(*engine);
        std::vector<HumanoidRig*> rigs;
        for (int i = 0; i < kRagdolls; ++i) {
            SceneObject* o = engine->CreateObject("Enemy" + std::to_string(i));
            // Ten figures 2 m apart from x = -9 to 9, well inside the floor's 20 m half width.
            o->GetTransform().SetPosition({-9.0f + 2.0f * i, 0, 0});
            rigs.push_back(&HumanoidRig::Build(*o));
        }
        engine->Run(10, kStep);  // walking
        for (HumanoidRig* r : rigs) {
            // The switch comes before the push, so that the push meets dynamic bodies and not ones
            // still led by the animation.
            r->SetRagdoll(true);
            r->AddForce({0, 1, 5}, ForceMode::VelocityChange);
        }
        state.ResumeTiming();
        for (int s = 0; s < kSteps; ++s) engine->Step(kStep);
        state.PauseTiming();
        // Teardown of the scene stays out of the timing; the pointers in rigs are dead from here
        // on.
        engine.reset();
        state.ResumeTiming();
    }
    // The inverted rate is time divided by steps: an iteration of 500 ms over 250 steps shows as 2
    // ms.
    state.counters["per_step"] =
        benchmark::Counter(double(kSteps), benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
}
BENCHMARK(BM_TenRagdollsFalling)->Unit(benchmark::kMillisecond);

// The same ten figures alive: animators posing, kinematic bodies following their bones.
void BM_TenRigsWalking(benchmark::State& state) {
    LoadAnimations();
    Engine engine;
    Floor(engine);
    for (int i = 0; i < kRagdolls; ++i) {
        SceneObject* o = engine.CreateObject("Enemy" + std::to_string(i));
        o->GetTransform().SetPosition({-9.0f + 2.0f * i, 0, 0});
        HumanoidRig::Build(*o).GetAnimator().SetTrigger("Walk");
    }
    // Ten untimed frames let the trigger take effect and first-frame work finish.
    engine.Run(10, kStep);
    // One iteration is one frame, so the reported time needs no per-step counter.
    for (auto _ : state) engine.Step(kStep);
}
BENCHMARK(BM_TenRigsWalking)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
