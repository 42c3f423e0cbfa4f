// The screen-space interface: a typical overlay of about 60 elements (top bar, progress bar,
// timer ring, counters, a grid of shop cells, buttons). Measures a whole interface frame
// headless (layout and hit test in PreUpdate, layout and draw-list building in Render) and the
// heap allocations per frame once warmed up, counting Dear ImGui's own allocations too.

#include "bench/alloc_counter.h"

#include "engine/core/engine.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/ui_builders.h"
#include "engine/ui/ui_system.h"

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <cstdlib>
#include <string>

namespace {

void* CountedAlloc(size_t n, void*) {
    bench::g_allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void CountedFree(void* p, void*) {
    std::free(p);
}

struct Overlay {
    engine::Engine engine;
    engine::UiSystem* ui;
    int elements = 0;

    Overlay() : engine(Config()) {
        using namespace engine;
        ImGui::SetAllocatorFunctions(CountedAlloc, CountedFree);
        ui = &UiSystem::Get(engine);
        Canvas* canvas = CreateCanvas(engine, "Hud");
        Transform& root = canvas->GetTransform();
        Image* bar = CreateImage(root, "Top", {0, 0, 0, 0.35f}, {0.5f, 1}, {0, -110}, {1000, 160});
        bar->cornerRadius = 40;
        CreateText(bar->GetTransform(), "Level", "LEVEL 12", 72, {1, 1, 1, 1},
                   TextAnchor::MiddleCenter, true);
        Image* track =
            CreateImage(root, "Track", {0.1f, 0.1f, 0.15f, 0.8f}, {0.5f, 1}, {0, -250}, {800, 50});
        track->cornerRadius = 25;
        Image* fill = CreateImage(track->GetTransform(), "Fill", {0.3f, 0.9f, 0.3f, 1});
        fill->GetRectTransform().Stretch({6, 6, 6, 6});
        fill->cornerRadius = 19;
        fill->fillMethod = FillMethod::Horizontal;
        fill->fillAmount = 0.62f;
        Image* ring =
            CreateImage(root, "Timer", {1, 0.85f, 0.2f, 1}, {1, 1}, {-120, -400}, {160, 160});
        ring->shape = ImageShape::Ring;
        ring->fillMethod = FillMethod::Radial360;
        ring->fillAmount = 0.7f;
        CreateText(ring->GetTransform(), "Seconds", "12", 60, {1, 1, 1, 1});
        Image* xp = CreateImage(root, "Xp", {1, 1, 1, 1}, {0, 1}, {140, -400}, {200, 90});
        xp->cornerRadius = 45;
        CreateText(xp->GetTransform(), "Count", "1250", 56, {0.2f, 0.2f, 0.3f, 1});
        UiButtonStyle round;
        round.withIcon = true;
        round.icon = ImageShape::Pause;
        CreateButton(root, "Pause", "", {0, 1}, {110, -560}, {120, 120}, round);
        // A shop grid: 12 cells of frame, icon and price.
        RectTransform* grid = CreateUiElement(root, "Grid", {0.5f, 0.5f}, {0, -100}, {960, 800});
        auto* layout = grid->GetSceneObject().AddComponent<GridLayoutGroup>();
        layout->cellSize = {220, 240};
        layout->spacing = {20, 20};
        layout->childAlignment = TextAnchor::UpperCenter;
        for (int i = 0; i < 12; ++i) {
            Button* cell =
                CreateButton(grid->GetTransform(), "Cell", "", {0.5f, 0.5f}, {0, 0}, {220, 240});
            Image* icon = CreateImage(cell->GetTransform(), "Icon", {1, 1, 1, 1}, {0.5f, 0.6f},
                                      {0, 0}, {120, 120});
            icon->shape = i % 2 ? ImageShape::Star : ImageShape::Ellipse;
            Text* price = CreateText(cell->GetTransform(), "Price", std::to_string(100 * (i + 1)),
                                     44, {1, 1, 1, 1}, TextAnchor::LowerCenter, true);
            price->GetRectTransform().Stretch({0, 0, 0, 16});
        }
        // Currencies: coin, gem, key and ticket with their counts.
        for (int i = 0; i < 4; ++i) {
            Image* coin = CreateImage(root, "Currency", {1, 0.8f, 0.2f, 1}, {0, 1},
                                      {120 + 240.0f * i, -520}, {60, 60});
            coin->shape = ImageShape::Ellipse;
            CreateText(root, "Amount", std::to_string(1000 + i), 44)
                ->GetRectTransform()
                .SetAnchors({0.1f + 0.22f * i, 0.7f}, {0.3f + 0.22f * i, 0.73f});
        }
        CreateButton(root, "Play", "PLAY", {0.5f, 0}, {0, 260}, {640, 200});
        CreateButton(root, "Back", "BACK", {0, 0}, {200, 120}, {300, 140});
        std::vector<RectTransform*> all;
        canvas->GetSceneObject().GetComponentsInChildren(all);
        elements = static_cast<int>(all.size());
    }
    static engine::EngineConfig Config() {
        engine::EngineConfig c;
        c.screenWidth = 720;
        c.screenHeight = 1280;
        return c;
    }
    // One frame with the finger moving over the shop grid.
    void Frame(int i) {
        const float x = 200.0f + static_cast<float>(i % 300);
        engine.QueuePointer({i % 60 == 0    ? engine::PointerAction::Down
                             : i % 60 == 30 ? engine::PointerAction::Up
                                            : engine::PointerAction::Move,
                             {x, 640.0f}});
        engine.Step(1.0f / 60.0f);
    }
};

void BM_UiOverlayFrame(benchmark::State& state) {
    Overlay o;
    for (int i = 0; i < 120; ++i) o.Frame(i);  // warm up buffers and the font atlas
    const long long before = bench::Allocations();
    int frame = 0;
    // Headless frames build no draw lists; a drawn frame would, so build them too.
    for (auto _ : state) {
        o.Frame(frame++);
        benchmark::DoNotOptimize(o.ui->BuildDrawLists().vertices);
    }
    state.counters["elements"] = o.elements;
    state.counters["allocs/frame"] =
        static_cast<double>(bench::Allocations() - before) / static_cast<double>(frame);
    const engine::UiFrameStats& s = o.ui->LastFrameStats();
    state.counters["graphics"] = s.graphics;
    state.counters["vertices"] = s.vertices;
    state.counters["drawCmds"] = s.drawCommands;
}
BENCHMARK(BM_UiOverlayFrame);

// Layout and a hit test alone (what PreUpdate does).
void BM_UiLayoutAndRaycast(benchmark::State& state) {
    Overlay o;
    o.Frame(0);
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(o.ui->Raycast({200.0f + (i++ % 300), 640.0f}));
}
BENCHMARK(BM_UiLayoutAndRaycast);

// Layout and building the draw lists (what Render does without GL).
void BM_UiBuildDrawLists(benchmark::State& state) {
    Overlay o;
    o.Frame(0);
    for (auto _ : state) benchmark::DoNotOptimize(o.ui->BuildDrawLists().vertices);
}
BENCHMARK(BM_UiBuildDrawLists);

}  // namespace

BENCHMARK_MAIN();
