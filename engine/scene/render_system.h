#pragma once
// Hands the scene to the renderer once per frame: the main camera's pass over every visible
// mesh renderer (static ones merged into batches), then the overlay cameras' passes.
// Without a renderer (headless) the frame is still built, so tests can read it.

#include "engine/core/engine.h"
#include "engine/render/backdrop.h"
#include "engine/render/renderer.h"
#include "engine/render/static_batch.h"

#include <memory>
#include <vector>

namespace engine {

class FigureRenderer;
class MeshRenderer;
class ParticleSystem;
class SceneCamera;
class SceneLight;

class RenderSystem : public EngineSystem {
public:
    static RenderSystem& Get() { return Engine::Current().GetOrAddSystem<RenderSystem>(); }

    // Sky, ambient colour and fog of the scene (the light comes from the SceneLight).
    RenderSettings& Settings() { return _settings; }

    // Draws into the current GL context from now on (the window's); null stops drawing.
    void SetRenderer(Renderer* renderer, int width, int height);
    // The framebuffer's size in pixels. When it is the engine's window, the world is drawn in
    // the play area and the bars beside it get the backdrop.
    void SetViewport(int width, int height);
    // The frame of the current scene state (built by Render, or on demand).
    const Frame& BuildFrame();
    const FrameStats& Stats() const;
    // Merges static renderers again (after moving scenery).
    void RebuildStatic() { _staticDirty = true; }

    void Render() override;

    // Registration by the components.
    void Add(MeshRenderer* r);
    void Remove(MeshRenderer* r);
    void Add(SceneCamera* c);
    void Remove(SceneCamera* c);
    void Add(SceneLight* l);
    void Remove(SceneLight* l);
    void Add(ParticleSystem* p);
    void Remove(ParticleSystem* p);
    const std::vector<SceneCamera*>& Cameras() const { return _cameras; }
    const std::vector<SceneLight*>& Lights() const { return _lights; }

private:
    void AddItems(RenderPass& pass, uint32_t mask, bool includeStatic, int passIndex);
    RenderSettings _settings;
    Renderer* _renderer = nullptr;
    std::unique_ptr<Backdrop> _backdrop;  // made on the renderer's context when first needed
    bool _backdropFailed = false;
    int _width = 0, _height = 0;
    std::vector<MeshRenderer*> _renderers;
    std::vector<SceneCamera*> _cameras;
    std::vector<SceneLight*> _lights;
    std::vector<ParticleSystem*> _particles;
    Frame _frame;
    std::unique_ptr<StaticBatch> _static;
    uint32_t _staticMask = 0;  // layers that have static renderers in the batch
    bool _staticDirty = true;
    FrameStats _noStats;
    uint64_t _frameNumber = 0;              // frames built, for the figures' per-frame lists
    std::vector<FigureRenderer*> _figures;  // taking parts in the pass being built
};

}  // namespace engine
