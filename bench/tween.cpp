// Per-frame cost of many running tweens, and the heap allocations per frame in that steady
// state (the goal is zero).

#include "engine/tween/tween.h"
#include "bench/alloc_counter.h"
#include "engine/core/engine.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct Gauge {
    float value = 0;
};

// `count` endless tweens of every common kind on their own objects: moves, rotations,
// scales, float tweens with an update callback, and sequences.
void MakeTweens(engine::Engine& e, int count, std::vector<Gauge>& gauges, long long& updates) {
    using engine::Tweens;
    gauges.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        engine::Transform& t = e.CreateObject("tweened")->GetTransform();
        Gauge* g = &gauges[static_cast<size_t>(i)];
        switch (i % 5) {
            case 0:
                Tweens::Move(t, {1.0f + i, 2, 3}, 0.7f).SetLoops(-1, engine::LoopType::Yoyo);
                break;
            case 1:
                Tweens::Rotate(t, glm::vec3(0, 170, 0), 0.9f)
                    .SetEase(engine::Ease::InOutSine)
                    .SetLoops(-1, engine::LoopType::Yoyo);
                break;
            case 2:
                Tweens::Scale(t, 2.0f, 0.5f).SetEase(engine::Ease::OutBack).SetLoops(-1);
                break;
            case 3:
                Tweens::Float([g] { return g->value; }, [g](float v) { g->value = v; }, 1.0f, 1.3f)
                    .SetLoops(-1, engine::LoopType::Yoyo)
                    .OnUpdate([&updates] { ++updates; });
                break;
            default:
                Tweens::Sequence()
                    .Append(Tweens::LocalMove(t, {0, 1, 0}, 0.3f))
                    .Join(Tweens::Scale(t, 1.5f, 0.3f))
                    .AppendInterval(0.1f)
                    .AppendCallback([&updates] { ++updates; })
                    .Append(Tweens::LocalMove(t, {0, 0, 0}, 0.3f))
                    .SetLoops(-1);
                break;
        }
    }
}

void BM_Frame_RunningTweens(benchmark::State& state) {
    engine::Engine e;
    std::vector<Gauge> gauges;
    long long updates = 0;
    const long long setup = bench::Allocations();
    MakeTweens(e, static_cast<int>(state.range(0)), gauges, updates);
    e.Run(120, 1.0f / 60);  // warm up: every tween started, every list at its size
    // Making them does allocate (objects, pool chunks, sequences): shows the counter counts.
    state.counters["setup_allocs"] = static_cast<double>(bench::Allocations() - setup);
    bench::MeasureSteadyFrames(state, [&] { e.Step(1.0f / 60); });
    benchmark::DoNotOptimize(updates);
}
BENCHMARK(BM_Frame_RunningTweens)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

// Tweens that end and are made again from their completion, as the game does with short
// moves: the pool is reused, so after warm-up making them allocates nothing either.
void BM_Frame_RecreatedTweens(benchmark::State& state) {
    engine::Engine e;
    struct Mover {
        engine::Transform* t;
        engine::Tween handle;
        bool up = false;
        void Go() {
            handle.Kill();
            up = !up;
            handle = engine::Tweens::Move(*t, {0, up ? 1.0f : 0.0f, 0}, 0.25f)
                         .SetEase(engine::Ease::OutQuad)
                         .OnComplete([this] { Go(); });
        }
    };
    std::vector<Mover> movers(500);
    for (Mover& m : movers) {
        m.t = &e.CreateObject("mover")->GetTransform();
        m.Go();
    }
    e.Run(120, 1.0f / 60);
    bench::MeasureSteadyFrames(state, [&] { e.Step(1.0f / 60); });
}
BENCHMARK(BM_Frame_RecreatedTweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
