/*
 * Lays out the root canvases, routes the pointer to their buttons and toggles, and turns the
 * result into ImGui draw lists that a GL renderer can show. Layout() flattens the canvas trees
 * into shared lists of nodes, hits and spans, in back-to-front order. Hit tests walk those lists
 * backwards and Draw() walks them forwards, so both agree on what is on top. The lists are a
 * snapshot, so a hit test or a draw needs a Layout() before it. Input is handled in PreUpdate(),
 * while Render() starts GL on demand and draws inside a private ImGui context.
 */
#include "engine/ui/ui_system.h"

#include "engine/core/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/layout_group.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_draw.h"
#include "engine/ui/ui_gl.h"
#include "engine/ui/ui_internal.h"

#include <imgui.h>

#include <algorithm>

namespace engine {

using ui_detail::Frame;

namespace {

// Makes the interface's ImGui context current for a scope, and puts back whatever was current
// (the cheat menu may have its own).
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* ctx) : _previous(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(ctx);
    }
    ~ContextScope() { ImGui::SetCurrentContext(_previous); }

private:
    ImGuiContext* _previous;
};

// What an element inherits from the canvas groups above it. Visit() passes it by value, so a
// change made for one subtree never reaches its siblings.
struct GroupState {
    float alpha = 1.0f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool coversScreen = false;  // on or under an element that covers the unsafe edges too
};

}  // namespace

struct UiSystem::Impl {
    // One active object of a canvas tree. Parents are stored before their children, so drawing in
    // list order paints children over parents.
    struct Node {
        SceneObject* object;
        RectTransform* rect;  // null for a plain object, which passes its parent's through
        Frame frame;
        GroupState group;
    };
    // Refers to its node by index, because the node list can reallocate while it grows.
    struct Hit {
        int node;
        Graphic* graphic;
    };
    // One root canvas's part of the shared lists, as half-open ranges: with nodeBegin 4 and
    // nodeEnd 7 it owns nodes 4, 5 and 6.
    struct Span {
        Canvas* canvas;
        int nodeBegin, nodeEnd, hitBegin, hitEnd;
    };
    struct Registered {
        Canvas* canvas;
        // Grows with each registration and breaks ties between equal sort orders, so the canvas
        // registered later lies on top.
        uint64_t serial;
    };

    ImGuiContext* context = nullptr;
    std::vector<Registered> canvases;
    uint64_t nextSerial = 1;
    std::vector<Registered> sorted;
    std::vector<Node> nodes;
    std::vector<Hit> hits;
    std::vector<Span> spans;
    // Used as a stack by the recursive Visit(): each level appends its slots at the end and drops
    // them before it returns.
    std::vector<LayoutSlot> slots;
    ui_detail::Drawer drawer;
    // 0 while no GL session is running.
    uint64_t glSession = 0;
    unsigned fontTexture = 0;  // GL name of the atlas's texture in this GL session
    ui_detail::UiGlRenderer gl;

    // Rebuilds the list of active root canvases from back to front. Nested canvases get no entry
    // of their own; their elements are reached through the tree of the root above them.
    void SortCanvases() {
        sorted.clear();
        for (const Registered& r : canvases)
            if (r.canvas->IsActiveAndEnabled() && r.canvas->IsRootCanvas()) sorted.push_back(r);
        // Few canvases: an insertion sort keeps the frame free of allocations.
        for (size_t i = 1; i < sorted.size(); ++i)
            for (size_t j = i; j > 0; --j) {
                const Registered& a = sorted[j - 1];
                const Registered& b = sorted[j];
                // The pair is already in order, and everything before it was sorted by earlier
                // passes, so the inner loop can stop. With sort orders 0, 5 and then 2, the 2
                // swaps past the 5 and stops at the 0.
                if (a.canvas->sortOrder < b.canvas->sortOrder ||
                    (a.canvas->sortOrder == b.canvas->sortOrder && a.serial < b.serial))
                    break;
                std::swap(sorted[j - 1], sorted[j]);
            }
    }

    // Appends an object and its active descendants, depth first. The frame is the object's own,
    // already resolved by the caller; for a plain object it is the parent's, handed on unchanged.
    void Visit(const Transform& t, RectTransform* rt, const Frame& frame, GroupState group) {
        if (rt) {
            if (const CanvasGroup* g = rt->GetCanvasGroup(); g && g->Enabled()) {
                // Starts again from full alpha and enabled input, but keeps coversScreen, which
                // comes from the elements above and not from their groups.
                if (g->ignoreParentGroups) group = {.coversScreen = group.coversScreen};
                // Alphas multiply down the tree: a group at 0.5 inside another at 0.5 draws at
                // 0.25.
                group.alpha *= std::clamp(g->alpha, 0.0f, 1.0f);
                group.interactable = group.interactable && g->interactable;
                group.blocksRaycasts = group.blocksRaycasts && g->blocksRaycasts;
            }
        }
        if (rt && rt->coverScreen) group.coversScreen = true;
        const int index = static_cast<int>(nodes.size());
        nodes.push_back({&t.GetSceneObject(), rt, frame, group});
        // Interactable is not tested here, so a locked element still enters the hit list and
        // covers what lies behind it.
        if (rt && group.blocksRaycasts)
            for (Graphic* g : rt->Graphics())
                if (g->raycastTarget && g->Enabled()) hits.push_back({index, g});

        const LayoutGroup* layout = rt ? rt->GetLayoutGroup() : nullptr;
        if (layout && !layout->Enabled()) layout = nullptr;
        const size_t slotBase = slots.size();
        // Slots are consumed below in child order, one for each active child that has a rect and
        // does not ignore the layout. PlaceLayoutChildren has to choose its children by the same
        // rule, or later children would get the wrong slots.
        if (layout) ui_detail::PlaceLayoutChildren(*layout, t, frame.rect, slots);
        size_t slot = slotBase;
        const auto& children = t.Children();
        for (size_t i = 0; i < children.size(); ++i) {
            const Transform& child = *children[i];
            if (!child.GetSceneObject().ActiveSelf()) continue;
            RectTransform* crt = ui_detail::FindRect(child.GetSceneObject());
            if (!crt) {
                Visit(child, nullptr, frame, group);
            } else if (layout && !crt->ignoreLayout) {
                const LayoutSlot s = slots[slot++];  // a copy: deeper levels grow the list
                Visit(child, crt, ui_detail::ChildFrame(frame, *crt, s.position, s.size), group);
            } else {
                Visit(child, crt, ui_detail::AnchoredFrame(frame, *crt), group);
            }
        }
        // Pops this level's slots, so the parent's remaining ones are again at the end of the
        // list.
        slots.resize(slotBase);
    }

    // The top-most raycast target under the point: node index and graphic.
    Hit RaycastNow(glm::vec2 p) const {
        // Canvases and hits are both walked from last to first, so the first shape that contains
        // the point is the one painted last. Returns node -1 and a null graphic when nothing is
        // hit.
        for (size_t s = spans.size(); s-- > 0;) {
            const Span& span = spans[s];
            if (!span.canvas->drawn) continue;
            for (int h = span.hitEnd; h-- > span.hitBegin;) {
                const Hit& hit = hits[h];
                if (ui_detail::HitShape(*hit.graphic, nodes[hit.node].frame, p)) return hit;
            }
        }
        return {-1, nullptr};
    }

    // The nearest button or toggle on the object or above it, up to its canvas.
    static Selectable* HandlerOf(const Graphic* g) {
        if (!g) return nullptr;
        for (const Transform* t = &g->GetTransform(); t; t = t->Parent()) {
            const RectTransform* rt = ui_detail::FindRect(t->GetSceneObject());
            if (!rt) continue;
            // A disabled selectable does not end the search; one further up can still take the
            // press.
            if (Selectable* s = rt->GetSelectable(); s && s->IsActiveAndEnabled()) return s;
            // Tested after the canvas's own selectable, so one placed on the root canvas object
            // still counts.
            if (const Canvas* c = rt->GetCanvas(); c && c->IsRootCanvas()) break;
        }
        return nullptr;
    }
};

UiSystem::UiSystem() : _impl(std::make_unique<Impl>()) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    _impl->context = ImGui::CreateContext(ui_detail::SharedFontAtlas());
    ImGui::SetCurrentContext(_impl->context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // Large interfaces split draw commands instead of overflowing 16-bit indices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // Creating the interface must not change which context the caller was working in.
    ImGui::SetCurrentContext(previous);
}

UiSystem::~UiSystem() {
    // Has to come before the context is destroyed, since releasing GL makes that context current.
    ReleaseGl();
    ImGui::DestroyContext(_impl->context);
}

void UiSystem::PrepareFonts() {
    ui_detail::StartBakingFonts();
}

UiSystem& UiSystem::Get(Engine& engine) {
    UiSystem& s = engine.GetOrAddSystem<UiSystem>();
    s._engine = &engine;
    return s;
}

ImGuiContext* UiSystem::Context() const {
    return _impl->context;
}

void UiSystem::Register(Canvas* canvas) {
    if (!_engine) _engine = &canvas->GetEngine();
    // Registering a canvas again changes nothing: it keeps its first serial and so its place among
    // equals.
    for (const auto& r : _impl->canvases)
        if (r.canvas == canvas) return;
    _impl->canvases.push_back({canvas, _impl->nextSerial++});
}

void UiSystem::Unregister(Canvas* canvas) {
    std::erase_if(_impl->canvases,
                  [canvas](const Impl::Registered& r) { return r.canvas == canvas; });
    // The sorted list holds canvas pointers between frames too, so the canvas has to leave it as
    // well.
    std::erase_if(_impl->sorted,
                  [canvas](const Impl::Registered& r) { return r.canvas == canvas; });
}

std::vector<Canvas*> UiSystem::RootCanvases() const {
    // Refreshes the same sorted list that Layout() uses, so the result runs from the back canvas
    // to the front one.
    _impl->SortCanvases();
    std::vector<Canvas*> out;
    for (const auto& r : _impl->sorted) out.push_back(r.canvas);
    return out;
}

SceneObject* UiSystem::Find(std::string_view path) const {
    // The first part of the path names a root canvas and the rest is looked up below it:
    // "Hud/Panel/Ok" splits into "Hud" and "Panel/Ok". Without a slash the canvas's own object is
    // the result. If several canvases share the name, they are tried in registration order until
    // one contains the rest.
    const size_t slash = path.find('/');
    const std::string_view first = path.substr(0, slash);
    for (const auto& r : _impl->canvases) {
        SceneObject& o = r.canvas->GetSceneObject();
        if (!r.canvas->IsActiveAndEnabled() || !r.canvas->IsRootCanvas() || o.Name() != first)
            continue;
        if (slash == std::string_view::npos) return &o;
        if (Transform* t = o.GetTransform().Find(path.substr(slash + 1)))
            return &t->GetSceneObject();
    }
    return nullptr;
}

void UiSystem::Layout() {
    Impl& m = *_impl;
    m.nodes.clear();
    m.hits.clear();
    m.spans.clear();
    m.slots.clear();
    // The lists are cleared before this test, so without an engine they are left empty and not
    // stale.
    if (!_engine) return;
    m.SortCanvases();
    const ScreenLayout& layout = _engine->GetScreenLayout();
    for (const auto& r : m.sorted) {
        // The end indices are filled in after Visit() has appended the whole tree.
        Impl::Span span{r.canvas, static_cast<int>(m.nodes.size()), 0,
                        static_cast<int>(m.hits.size()), 0};
        const Frame frame = ui_detail::CanvasFrame(*r.canvas, layout);
        m.Visit(r.canvas->GetTransform(), &r.canvas->GetRectTransform(), frame, {});
        span.nodeEnd = static_cast<int>(m.nodes.size());
        span.hitEnd = static_cast<int>(m.hits.size());
        m.spans.push_back(span);
    }
}

Graphic* UiSystem::Raycast(glm::vec2 pixel) {
    Layout();
    return _impl->RaycastNow(pixel).graphic;
}

Selectable* UiSystem::SelectableAt(glm::vec2 pixel) {
    Layout();
    return Impl::HandlerOf(_impl->RaycastNow(pixel).graphic);
}

void UiSystem::PreUpdate() {
    if (!_engine) return;
    // Only the pointer's hit tests read the layout here: a press, or a button held down. A
    // frame without either (most frames, and every one the headless autoplay does not tap)
    // does not lay out.
    const InputState& in = _engine->GetInput();
    if ((in.pressedThisFrame && !in.consumedByUi) || _pressed.Get()) Layout();
    HandlePointer();
}

void UiSystem::HandlePointer() {
    InputState& in = _engine->GetInput();
    if (in.pressedThisFrame && in.consumedByUi) {
        // An overlay drawn above the interface (the debug menu) took this press first.
        _gestureOnUi = false;
        _pressed.Reset();
    } else if (in.pressedThisFrame) {
        // Reads the layout PreUpdate() has just made for this press.
        const Impl::Hit hit = _impl->RaycastNow(in.position);
        // Any raycast target claims the gesture, even a plain picture with no button above it.
        _gestureOnUi = hit.graphic != nullptr;
        Selectable* handler = Impl::HandlerOf(hit.graphic);
        // A locked button still takes the press away from the game, but never clicks.
        _pressed = handler && handler->IsInteractable() ? handler : nullptr;
    }
    // The claim made at the press lasts until the release, so a drag that leaves the element is
    // still kept from the game.
    if (_gestureOnUi && (in.held || in.pressedThisFrame || in.releasedThisFrame))
        in.consumedByUi = true;
    Selectable* pressed = _pressed.Get();
    if (pressed) {
        const Selectable* under = Impl::HandlerOf(_impl->RaycastNow(in.position).graphic);
        // The pressed look follows the pointer: it goes away when the pointer slides off the
        // button and returns when it slides back, as long as the pointer is held.
        pressed->_pressed = in.held && under == pressed;
        // A click needs the release over the same selectable that took the press. Interactable is
        // asked again, because it may have changed while the button was held.
        if (in.releasedThisFrame && under == pressed && pressed->IsInteractable())
            pressed->OnPointerClick();
    }
    if (in.releasedThisFrame) {
        // The handle is read afresh here, because the click handler has run since the local
        // pointer was taken.
        if (Selectable* p = _pressed.Get()) p->_pressed = false;
        _pressed.Reset();
        _gestureOnUi = false;
    } else if (!in.held) {
        _gestureOnUi = false;
    }
}

void UiSystem::SetGlEnabled(bool enabled) {
    // Turning GL off releases it at once, while turning it on only records the wish; the next
    // Render() does the starting.
    if (!enabled) ReleaseGl();
    _glWanted = enabled;
}

void UiSystem::ReleaseGl() {
    // Lets repeated calls, such as SetGlEnabled(false) followed by the destructor, do nothing the
    // second time.
    if (!_glReady) return;
    ContextScope scope(_impl->context);
    // Textures and fonts go while the session number is still set and the renderer still runs;
    // both are reset after that.
    _impl->drawer.ReleaseTextures(_impl->glSession);
    ui_detail::ReleaseQueuedTextures(_impl->glSession);
    ui_detail::StopFontsOnGl(_impl->fontTexture);
    _impl->fontTexture = 0;
    _impl->gl.Stop();
    _glReady = false;
    _impl->glSession = 0;
}

void UiSystem::Render() {
    if (!_engine) return;
    if (_glWanted && !_glReady) {
        ContextScope scope(_impl->context);
        const bool started = _impl->gl.Start();
        if (started) _impl->fontTexture = ui_detail::StartFontsOnGl();
        if (started && _impl->fontTexture != 0) {
            _glReady = true;
            _impl->glSession = ui_detail::NewGlSession();
        } else {
            // The renderer started but the font texture did not, so the half that succeeded is
            // taken down again.
            if (started) _impl->gl.Stop();
            Log::Error(
                "ui: the interface's GL renderer failed to start; the interface is not drawn");
            // Clears the wish so that a failure is logged once and not retried each frame;
            // SetGlEnabled(true) asks for another attempt.
            _glWanted = false;
        }
    }
    // Layout and draw lists only for a back-end that draws them; headless nobody would read
    // them (BuildDrawLists makes them on demand).
    if (_glReady) {
        Layout();
        Draw(true);
    } else {
        _stats = {};
    }
}

// Produces the draw lists and their statistics without touching the GL renderer, so it also works
// headless.
const UiFrameStats& UiSystem::BuildDrawLists() {
    Layout();
    Draw(false);
    return _stats;
}

void UiSystem::Draw(bool gl) {
    Impl& m = *_impl;
    _stats = {};
    if (m.spans.empty()) return;
    ContextScope scope(m.context);
    ui_detail::WaitForFonts();  // NewFrame and the GL upload read the atlas
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(_engine->ScreenWidth()),
                            static_cast<float>(_engine->ScreenHeight()));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    const float dt = _engine->GetTime().unscaledDeltaTime;
    // ImGui asserts on a time step that is not positive, so a frame with dt 0 is passed on as 1/60
    // s.
    io.DeltaTime = dt > 0 ? dt : 1.0f / 60.0f;
    if (gl) {
        ui_detail::ReleaseQueuedTextures(m.glSession);
        // The back-end has the atlas on the GPU now: its 8-bit and 32-bit pixel copies are
        // dead weight (a later GL session that needs them again bakes them anew).
        ImFontAtlas* atlas = io.Fonts;
        if (atlas->TexID && (atlas->TexPixelsAlpha8 || atlas->TexPixelsRGBA32))
            atlas->ClearTexData();
    }
    ImGui::NewFrame();
    ImDrawList* list = ImGui::GetBackgroundDrawList();
    // Session 0 stands for drawing without GL.
    m.drawer.Begin(list, gl ? m.glSession : 0);
    const ScreenLayout& layout = _engine->GetScreenLayout();
    const PixelRect safe = layout.SafeRect();
    const ImVec2 playMax(static_cast<float>(layout.playArea.width),
                         static_cast<float>(layout.playArea.height));
    const bool unsafeEdges =
        safe.width != layout.playArea.width || safe.height != layout.playArea.height;
    for (const Impl::Span& span : m.spans) {
        if (!span.canvas->drawn) continue;
        ++_stats.canvases;
        // Beside a notch only the covering layers draw; the rest is cut at the safe part's
        // edges (a panel slid out past the top stays out of sight).
        const bool clipToSafe = unsafeEdges && span.canvas->fitSafeArea;
        int clip = -1;  // pushed: 0 the safe part, 1 the whole play area
        for (int i = span.nodeBegin; i < span.nodeEnd; ++i) {
            const Impl::Node& node = m.nodes[i];
            ++_stats.elements;
            // Changes the clip only where the kind of element changes, and pops before pushing, so
            // at most one of these rectangles is on the stack. Elements with coversScreen false,
            // false, true, false cause three pushes and two pops here; the pop after the loop
            // removes the last.
            if (clipToSafe && clip != (node.group.coversScreen ? 1 : 0)) {
                if (clip >= 0) list->PopClipRect();
                clip = node.group.coversScreen ? 1 : 0;
                if (clip == 1)
                    list->PushClipRect(ImVec2(0, 0), playMax);
                else
                    list->PushClipRect(
                        ImVec2(static_cast<float>(safe.x), static_cast<float>(safe.y)),
                        ImVec2(static_cast<float>(safe.x + safe.width),
                               static_cast<float>(safe.y + safe.height)));
            }
            const RectTransform* rt = node.rect;
            if (!rt) continue;
            if (Selectable* s = rt->GetSelectable(); s && s->Enabled()) {
                // Locked either by a group above or by its own flag, and this wins over the
                // pressed colour.
                const bool locked = !(node.group.interactable && s->interactable);
                const glm::vec4 tint = locked        ? s->disabledColor
                                       : s->_pressed ? s->pressedColor
                                                     : s->normalColor;
                // The tint waits on the graphic until the graphic's own node is drawn. Parents
                // come first in the list, so a target on this element or below it gets the tint in
                // this same frame.
                if (Graphic* target = s->TintTarget()) target->_drawTint = tint;
                // Done after the tint, so the mark of a toggle that is off stays hidden even if it
                // is also the tint target.
                if (const auto* toggle = dynamic_cast<const Toggle*>(s); toggle && !toggle->IsOn())
                    if (Graphic* mark = toggle->graphic.Get()) mark->_drawTint.a = 0.0f;
            }
            for (Graphic* g : rt->Graphics()) {
                // Group alpha scales only the tint's alpha: a tint alpha of 0.8 under a group at
                // 0.5 gives 0.4.
                const glm::vec4 tint = g->_drawTint * glm::vec4(1, 1, 1, node.group.alpha);
                // Back to white before the enabled test, so a disabled graphic does not carry an
                // old tint into the frame in which it is enabled again.
                g->_drawTint = glm::vec4(1.0f);
                if (!g->Enabled()) continue;
                const bool drew =
                    g->GraphicKind() == Graphic::Kind::Image
                        ? m.drawer.DrawImage(static_cast<const Image&>(*g), node.frame, tint)
                        : m.drawer.DrawText(static_cast<const Text&>(*g), node.frame, tint);
                if (drew) ++_stats.graphics;
            }
        }
        if (clip >= 0) list->PopClipRect();
    }
    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    if (data) {
        // Geometry is in play-area pixels; drawn into the window at the play area's place
        // (and clipped to it, since ImGui's screen is the play area).
        const ScreenLayout& l = _engine->GetScreenLayout();
        // ImGui back-ends subtract DisplayPos from vertex positions. With the play area at x = 100
        // it is -100, and a vertex at x = 0 lands at 0 - (-100) = 100 in the window.
        data->DisplayPos =
            ImVec2(-static_cast<float>(l.playArea.x), -static_cast<float>(l.playArea.y));
        data->DisplaySize =
            ImVec2(static_cast<float>(l.windowWidth), static_cast<float>(l.windowHeight));
        for (int i = 0; i < data->CmdListsCount; ++i) {
            ++_stats.drawLists;
            _stats.drawCommands += data->CmdLists[i]->CmdBuffer.Size;
        }
        _stats.vertices = data->TotalVtxCount;
        _stats.indices = data->TotalIdxCount;
    }
    // Runs while the interface's context is still current; the draw data belongs to that context
    // and holds until its next NewFrame.
    if (gl && data) m.gl.Render(*data);
}

}  // namespace engine
