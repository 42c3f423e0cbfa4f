#pragma once
// Counts heap allocations made by this program (a replacement global operator new).
// Include in exactly one .cpp of a benchmark program.

#include <atomic>
#include <cstdlib>
#include <new>

#include <execinfo.h>
#include <unistd.h>

namespace bench {
inline std::atomic<long long> g_allocations{0};
inline long long Allocations() { return g_allocations.load(std::memory_order_relaxed); }
// While above zero, each allocation prints its call stack to stderr and counts this down
// (finding where a steady frame still allocates).
inline std::atomic<int> g_traceAllocations{0};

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
    if (bench::g_traceAllocations.load(std::memory_order_relaxed) > 0) {
        bench::g_traceAllocations.fetch_sub(1, std::memory_order_relaxed);
        void* frames[24];
        const int depth = backtrace(frames, 24);
        (void)!write(2, "--- allocation\n", 15);
        backtrace_symbols_fd(frames, depth, 2);
    }
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
// These replace the global pair, so new's pointers do come from malloc; GCC cannot see that
// at the inlined call sites and warns.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
