/*
 * Gathers what the scene's components want drawn and hands it to the renderer as one frame. Mesh
 * renderers, cameras, lights and particle systems register themselves here, and Render calls
 * BuildFrame, which makes a world pass for the main camera and an overlay pass for other cameras
 * at its depth or above. AddItems fills a pass: parts of a figure are offered to
 * FigureRenderer::Take and joined by Finish, while the rest become items of their own. Static
 * renderers are merged into a batch that is kept between frames until it is marked dirty. The
 * frame holds pointers to meshes and materials owned by the components, so these must live until
 * it is drawn.
 */
#include "engine/scene/render_system.h"

#include "engine/render/mesh.h"
#include "engine/scene/figure_renderer.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/scene_camera.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>

namespace engine {
namespace {

template <class T>
void Erase(std::vector<T*>& v, T* x) {
    // Keeps the order of the others, and does nothing when x is not in the list.
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

bool Drawable(const MeshRenderer* r) {
    return r->visible && r->mesh && !r->materials.empty() &&
           r->GetSceneObject().ActiveInHierarchy();
}

// The nearest figure above (or on) the renderer's object that is drawing, or none.
FigureRenderer* FigureOf(const MeshRenderer& r) {
    for (const Transform* t = &r.GetTransform(); t; t = t->Parent())
        if (FigureRenderer* f = t->GetSceneObject().GetComponent<FigureRenderer>())
            return f->enabled ? f : nullptr;
    return nullptr;
}

}  // namespace

// Components -----------------------------------------------------------------------------

bool FigureRenderer::Take(MeshRenderer& r, uint64_t frame, int pass) {
    // The first part offered in a new frame empties the lists, so no separate call is needed to
    // begin one. The pass of that part becomes the figure's pass for the frame.
    if (_frame != frame) {
        _frame = frame;
        _pass = pass;
        _texture = nullptr;
        _meshes.clear();
        _world.clear();
        _materials.clear();
        _bounds = {};
    }
    // One draw per frame: a figure seen by two cameras is whole in the first pass only.
    if (_pass != pass || r.materials.size() != 1) return false;
    const Material* m = r.materials[0].Get();
    if (!m || m->transparent || m->unlit || m->doubleSided) return false;
    if (static_cast<int>(_world.size()) >= PartedItem::kMaxParts) return false;
    // Parts without a texture fit in with any others. The first textured part decides the texture
    // for the whole draw, and a part with a different one is refused.
    if (m->texture) {
        if (_texture && _texture != m->texture.get()) return false;
        _texture = m->texture.get();
    }
    const glm::mat4& world = r.GetTransform().LocalToWorldMatrix();
    // The three lists grow together, since the position in them is the part's number in the
    // shader.
    _meshes.push_back(r.mesh.get());
    _world.push_back(world);
    _materials.push_back(m);
    _bounds.Encapsulate(r.mesh->GetBounds().Transformed(world));
    return true;
}

// Joins the parts into one mesh and rebuilds it only when a part's mesh, its version or the order
// of the parts has changed. Movement and tints go through the world matrices and materials and
// leave the mesh alone, so an animated figure costs no rebuild. Returns false when no part was
// taken.
bool FigureRenderer::Finish(PartedItem& out) {
    if (_world.empty()) return false;
    bool same = _builtFrom.size() == _meshes.size();
    for (size_t i = 0; same && i < _meshes.size(); ++i)
        same = _builtFrom[i].first == _meshes[i] && _builtFrom[i].second == _meshes[i]->Version();
    if (!same || !_mesh) {
        // The parts' own vertices, each naming its part; the parts move in the shader.
        std::vector<Vertex> vertices;
        std::vector<uint32_t> indices;
        std::vector<uint8_t> parts;
        _builtFrom.clear();
        for (size_t i = 0; i < _meshes.size(); ++i) {
            const Mesh& m = *_meshes[i];
            const auto base = static_cast<uint32_t>(vertices.size());
            vertices.insert(vertices.end(), m.Vertices().begin(), m.Vertices().end());
            // The part's number is stored in one byte, so kMaxParts must not go above 256.
            parts.insert(parts.end(), m.Vertices().size(), static_cast<uint8_t>(i));
            // Indices are shifted by the vertices already in the list: if part 0 has 24 vertices,
            // index 3 of part 1 becomes 27.
            for (uint32_t index : m.Indices()) indices.push_back(base + index);
            _builtFrom.emplace_back(&m, m.Version());
        }
        if (!_mesh) _mesh = std::make_shared<Mesh>();
        _mesh->name = "Figure_" + GetSceneObject().Name();
        _mesh->Set(std::move(vertices), std::move(indices));
        _mesh->EditPartIndices() = std::move(parts);
    }
    out.mesh = _mesh.get();
    out.partWorld = _world;
    out.partMaterials = _materials;
    out.texture = _texture;
    out.worldBounds = _bounds;
    return true;
}

// An empty list gets a default entry, and an index past the end means the last material, just as
// when drawing: with three materials, 5 gives the one at 2. A static renderer's material is
// already merged into the batch, so the batch must be rebuilt for an edit to show.
Material& MeshRenderer::EditMaterial(size_t i) {
    if (materials.empty()) materials.emplace_back();
    if (i >= materials.size()) i = materials.size() - 1;
    if (isStatic) RenderSystem::Get().RebuildStatic();
    return materials[i].Edit();
}

void MeshRenderer::Awake() {
    RenderSystem::Get().Add(this);
}
void MeshRenderer::OnDestroy() {
    if (RenderSystem* s = GetEngine().GetSystem<RenderSystem>()) s->Remove(this);
}

// A camera tagged MainCamera beats an untagged one whatever their depths. Between two of the same
// kind the lower depth wins, and on equal depth the one registered first. Returns null when no
// camera is registered.
SceneCamera* SceneCamera::Main() {
    RenderSystem* s = Engine::Current().GetSystem<RenderSystem>();
    if (!s) return nullptr;
    SceneCamera* best = nullptr;
    for (SceneCamera* c : s->Cameras()) {
        const bool tagged = c->GetSceneObject().CompareTag("MainCamera");
        if (!best || (tagged && !best->GetSceneObject().CompareTag("MainCamera")) ||
            (tagged == best->GetSceneObject().CompareTag("MainCamera") && c->depth < best->depth))
            best = c;
    }
    return best;
}

void SceneCamera::OnEnable() {
    RenderSystem::Get().Add(this);
}
void SceneCamera::OnDisable() {
    if (RenderSystem* s = GetEngine().GetSystem<RenderSystem>()) s->Remove(this);
}

Camera SceneCamera::ToRenderCamera() const {
    Camera c;
    const Transform& t = GetTransform();
    c.position = t.Position();
    // The renderer's camera looks along its -Z; ours along +Z, with +X on the right of the
    // screen. Turning half a turn about Y and mirroring X on screen gives exactly that.
    c.rotation = t.Rotation() * glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0));
    c.mirrorX = true;
    c.verticalFov = fieldOfView;
    c.keepWidthOfAspect = keepWidthOfAspect;
    c.nearPlane = nearPlane;
    c.farPlane = farPlane;
    c.viewportWidth = Engine::Current().ScreenWidth();
    c.viewportHeight = Engine::Current().ScreenHeight();
    return c;
}

// This and the two conversions below build the camera afresh, so they follow the transform as it
// is at the time of the call and not as it was in the last frame.
glm::vec3 SceneCamera::WorldToScreenPoint(const glm::vec3& world) const {
    return ToRenderCamera().WorldToScreen(world);
}
glm::vec3 SceneCamera::ScreenToWorldPoint(const glm::vec3& screen) const {
    return ToRenderCamera().ScreenToWorld(screen);
}
Ray SceneCamera::ScreenPointToRay(const glm::vec2& pixel) const {
    return ToRenderCamera().ScreenPointToRay(pixel);
}

// The first light in the list is the one that counts. A light that is disabled and enabled again
// goes to the end, so another one may take its place.
SceneLight* SceneLight::Main() {
    RenderSystem* s = Engine::Current().GetSystem<RenderSystem>();
    return s && !s->Lights().empty() ? s->Lights().front() : nullptr;
}
void SceneLight::OnEnable() {
    RenderSystem::Get().Add(this);
}
void SceneLight::OnDisable() {
    if (RenderSystem* s = GetEngine().GetSystem<RenderSystem>()) s->Remove(this);
}

// System -----------------------------------------------------------------------------------

void RenderSystem::Add(MeshRenderer* r) {
    _renderers.push_back(r);
    if (r->isStatic) _staticDirty = true;
}
void RenderSystem::Remove(MeshRenderer* r) {
    Erase(_renderers, r);
    // The batch still contains this renderer's geometry and would go on drawing it until rebuilt.
    if (r->isStatic) _staticDirty = true;
}
// Cameras and lights register on every enable, so a second entry has to be prevented. Mesh
// renderers and particle systems do so once, from Awake.
void RenderSystem::Add(SceneCamera* c) {
    if (std::find(_cameras.begin(), _cameras.end(), c) == _cameras.end()) _cameras.push_back(c);
}
void RenderSystem::Remove(SceneCamera* c) {
    Erase(_cameras, c);
}
void RenderSystem::Add(SceneLight* l) {
    if (std::find(_lights.begin(), _lights.end(), l) == _lights.end()) _lights.push_back(l);
}
void RenderSystem::Remove(SceneLight* l) {
    Erase(_lights, l);
}
void RenderSystem::Add(ParticleSystem* p) {
    _particles.push_back(p);
}
void RenderSystem::Remove(ParticleSystem* p) {
    Erase(_particles, p);
}

void RenderSystem::SetRenderer(Renderer* renderer, int width, int height) {
    if (renderer != _renderer) {
        _backdrop.reset();  // its GL objects belong to the old renderer's context
        // A failure under the old renderer says nothing about the new one, so creation may be
        // tried again.
        _backdropFailed = false;
    }
    _renderer = renderer;
    SetViewport(width, height);
}
void RenderSystem::SetViewport(int width, int height) {
    _width = width;
    _height = height;
}

// Without a renderer the caller still gets a valid reference, to a set of stats kept for that
// case.
const FrameStats& RenderSystem::Stats() const {
    return _renderer ? _renderer->Stats() : _noStats;
}

// Adds what one camera sees to its pass. With includeStatic the static renderers are left out,
// because the caller has already added the batch that holds them; otherwise they are added one by
// one like the rest.
void RenderSystem::AddItems(RenderPass& pass, uint32_t mask, bool includeStatic, int passIndex) {
    _figures.clear();
    for (MeshRenderer* r : _renderers) {
        if (!Drawable(r)) continue;
        // Layer 3 tests the bit with value 8. The & 31 keeps the shift within the 32 bits of the
        // mask.
        if (!(mask & (1u << (r->GetSceneObject().Layer() & 31)))) continue;
        if (r->isStatic && includeStatic) continue;  // drawn by the batch
        if (r->onWillRender) r->onWillRender();
        if (FigureRenderer* figure = r->isStatic ? nullptr : FigureOf(*r)) {
            if (figure->Take(*r, _frameNumber, passIndex)) {
                // Many parts lead to the same figure, but it may be listed once per frame, or it
                // would be drawn several times.
                if (figure->_listed != _frameNumber) {
                    figure->_listed = _frameNumber;
                    _figures.push_back(figure);
                }
                continue;
            }
        }
        pass.Add(*r->mesh, std::span<const MaterialRef>(r->materials),
                 r->GetTransform().LocalToWorldMatrix());
    }
    // Figures are finished after the loop because their parts can be spread anywhere in the list
    // of renderers.
    for (FigureRenderer* figure : _figures) {
        PartedItem item;
        if (figure->Finish(item)) pass.parted.push_back(item);
    }
    for (ParticleSystem* ps : _particles) {
        if (!ps->GetSceneObject().ActiveInHierarchy() || ps->Particles().empty()) continue;
        if (!(mask & (1u << (ps->GetSceneObject().Layer() & 31)))) continue;
        const Mesh& mesh = ps->DrawMesh();
        for (const ParticleSystem::Particle& p : ps->Particles())
            pass.items.push_back({&mesh, ps->MaterialOf(p), ps->ParticleMatrix(p), -1});
    }
}

const Frame& RenderSystem::BuildFrame() {
    // The new number is what tells a figure to drop the parts of the frame before.
    ++_frameNumber;
    _frame.world.items.clear();
    _frame.world.batches.clear();
    _frame.world.parted.clear();
    _frame.overlays.clear();
    // A fresh copy each frame, so the scene light's values overwrite the copy and not the stored
    // settings. Without a light the stored ones apply.
    _frame.settings = _settings;
    if (SceneLight* light = SceneLight::Main()) {
        _frame.settings.light.direction = light->GetTransform().Forward();
        _frame.settings.light.colour = light->colour;
        _frame.settings.light.intensity = light->intensity;
    }

    if (_staticDirty) {
        std::vector<DrawItem> items;
        _staticMask = 0;
        for (MeshRenderer* r : _renderers) {
            if (!r->isStatic || !Drawable(r)) continue;
            // A temporary pass does the splitting into items, so static meshes follow the same
            // rules for sub-meshes and materials as the others.
            RenderPass tmp;
            tmp.Add(*r->mesh, std::span<const MaterialRef>(r->materials),
                    r->GetTransform().LocalToWorldMatrix());
            items.insert(items.end(), tmp.items.begin(), tmp.items.end());
            // Collects the layers in the batch: layers 0 and 3 give binary 1001.
            _staticMask |= 1u << (r->GetSceneObject().Layer() & 31);
        }
        _static = items.empty() ? nullptr : std::make_unique<StaticBatch>(items);
        _staticDirty = false;
    }

    std::vector<SceneCamera*> cams;
    for (SceneCamera* c : _cameras)
        if (c->IsActiveAndEnabled()) cams.push_back(c);
    std::sort(cams.begin(), cams.end(), [](auto* a, auto* b) { return a->depth < b->depth; });
    SceneCamera* main = SceneCamera::Main();
    // Without a camera the frame goes back with empty passes.
    if (!main) return _frame;

    RenderPass& world = _frame.world;
    world.camera = main->ToRenderCamera();
    world.fog = main->fog;
    world.clearDepth = true;
    // The batch is drawn whole, so it fits only a camera that sees every layer in it. With layers
    // 0 and 3 in the batch and a mask of binary 0001, the comparison fails and AddItems picks the
    // static renderers one by one.
    const bool batchInWorld = _static && (_staticMask & main->cullingMask) == _staticMask;
    if (batchInWorld) world.batches.push_back(_static.get());
    AddItems(world, main->cullingMask, batchInWorld, 0);
    for (SceneCamera* c : cams) {
        // Cameras with a lower depth than the main one are not drawn. The others become overlays
        // in order of depth, as sorted above.
        if (c == main || c->depth < main->depth) continue;
        RenderPass& pass = _frame.overlays.emplace_back();
        pass.camera = c->ToRenderCamera();
        pass.fog = c->fog;
        pass.clearDepth = true;
        // The size after adding gives overlays the pass numbers 1, 2 and so on; 0 is the world
        // pass. Figures rely on these numbers being different within a frame.
        AddItems(pass, c->cullingMask, false, static_cast<int>(_frame.overlays.size()));
    }
    return _frame;
}

void RenderSystem::Render() {
    if (!_renderer) return;
    BuildFrame();
    const ScreenLayout& layout = Engine::Current().GetScreenLayout();
    const PixelRect& play = layout.playArea;
    const bool isWindow = layout.windowWidth == _width && layout.windowHeight == _height;
    // The play area applies only when the target has the window's size. A target of another size,
    // or a play area that fills the window, is drawn over its full extent without a backdrop.
    if (!isWindow || (play.width == _width && play.height == _height)) {
        _renderer->Render(_frame, _width, _height);
        return;
    }
    // Creation is tried once and a failure is remembered, so that it is not repeated every frame.
    // The picture is then drawn without a backdrop.
    if (!_backdrop && !_backdropFailed) {
        _backdrop = Backdrop::Create();
        _backdropFailed = !_backdrop;
    }
    // Drawn before the frame, which then covers the play area. In a 1920 x 1080 window with a 1440
    // x 1080 play area, 480 columns are left to the backdrop.
    if (_backdrop) _backdrop->Draw(BackdropColoursFor(_frame.settings), _width, _height, play);
    _renderer->Render(_frame, play.x, play.y, play.width, play.height, _height);
}

}  // namespace engine
