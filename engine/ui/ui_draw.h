#pragma once
// Turns images and texts into Dear ImGui draw-list geometry. Private to the interface.

#include "engine/ui/ui_internal.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <vector>

struct ImDrawList;

namespace engine {
class Image;
class Text;
class UiTexture;
}  // namespace engine

namespace engine::ui_detail {

class Drawer {
public:
    // `glSession` 0 builds geometry only (no textures are uploaded).
    void Begin(ImDrawList* list, uint64_t glSession);
    // `tint` multiplies every colour (state tint and the canvas groups' alpha). True when
    // geometry was emitted.
    bool DrawImage(const Image& image, const Frame& frame, glm::vec4 tint);
    bool DrawText(const Text& text, const Frame& frame, glm::vec4 tint);
    // Deletes the GL names of every picture uploaded in this session.
    void ReleaseTextures(uint64_t glSession);

private:
    struct Point {
        glm::vec2 p;     // local canvas units
        bool aa = true;  // the edge from this point to the next is smoothed
    };
    // How a polygon is coloured: a vertical gradient, optionally a picture mapped on `picture`.
    struct Paint {
        glm::vec4 top{1.0f}, bottom{1.0f};
        bool textured = false;
        UiRect uv{0.0f, 0.0f, 1.0f, 1.0f};
        UiRect picture;
    };
    struct Line {
        const char* begin;
        const char* end;
        float width;
    };
    void BuildConvex(const Image& image, const UiRect& r, float grow, float ps);
    void AddRoundedRect(const UiRect& r, float radius, float ps);
    void AddEllipse(glm::vec2 center, glm::vec2 radii, float ps);
    void ClipHalfPlane(glm::vec2 origin, glm::vec2 inward);
    // `fringe` pixels of fading rim (1 smooths an edge; more makes a soft shadow; 0 none).
    void FillPolygon(const Frame& f, const Paint& paint, float fringe = 1.0f);
    void FillPieces(const Image& image, const Frame& f, const UiRect& r, const Paint& paint);
    void FillConvexScreen(float fringe);
    void Stroke(const Frame& f, const glm::vec2* pts, int n, bool closed, uint32_t col,
                float thickness);
    void DrawIcon(const Image& image, const Frame& f, const UiRect& r, glm::vec4 color, float ps);
    void DrawRing(const Image& image, const Frame& f, const UiRect& r, glm::vec4 color, float ps);
    void* TextureId(const Image& image);
    void LayoutLines(const Text& text, float pixelSize, float widthLimit);
    void RenderLines(const Text& text, const Frame& f, float pixelSize, float ps,
                     glm::vec2 offsetPx, uint32_t col);

    ImDrawList* _list = nullptr;
    uint64_t _session = 0;
    glm::vec2 _whiteUv{0.0f};
    std::vector<Point> _shape, _clip, _scratch;
    // Screen-space vertices of the polygon being filled.
    std::vector<glm::vec2> _screen;
    std::vector<glm::vec2> _uv;
    std::vector<uint32_t> _col;
    std::vector<uint8_t> _aa;
    std::vector<glm::vec2> _strokeLocal;
    std::vector<Line> _lines;
    std::vector<std::weak_ptr<UiTexture>> _uploaded;
};

}  // namespace engine::ui_detail
