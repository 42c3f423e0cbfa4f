// Frame cost of the renderer on a level-sized scene: ~200 draw items in view, drawn one by
// one and through a static batch. Runs on whatever GL the machine has (llvmpipe here).

#include "engine/render/material.h"
#include "engine/render/mesh_builders.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batch.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <glm/gtc/matrix_transform.hpp>

#include <cstdlib>
#include <memory>

namespace {

constexpr int kWidth = 540, kHeight = 960;

struct Gl {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<engine::Renderer> renderer;

    Gl() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);  // no display needed unless one is chosen
        if (SDL_Init(SDL_INIT_VIDEO) != 0) return;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window =
            SDL_CreateWindow("bench", 0, 0, kWidth, kHeight, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window) context = SDL_GL_CreateContext(window);
        if (context) {
            SDL_GL_SetSwapInterval(0);
            renderer = engine::Renderer::Create();
        }
    }
    ~Gl() {
        renderer.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
    }
};

Gl& TheGl() {
    static Gl gl;
    return gl;
}

// 200 props (crates, pillars, rocks, ramps) over 4 materials, spread along a corridor in front
// of the camera, plus a floor.
struct Scene {
    engine::Material floorMat, a, b, c, d;
    engine::Mesh floor = engine::BuildPlane({40, 120}, 4);
    engine::Mesh crate = engine::BuildBox({1, 1, 1});
    engine::Mesh pillar = engine::BuildCylinder(0.3f, 3, 8);
    engine::Mesh rock = engine::BuildSphere(0.6f, 8, 6);
    engine::Mesh ramp = engine::BuildRamp({2, 1, 2});
    std::vector<engine::DrawItem> items;
    engine::Frame frame;

    Scene() {
        floorMat.colour = {0.5f, 0.6f, 0.5f, 1};
        items.push_back({&floor, &floorMat, glm::mat4(1.0f), -1});
        engine::Mesh* meshes[] = {&crate, &pillar, &rock, &ramp};
        engine::Material* mats[] = {&a, &b, &c, &d};
        for (int i = 0; i < 200; ++i) {
            const float x = float(i % 10) * 2.0f - 9.0f;
            const float z = -2.0f - float(i / 10) * 2.5f;
            const glm::mat4 m = glm::translate(glm::mat4(1.0f), {x, 0.5f, z});
            items.push_back({meshes[i % 4], mats[(i / 4) % 4], m, -1});
        }
        frame.settings.fog = {true, {0.8f, 0.85f, 0.9f}, 15.0f, 60.0f};
        frame.world.camera.position = {0, 2.5f, 6};
        frame.world.camera.LookAt({0, 0, -20});
        frame.world.camera.farPlane = 80.0f;
    }
};

enum class Mode { Items, Batch, BatchCells, SkyOnly };

void RunFrames(benchmark::State& state, Mode mode, bool wholeFrame) {
    // range(1): picture height in pixels (9:16); a small one shows the per-draw cost that
    // the fill rate hides at full size.
    const int height = int(state.range(1)), width = height * 9 / 16;
    Gl& gl = TheGl();
    if (!gl.renderer) {
        state.SkipWithError("no OpenGL 3.3 context");
        return;
    }
    Scene scene;
    std::unique_ptr<engine::StaticBatch> batch;
    if (mode == Mode::SkyOnly) {
    } else if (mode == Mode::Items) {
        scene.frame.world.items = scene.items;
    } else {
        engine::StaticBatch::Options options;
        options.cellSize = mode == Mode::BatchCells ? 10.0f : 0.0f;
        batch = std::make_unique<engine::StaticBatch>(scene.items, options);
        scene.frame.world.batches = {batch.get()};
    }
    engine::RenderTarget::BindDefault();
    gl.renderer->Render(scene.frame, width, height);  // uploads happen here, not timed
    SDL_GL_SwapWindow(gl.window);
    glFinish();
    for (auto _ : state) {
        if (!wholeFrame) {
            // Only our side: start from an idle GPU so the last frame's rasterising is not
            // counted; what remains is culling, sorting, state changes and the driver's
            // vertex work (llvmpipe does that on this thread).
            state.PauseTiming();
            glFinish();
            state.ResumeTiming();
        }
        gl.renderer->Render(scene.frame, width, height);
        if (wholeFrame) {
            SDL_GL_SwapWindow(gl.window);
            glFinish();
        }
    }
    state.counters["draws"] = gl.renderer->Stats().drawCalls;
    state.counters["triangles"] = double(gl.renderer->Stats().triangles);
    state.counters["uploads"] = gl.renderer->Stats().meshUploads;
}

void Sizes(benchmark::internal::Benchmark* b) {
    for (int height : {kHeight, 160})
        for (int mode = 0; mode <= 3; ++mode) b->Args({mode, height});
}

void BM_Submit(benchmark::State& s) {
    RunFrames(s, Mode(s.range(0)), false);
}
void BM_Frame(benchmark::State& s) {
    RunFrames(s, Mode(s.range(0)), true);
}

// 0: one draw per item; 1: one static batch per material; 2: batched in 10 m cells;
// 3: the sky alone (the floor of a frame's cost).
BENCHMARK(BM_Submit)->Apply(Sizes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame)->Apply(Sizes)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_BuildStaticBatch(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        engine::StaticBatch batch(scene.items);
        benchmark::DoNotOptimize(batch.Parts().data());
    }
}
BENCHMARK(BM_BuildStaticBatch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
