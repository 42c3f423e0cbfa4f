// Per-frame cost of the engine loop with many behaviours (and routines), and the heap
// allocations per frame in that steady state (the goal is zero).

#include "bench/alloc_counter.h"
#include "engine/core/engine.h"
#include "engine/tween/tween.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

// A typical small behaviour: moves its object a little every frame.
class Spinner : public engine::Behaviour {
protected:
    void Update() override {
        engine::Transform& t = GetTransform();
        t.Rotate({0, 1, 0}, 90.0f * engine::Time::DeltaTime());
        _phase += engine::Time::DeltaTime();
        t.SetLocalPosition({std::sin(_phase), 0, 0});
    }

private:
    float _phase = 0;
};

engine::Routine Blink(engine::SceneObject* o) {
    for (;;) {
        co_await engine::WaitForSeconds{0.25f};
        o->GetTransform().SetLocalScale(o->GetTransform().LocalScale() * -1.0f);
    }
}

class Blinker : public engine::Behaviour {
protected:
    void Start() override { StartRoutine(Blink(&GetSceneObject())); }
};

void BM_Frame_1000Behaviours(benchmark::State& state) {
    engine::Engine e;
    const int routines = static_cast<int>(state.range(0));
    engine::SceneObject* root = e.CreateObject("root");
    for (int i = 0; i < 1000; ++i) {
        engine::SceneObject* o = e.CreateObject("spinner", &root->GetTransform());
        o->AddComponent<Spinner>();
        if (i < routines) o->AddComponent<Blinker>();
    }
    e.Run(10, 1.0f / 60);  // warm up: starts, capacity of every list
    bench::MeasureSteadyFrames(state, [&] { e.Step(1.0f / 60); });
}
BENCHMARK(BM_Frame_1000Behaviours)->Arg(0)->Arg(200)->Unit(benchmark::kMicrosecond);

// The figure the engine is held to: 1000 behaviours and 500 running tweens in one frame.
void BM_Frame_1000Behaviours_500Tweens(benchmark::State& state) {
    engine::Engine e;
    engine::SceneObject* root = e.CreateObject("root");
    std::vector<engine::SceneObject*> objects;
    for (int i = 0; i < 1000; ++i) {
        engine::SceneObject* o = e.CreateObject("spinner", &root->GetTransform());
        o->AddComponent<Spinner>();
        objects.push_back(o);
    }
    float value = 0;
    for (int i = 0; i < 500; ++i) {
        engine::Transform& t = objects[i]->GetTransform();
        switch (i % 3) {
            case 0:
                engine::Tweens::Scale(t, 2.0f, 1.0f).SetLoops(-1, engine::LoopType::Yoyo);
                break;
            case 1:
                engine::Tweens::LocalMove(t, {0, 3, 0}, 0.7f).SetLoops(-1, engine::LoopType::Yoyo);
                break;
            default:
                engine::Tweens::Float([&value] { return value; }, [&value](float v) { value = v; },
                                      1.0f, 0.5f)
                    .SetLoops(-1, engine::LoopType::Restart)
                    .SetUpdate(true);
        }
    }
    e.Run(10, 1.0f / 60);
    bench::MeasureSteadyFrames(state, [&] { e.Step(1.0f / 60); });
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_Frame_1000Behaviours_500Tweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
