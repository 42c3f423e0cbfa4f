// The interface's fonts: DejaVu Sans from the system's font package, regular and bold, baked at
// a few pixel sizes into one Dear ImGui atlas shared by every interface system of the process.

#include "engine/core/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_internal.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <glm/common.hpp>

#include <cfloat>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>

namespace engine::ui_detail {
namespace {

constexpr const char* kRegularFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kBoldFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
// Pixel sizes baked; text between them is drawn from the next larger one, scaled down.
constexpr float kSizes[] = {18.0f, 28.0f, 42.0f, 64.0f, 96.0f};
constexpr int kSizeCount = sizeof(kSizes) / sizeof(kSizes[0]);
// Baked characters: Basic Latin, which every text of the game is written in. (Dear ImGui's
// default adds Latin-1's 96 letters and signs, half the atlas; a character that is not baked
// is drawn as '?'.)
constexpr ImWchar kGlyphRanges[] = {0x0020, 0x007E, 0};

struct Fonts {
    ImFontAtlas atlas;
    ImFont* regular[kSizeCount] = {};
    ImFont* bold[kSizeCount] = {};
};

bool FileReadable(const char* path) {
    if (std::FILE* f = std::fopen(path, "rb")) {
        std::fclose(f);
        return true;
    }
    return false;
}

void AddFamily(Fonts& fonts, const char* path, ImFont** out) {
    if (!FileReadable(path)) {
        Log::Error(
            "ui: font file {} is missing (package fonts-dejavu-core); texts use the "
            "built-in pixel font",
            path);
        ImFont* fallback =
            fonts.atlas.Fonts.empty() ? fonts.atlas.AddFontDefault() : fonts.atlas.Fonts[0];
        for (int i = 0; i < kSizeCount; ++i) out[i] = fallback;
        return;
    }
    for (int i = 0; i < kSizeCount; ++i) {
        ImFontConfig config;
        config.OversampleH = kSizes[i] <= 28.0f ? 2 : 1;  // large glyphs need no oversampling
        config.OversampleV = 1;
        config.PixelSnapH = true;
        out[i] = fonts.atlas.AddFontFromFileTTF(path, kSizes[i], &config, kGlyphRanges);
    }
}

void BakeFonts(Fonts& f) {
    AddFamily(f, kRegularFile, f.regular);
    AddFamily(f, kBoldFile, f.bold);
    // As tall as the glyphs need (GL 3.3 takes any height), not rounded up to a power of two.
    f.atlas.Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    if (!f.atlas.Build()) Log::Error("ui: building the font atlas failed");
    // The glyphs are baked: the ten copies of the font files (about 7 MB) are not needed
    // again, as the atlas is never rebuilt (its texels stay for a later GL context).
    f.atlas.ClearInputData();
}

// The fonts being baked, by the worker PrepareFonts started or by the first caller. The atlas
// exists from the start, so an interface can be made (its ImGui context keeps the address)
// while its glyphs bake; only what reads them waits. Never destroyed: a game that quits at
// once must not wait for (or pull memory from under) a worker still baking.
struct Baking {
    std::mutex mutex;
    std::condition_variable done;
    bool started = false;
    bool baked = false;
    Fonts fonts;  // written only by the baker until `baked`
};
Baking& TheBaking() {
    static Baking* baking = new Baking;
    return *baking;
}

// False when the baking had started already.
bool ClaimBaking() {
    Baking& b = TheBaking();
    std::lock_guard lock(b.mutex);
    if (b.started) return false;
    b.started = true;
    return true;
}

void Bake() {
    Baking& b = TheBaking();
    BakeFonts(b.fonts);
    {
        std::lock_guard lock(b.mutex);
        b.baked = true;
    }
    b.done.notify_all();
}

Fonts& SharedFonts() {
    static Fonts* fonts = [] {
        if (ClaimBaking()) Bake();  // no worker started: bake here and now
        Baking& b = TheBaking();
        std::unique_lock lock(b.mutex);
        b.done.wait(lock, [&] { return b.baked; });
        return &b.fonts;
    }();
    return *fonts;
}

}  // namespace

void StartBakingFonts() {
    if (ClaimBaking()) std::thread(&Bake).detach();
}

ImFontAtlas* SharedFontAtlas() {
    return &TheBaking().fonts.atlas;
}

void WaitForFonts() {
    SharedFonts();
}

unsigned StartFontsOnGl() {
    WaitForFonts();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    // One 8-bit channel, not the RGBA texels a Dear ImGui back-end would make (four times
    // the memory, in ours while uploading and in the GL's for good).
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas->GetTexDataAsAlpha8(&pixels, &width, &height);
    if (!pixels) return 0;
    Log::Debug("ui: font atlas {} x {} texels", width, height);
    GLint last = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &last);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // Sampled as (1, 1, 1, coverage): what the back-end's white RGBA texels give.
    const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
    glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(last));
    atlas->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(texture)));
    return texture;
}

void StopFontsOnGl(unsigned texture) {
    if (texture == 0) return;
    const GLuint name = texture;
    glDeleteTextures(1, &name);
}

ImFont* PickFont(float pixelSize, bool bold) {
    Fonts& f = SharedFonts();
    ImFont** set = bold ? f.bold : f.regular;
    for (int i = 0; i < kSizeCount; ++i)
        if (kSizes[i] >= pixelSize * 0.95f) return set[i];
    return set[kSizeCount - 1];
}

glm::vec2 MeasureLines(const char* begin, const char* end, float pixelSize, bool bold,
                       float lineSpacing) {
    if (begin == end || pixelSize <= 0) return {0.0f, 0.0f};
    ImFont* font = PickFont(pixelSize, bold);
    float width = 0;
    int lines = 1;
    const char* line = begin;
    for (const char* s = begin;; ++s) {
        if (s == end || *s == '\n') {
            width = glm::max(width, font->CalcTextSizeA(pixelSize, FLT_MAX, 0.0f, line, s).x);
            if (s == end) break;
            ++lines;
            line = s + 1;
        }
    }
    return {width, pixelSize * (1.0f + (lines - 1) * lineSpacing)};
}

}  // namespace engine::ui_detail

namespace engine {

glm::vec2 Text::PreferredSize() const {
    const char* b = text.data();
    return ui_detail::MeasureLines(b, b + text.size(), fontSize, bold, lineSpacing);
}

}  // namespace engine
