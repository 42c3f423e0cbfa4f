// Cost per call of the preference store: every read is a database lookup and every write a
// committed transaction, so these figures say how often the game may touch it per frame.

#include "engine/prefs/prefs_store.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// A scratch preference file under /tmp, removed afterwards.
class ScratchStore {
public:
    explicit ScratchStore(bool onDisk) {
        if (onDisk) {
            char pattern[] = "/tmp/fletch-prefs-bench-XXXXXX";
            if (mkdtemp(pattern)) _dir = pattern;
            store = engine::PrefsStore::Open(_dir + "/prefs.sqlite3");
        } else {
            store = engine::PrefsStore::OpenInMemory();
        }
        // A store the size of a played-through game: the main keys plus skin and tutorial keys.
        for (int i = 0; i < 60; ++i) store->SetInt("IsOpenned" + std::to_string(i) + "Bow", 1);
        store->SetInt("Level", 12);
        store->SetFloat("MasterVolume", 0.8f);
        store->SetString("LastDateClaimDailyReward", "\"2026-12-23T01:34:55.1234567+01:00\"");
    }
    ~ScratchStore() {
        store.reset();
        std::error_code ec;
        if (!_dir.empty()) std::filesystem::remove_all(_dir, ec);
    }
    std::unique_ptr<engine::PrefsStore> store;

private:
    std::string _dir;
};

void BM_PrefsGetInt(benchmark::State& state) {
    ScratchStore s(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(s.store->GetInt("Level"));
}
BENCHMARK(BM_PrefsGetInt)->ArgName("file")->Arg(1)->Arg(0);

void BM_PrefsGetIntAbsent(benchmark::State& state) {
    ScratchStore s(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(s.store->GetInt("TutorialState.FirstShoot"));
}
BENCHMARK(BM_PrefsGetIntAbsent)->ArgName("file")->Arg(1)->Arg(0);

void BM_PrefsGetString(benchmark::State& state) {
    ScratchStore s(state.range(0) != 0);
    for (auto _ : state) benchmark::DoNotOptimize(s.store->GetString("LastDateClaimDailyReward"));
}
BENCHMARK(BM_PrefsGetString)->ArgName("file")->Arg(1)->Arg(0);

void BM_PrefsSetInt(benchmark::State& state) {
    ScratchStore s(state.range(0) != 0);
    int v = 0;
    for (auto _ : state) s.store->SetInt("XP", ++v);
}
BENCHMARK(BM_PrefsSetInt)->ArgName("file")->Arg(1)->Arg(0);

// A volume slider dragged: one write per frame.
void BM_PrefsSetFloat(benchmark::State& state) {
    ScratchStore s(state.range(0) != 0);
    float v = 0;
    for (auto _ : state) s.store->SetFloat("MusicVolume", v += 0.001f);
}
BENCHMARK(BM_PrefsSetFloat)->ArgName("file")->Arg(1)->Arg(0);

void BM_PrefsOpenExisting(benchmark::State& state) {
    ScratchStore s(true);
    const std::string path = s.store->Path();
    for (auto _ : state) benchmark::DoNotOptimize(engine::PrefsStore::Open(path));
}
BENCHMARK(BM_PrefsOpenExisting)->Unit(benchmark::kMicrosecond);

void BM_PrefsDumpJson(benchmark::State& state) {
    ScratchStore s(true);
    for (auto _ : state) benchmark::DoNotOptimize(s.store->DumpJson());
}
BENCHMARK(BM_PrefsDumpJson)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
