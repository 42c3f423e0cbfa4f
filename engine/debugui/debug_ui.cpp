#include "engine/debugui/debug_ui.h"

#include "engine/core/log.h"

#include <backends/imgui_impl_opengl3.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

namespace engine {
namespace {

constexpr float kMinScale = 0.5f;
constexpr float kMaxScale = 4.0f;
constexpr float kBaseFontPixels = 13.0f;    // ImGui's built-in font at scale 1
constexpr float kAutoScaleHeight = 720.0f;  // screen pixels per unit of automatic scale

// Makes the overlay's context current for a scope and puts back whatever was current (the
// game's interface has its own context and may be in the middle of using it).
class ContextScope {
public:
    explicit ContextScope(ImGuiContext* ctx) : _previous(ImGui::GetCurrentContext()) {
        ImGui::SetCurrentContext(ctx);
    }
    ~ContextScope() { ImGui::SetCurrentContext(_previous); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    ImGuiContext* _previous;
};

void LogRecovery(void*, const char* fmt, ...) {
    char line[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(line, sizeof line, fmt, args);
    va_end(args);
    Log::Warning("debug ui: a draw callback left ImGui unbalanced: {}", line);
}

// Ends an ImGui frame that a throwing callback left open, so the next frame can start; the
// exception still reaches the caller of Engine::Step.
class FrameGuard {
public:
    ~FrameGuard() {
        if (done) return;
        ImGui::ErrorCheckEndFrameRecover(LogRecovery);
        ImGui::EndFrame();
    }
    bool done = false;
};

// Draws the overlay from the end of the system list (see DebugUi::SetGlEnabled).
class DebugUiPresenter final : public EngineSystem {
public:
    void Render() override {
        if (ui) ui->Present();
    }
    DebugUi* ui = nullptr;
};

}  // namespace

struct DebugUi::Impl {
    struct Callback {
        uint64_t id;
        DrawCallback fn;
        bool alive;
    };

    ImGuiContext* context = nullptr;
    // unique_ptr: a callback being run must not move when another is added meanwhile.
    std::vector<std::unique_ptr<Callback>> callbacks;
    uint64_t nextId = 1;
    size_t alive = 0;
    bool running = false;
    bool dirty = false;
    float requestedScale = 0.0f;  // 0 = from the screen height
    float appliedScale = 0.0f;    // 0 = fonts not built yet

    void Compact() {
        if (running || !dirty) return;
        std::erase_if(callbacks, [](const std::unique_ptr<Callback>& c) { return !c->alive; });
        dirty = false;
    }
};

DebugUi::DebugUi() : _impl(std::make_unique<Impl>()) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    _impl->context = ImGui::CreateContext();
    ImGui::SetCurrentContext(_impl->context);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.ConfigFlags |= ImGuiConfigFlags_NoMouseCursorChange;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // The keys ImGui's widgets read, by their index in the engine's key table.
    const std::pair<ImGuiKey, Key> keyMap[] = {
        {ImGuiKey_Tab, Key::Tab},
        {ImGuiKey_LeftArrow, Key::Left},
        {ImGuiKey_RightArrow, Key::Right},
        {ImGuiKey_UpArrow, Key::Up},
        {ImGuiKey_DownArrow, Key::Down},
        {ImGuiKey_Backspace, Key::Backspace},
        {ImGuiKey_Space, Key::Space},
        {ImGuiKey_Enter, Key::Return},
        {ImGuiKey_Escape, Key::Escape},
        {ImGuiKey_A, Key::A},
        {ImGuiKey_C, Key::C},
        {ImGuiKey_V, Key::V},
        {ImGuiKey_X, Key::X},
        {ImGuiKey_Y, Key::Y},
        {ImGuiKey_Z, Key::Z},
    };
    for (const auto& [imguiKey, key] : keyMap) io.KeyMap[imguiKey] = static_cast<int>(key);
    ImGui::SetCurrentContext(previous);
}

DebugUi::~DebugUi() {
    ReleaseGl();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::DestroyContext(_impl->context);
    ImGui::SetCurrentContext(previous == _impl->context ? nullptr : previous);
}

DebugUi& DebugUi::Get(Engine& engine) {
    DebugUi& s = engine.GetOrAddSystem<DebugUi>();
    s._engine = &engine;
    return s;
}

ImGuiContext* DebugUi::Context() const {
    return _impl->context;
}

uint64_t DebugUi::AddDrawCallback(DrawCallback callback) {
    if (!callback) return 0;
    const uint64_t id = _impl->nextId++;
    _impl->callbacks.push_back(
        std::make_unique<Impl::Callback>(Impl::Callback{id, std::move(callback), true}));
    ++_impl->alive;
    return id;
}

bool DebugUi::RemoveDrawCallback(uint64_t id) {
    if (id == 0) return false;
    for (auto& c : _impl->callbacks) {
        if (c->id == id && c->alive) {
            c->alive = false;
            --_impl->alive;
            _impl->dirty = true;
            _impl->Compact();
            return true;
        }
    }
    return false;
}

size_t DebugUi::DrawCallbackCount() const {
    return _impl->alive;
}

void DebugUi::SetScale(float scale) {
    _impl->requestedScale = scale <= 0.0f ? 0.0f : std::clamp(scale, kMinScale, kMaxScale);
}

float DebugUi::Scale() const {
    if (_impl->requestedScale > 0.0f) return _impl->requestedScale;
    const float h = _engine ? static_cast<float>(_engine->ScreenHeight()) : kAutoScaleHeight;
    // Quarter steps, so resizing a window rebuilds the fonts only now and then.
    const float s = std::round(h / kAutoScaleHeight * 4.0f) / 4.0f;
    return std::clamp(s, 1.0f, kMaxScale);
}

// Fonts are rebuilt at the pixel size the scale asks for rather than stretched, so text stays
// sharp; only between frames.
void DebugUi::ApplyScale() {
    const float scale = Scale();
    if (scale == _impl->appliedScale) return;
    _impl->appliedScale = scale;
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    ImFontConfig font;
    font.SizePixels = std::round(kBaseFontPixels * scale);
    io.Fonts->AddFontDefault(&font);
    io.Fonts->Build();
    ImGuiStyle& style = ImGui::GetStyle();
    style = ImGuiStyle();
    ImGui::StyleColorsDark(&style);
    style.ScaleAllSizes(scale);
    if (_glReady) {
        ImGui_ImplOpenGL3_DestroyFontsTexture();
        ImGui_ImplOpenGL3_CreateFontsTexture();
    }
}

void DebugUi::PreUpdate() {
    _stats = {};
    _pointerOverWindow = false;
    _frameBuiltWithGl = false;
    if (!_engine || _impl->alive == 0) {
        _gestureOnUi = false;
        return;
    }
    BuildFrame();
}

void DebugUi::BuildFrame() {
    ContextScope scope(_impl->context);
    ApplyScale();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(_engine->ScreenWidth()),
                            static_cast<float>(_engine->ScreenHeight()));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    // Time has not advanced yet this frame: the previous frame's real step stands in.
    const float dt = _engine->GetTime().unscaledDeltaTime;
    io.DeltaTime = dt > 0.0f ? dt : 1.0f / 60.0f;

    InputState& in = _engine->GetInput();
    io.MousePos = ImVec2(in.position.x, in.position.y);
    // A press and release within one frame still reach ImGui as a press, and the release
    // follows in the next frame (a click needs both).
    io.MouseDown[0] = in.held || in.pressedThisFrame;
    const int right = static_cast<int>(Key::MouseRight);
    io.MouseDown[1] = in.keys[right] || in.keysDown[right];
    for (int k = 1; k < static_cast<int>(Key::Count); ++k)
        io.KeysDown[k] = in.keys[k] || in.keysDown[k];

    if (_glReady) ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    FrameGuard guard;

    // Hovering is worked out from the windows of the previous frame, before any is drawn now.
    _pointerOverWindow = io.WantCaptureMouse;
    if (in.pressedThisFrame) _gestureOnUi = _pointerOverWindow;
    if (_gestureOnUi && (in.held || in.pressedThisFrame || in.releasedThisFrame))
        in.consumedByUi = true;
    if (!in.held) _gestureOnUi = false;

    _impl->running = true;
    struct PassEnd {
        Impl& impl;
        ~PassEnd() {
            impl.running = false;
            impl.Compact();
        }
    } passEnd{*_impl};
    const size_t count = _impl->callbacks.size();  // callbacks added from here on wait
    for (size_t i = 0; i < count; ++i) {
        Impl::Callback* c = _impl->callbacks[i].get();
        if (!c->alive) continue;
        c->fn();
        ImGui::ErrorCheckEndFrameRecover(LogRecovery);
    }

    ImGui::Render();
    guard.done = true;
    _stats.built = true;
    _frameBuiltWithGl = _glReady;
    if (const ImDrawData* data = ImGui::GetDrawData()) {
        for (int i = 0; i < data->CmdListsCount; ++i) {
            if (data->CmdLists[i]->CmdBuffer.Size == 0) continue;
            ++_stats.drawLists;
            _stats.drawCommands += data->CmdLists[i]->CmdBuffer.Size;
        }
        _stats.vertices = data->TotalVtxCount;
    }
}

void DebugUi::SetGlEnabled(bool enabled) {
    if (!enabled) ReleaseGl();
    _glWanted = enabled;
    if (enabled && _engine && !_hasPresenter) {
        _engine->AddSystem<DebugUiPresenter>().ui = this;
        _hasPresenter = true;
    }
}

void DebugUi::ReleaseGl() {
    if (!_glReady) return;
    ContextScope scope(_impl->context);
    ImGui_ImplOpenGL3_Shutdown();
    _glReady = false;
    _frameBuiltWithGl = false;
}

void DebugUi::Render() {
    if (!_hasPresenter) Present();
}

void DebugUi::Present() {
    if (_glWanted && !_glReady) {
        ContextScope scope(_impl->context);
        if (ImGui_ImplOpenGL3_Init("#version 330 core")) {
            _glReady = true;  // drawing starts with the next frame built
        } else {
            Log::Error(
                "debug ui: the OpenGL 3 back-end of Dear ImGui failed to start; debug "
                "windows are not drawn");
            _glWanted = false;
        }
    }
    if (!_glReady || !_frameBuiltWithGl || !_stats.built) return;
    ContextScope scope(_impl->context);
    if (ImDrawData* data = ImGui::GetDrawData()) {
        // Built in play-area pixels like the pointer; drawn at the play area's place.
        const ScreenLayout& l = _engine->GetScreenLayout();
        data->DisplayPos =
            ImVec2(-static_cast<float>(l.playArea.x), -static_cast<float>(l.playArea.y));
        data->DisplaySize =
            ImVec2(static_cast<float>(l.windowWidth), static_cast<float>(l.windowHeight));
        ImGui_ImplOpenGL3_RenderDrawData(data);
    }
}

}  // namespace engine
