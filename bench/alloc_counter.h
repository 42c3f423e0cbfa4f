#pragma once
// Counts heap allocations made by this program (a replacement global operator new).
// Include in exactly one .cpp of a benchmark program.

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {
inline std::atomic<long long> g_allocations{0};
inline long long Allocations() { return g_allocations.load(std::memory_order_relaxed); }

// Runs `step` (one frame) for every benchmark iteration and reports the heap allocations per
// frame as the counter "allocs_per_frame". Warm the engine up before calling.
template <class State, class Step>
void MeasureSteadyFrames(State& state, Step step) {
    const long long before = Allocations();
    long long frames = 0;
    for (auto _ : state) {
        step();
        ++frames;
    }
    state.counters["allocs_per_frame"] =
        static_cast<double>(Allocations() - before) / static_cast<double>(frames > 0 ? frames : 1);
}
}  // namespace bench

void* operator new(std::size_t n) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
