/*
 * Turns images and texts into vertices in an ImGui draw list. Begin has to run first, since it
 * sets the list, the GL session and the white texel that the drawing methods use. A filled image
 * goes from BuildConvex (_shape) through FillPieces, which cuts a copy (_clip), to FillPolygon,
 * which moves it to screen space, and FillConvexScreen, which writes the triangles; rings,
 * outlines and some icons go through Stroke instead. A text is broken into _lines, then rendered
 * once per layer. These buffers are members reused from call to call, so a step overwrites what an
 * earlier one left there. Local coordinates have y up, and ps is the number of pixels per local
 * unit.
 */
#include "engine/ui/ui_draw.h"

#include "engine/ui/graphic.h"
#include "engine/ui/ui_gl.h"

#include <imgui.h>

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>

namespace engine::ui_detail {
namespace {

constexpr float kPi = 3.14159265358979f;
// Must stay divisible by 4, because rounded corners take exactly a quarter of the table.
constexpr int kCircleSteps = 96;  // the unit circle table; arcs take every k-th point

// Points run counterclockwise from +x in steps of 3.75 degrees, so index 24 points up and index 72
// down.
struct UnitCircle {
    glm::vec2 p[kCircleSteps];
    UnitCircle() {
        for (int i = 0; i < kCircleSteps; ++i) {
            const float a = 2.0f * kPi * i / kCircleSteps;
            p[i] = {std::cos(a), std::sin(a)};
        }
    }
};
const UnitCircle& Circle() {
    // Filled on the first call and shared from then on.
    static const UnitCircle table;
    return table;
}

// The smallest divisor of `whole` that is at least `wanted`.
int StepsAtLeast(float wanted, int whole) {
    // Divisors are tried in rising order, so wanting 5 of 24 gives 6. A wish above `whole` falls
    // through to `whole`, which caps the detail at the table's own.
    for (int d = 1; d <= whole; ++d)
        if (whole % d == 0 && d >= wanted) return d;
    return whole;
}

uint32_t ToU32(glm::vec4 c) {
    // Clamping comes first because converting a negative or too large float to an unsigned integer
    // is undefined or would spill into the neighbouring channel.
    c = glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
    const auto b = [](float v) { return static_cast<uint32_t>(v * 255.0f + 0.5f); };
    return IM_COL32(b(c.r), b(c.g), b(c.b), b(c.a));
}

// Replaces the alpha and keeps the colour bits, so a rim fades out without drifting towards black.
uint32_t WithAlpha(uint32_t col, uint32_t alpha) {
    return (col & ~IM_COL32_A_MASK) | (alpha << IM_COL32_A_SHIFT);
}

// Summed around a polygon this gives twice its signed area, whose sign tells the winding.
float Cross(glm::vec2 a, glm::vec2 b) {
    return a.x * b.y - a.y * b.x;
}

// Reads the length from the lead byte: 0xC3 gives 2. A stray continuation byte counts as 1, so a
// caller stepping by this value still advances.
int Utf8Length(unsigned char c) {
    if (c < 0x80) return 1;
    if ((c >> 5) == 0x6) return 2;
    if ((c >> 4) == 0xE) return 3;
    if ((c >> 3) == 0x1E) return 4;
    return 1;
}

// The limit is about half of one 8-bit alpha step, below which a colour would round to nothing.
bool Visible(glm::vec4 c) {
    return c.a > 0.002f;
}

// Segments for an arc of `angle` radians and `radiusPx` so that no chord strays more than
// 0.4 pixels from it.
float ArcSegments(float radiusPx, float angle) {
    // Tiny circles need no subdivision, and a radius below 0.2 would push the acos argument under
    // -1.
    if (radiusPx <= 0.4f) return 1.0f;
    // A chord spanning `step` strays by radius * (1 - cos(step / 2)), solved here for 0.4 pixels.
    // A radius of 40 pixels gives about 0.283 radians, so a quarter circle needs 6 segments.
    const float step = 2.0f * std::acos(1.0f - 0.4f / radiusPx);
    return std::ceil(angle / step);
}

}  // namespace

void Drawer::Begin(ImDrawList* list, uint64_t glSession) {
    _list = list;
    _session = glSession;
    // Untextured fills sample this white texel of the font atlas, so they can share a draw call
    // with text.
    const ImVec2 w = ImGui::GetFontTexUvWhitePixel();
    _whiteUv = {w.x, w.y};
}

// Shapes -------------------------------------------------------------------------------------

void Drawer::AddRoundedRect(const UiRect& r, float radius, float ps) {
    // A radius beyond half the shorter side is cut back, which turns the rectangle into a pill.
    // The clamp needs a non-negative upper bound, which holds because BuildConvex rejects empty
    // rectangles.
    const float maxRadius = 0.5f * std::min(r.width, r.height);
    radius = std::clamp(radius, 0.0f, maxRadius);
    // A corner under half a pixel looks square, so four points do, in the same counterclockwise
    // order as the arcs.
    if (radius * ps < 0.5f) {
        _shape.push_back({{r.x, r.y}});
        _shape.push_back({{r.x + r.width, r.y}});
        _shape.push_back({{r.x + r.width, r.y + r.height}});
        _shape.push_back({{r.x, r.y + r.height}});
        return;
    }
    // Enough segments that the chord strays under 0.4 pixels from the arc, from the shared
    // table (a quarter is 24 of its steps).
    const int quarter = kCircleSteps / 4;
    // A divisor of 24 makes the stride a whole number. A radius of 40 pixels gives 6 steps and
    // stride 4, so 7 points per corner.
    const int steps = StepsAtLeast(ArcSegments(radius * ps, 0.5f * kPi), quarter);
    const int stride = quarter / steps;
    const glm::vec2 centers[4] = {{r.x + r.width - radius, r.y + radius},
                                  {r.x + r.width - radius, r.y + r.height - radius},
                                  {r.x + radius, r.y + r.height - radius},
                                  {r.x + radius, r.y + radius}};
    const int firstStep[4] = {3 * quarter, 0, quarter, 2 * quarter};  // bottom-right first, CCW
    const UnitCircle& c = Circle();
    // Both ends of an arc are included, and the straight sides arise between one arc's last point
    // and the next one's first. The modulo matters for the bottom-right corner, which ends at 72 +
    // 24 = 96, that is, index 0. In a pill neighbouring arcs meet in the same point, which
    // FillPolygon merges.
    for (int k = 0; k < 4; ++k)
        for (int s = 0; s <= steps; ++s)
            _shape.push_back(
                {centers[k] + c.p[(firstStep[k] + s * stride) % kCircleSteps] * radius});
}

// Appends to _shape without clearing it, so the caller clears first. The larger radius sets the
// detail for both axes: at 40 pixels 23 segments are wanted and 24 are used.
void Drawer::AddEllipse(glm::vec2 center, glm::vec2 radii, float ps) {
    const int steps = StepsAtLeast(
        std::max(12.0f, ArcSegments(std::max(radii.x, radii.y) * ps, 2.0f * kPi)), kCircleSteps);
    const int stride = kCircleSteps / steps;
    const UnitCircle& c = Circle();
    for (int i = 0; i < kCircleSteps; i += stride) _shape.push_back({center + c.p[i] * radii});
}

// Leaves the outline in _shape, in local units, enlarged by `grow` on every side or shrunk when it
// is negative. If nothing remains, _shape stays empty and later steps draw nothing.
void Drawer::BuildConvex(const Image& image, const UiRect& r0, float grow, float ps) {
    _shape.clear();
    const UiRect r{r0.x - grow, r0.y - grow, r0.width + 2 * grow, r0.height + 2 * grow};
    if (r.width <= 0 || r.height <= 0) return;
    switch (image.shape) {
        case ImageShape::Ellipse:
            AddEllipse(r.Center(), r.Size() * 0.5f, ps);
            break;
        case ImageShape::Triangle:
            _shape.push_back({{r.x, r.y}});
            _shape.push_back({{r.x + r.width, r.y}});
            _shape.push_back({{r.x + r.width * 0.5f, r.y + r.height}});
            break;
        case ImageShape::Play:
            _shape.push_back({{r.x, r.y}});
            _shape.push_back({{r.x + r.width, r.y + r.height * 0.5f}});
            _shape.push_back({{r.x, r.y + r.height}});
            break;
        case ImageShape::Polygon:
            // Polygon points are fractions of the rectangle from its bottom-left corner. They must
            // form a convex outline, because the fill is a fan from the first point.
            for (glm::vec2 p : image.polygon) _shape.push_back({r.Min() + p * r.Size()});
            break;
        default:
            // The radius changes along with the rectangle so that the corners stay concentric:
            // radius 10 shrunk by 3 becomes 7.
            AddRoundedRect(r, image.cornerRadius + grow, ps);
            break;
    }
}

// Keeps the part of _clip where dot(p - origin, inward) >= 0. Edges along the cut are not
// smoothed, so pieces of one fill meet without a seam.
void Drawer::ClipHalfPlane(glm::vec2 origin, glm::vec2 inward) {
    // Walks the edges and keeps inside points, adding a new one wherever an edge crosses the line.
    // A point's aa flag belongs to the edge that leaves it towards the next point.
    _scratch.clear();
    const size_t n = _clip.size();
    for (size_t i = 0; i < n; ++i) {
        const Point& a = _clip[i];
        const Point& b = _clip[(i + 1) % n];
        const float da = glm::dot(a.p - origin, inward);
        const float db = glm::dot(b.p - origin, inward);
        if (da >= 0) {
            if (db >= 0) {
                _scratch.push_back(a);
            } else {
                _scratch.push_back(a);
                // The crossing lies at da / (da - db) along the edge: distances 3 and -1 give
                // 0.75. The edge leaving this point runs along the cut, hence the false flag.
                _scratch.push_back({a.p + (b.p - a.p) * (da / (da - db)), false});
            }
        } else if (db >= 0) {
            // Coming back inside, the new point starts the rest of the edge a to b and so inherits
            // a's flag.
            _scratch.push_back({a.p + (b.p - a.p) * (da / (da - db)), a.aa});
        }
    }
    _clip.swap(_scratch);
}

void Drawer::FillPolygon(const Frame& f, const Paint& paint, float fringe) {
    const UiRect& r = f.rect;
    const glm::vec4 top = paint.top, bottom = paint.bottom;
    const bool textured = paint.textured;
    const UiRect& uv = paint.uv;
    const UiRect& picture = paint.picture;
    _screen.clear();
    _uv.clear();
    _col.clear();
    _aa.clear();
    // The comparison is exact, so equal end colours are converted once instead of per point.
    const bool flat = top == bottom;
    const uint32_t flatColour = ToU32(top);
    for (const Point& pt : _clip) {
        const glm::vec2 s = f.toScreen.Apply(pt.p);
        // Points closer than a hundredth of a pixel would give edges without a usable normal. The
        // kept point takes over the dropped one's outgoing edge, and an unsmoothed flag on either
        // wins.
        if (!_screen.empty() && glm::distance(s, _screen.back()) < 0.01f) {
            _aa.back() = _aa.back() && pt.aa;
            continue;
        }
        _screen.push_back(s);
        _aa.push_back(pt.aa);
        if (flat) {
            _col.push_back(flatColour);
        } else {
            // Runs from 0 at the bottom to 1 at the top of the frame's rectangle, not of the
            // polygon, so a partly filled image shows a slice of the gradient instead of squeezing
            // all of it in.
            const float t = r.height > 0 ? std::clamp((pt.p.y - r.y) / r.height, 0.0f, 1.0f) : 1.0f;
            _col.push_back(ToU32(bottom + (top - bottom) * t));
        }
        if (textured && picture.width > 0 && picture.height > 0) {
            const float u = (pt.p.x - picture.x) / picture.width;
            // Local y points up while v grows downwards, so the picture's top edge maps to v = 0
            // and its bottom to v = 1 before uv is applied.
            const float v = (picture.y + picture.height - pt.p.y) / picture.height;
            _uv.push_back({uv.x + u * uv.width, uv.y + v * uv.height});
        } else {
            _uv.push_back(_whiteUv);
        }
    }
    // The outline is closed, so its last points can coincide with the first one too.
    while (_screen.size() > 1 && glm::distance(_screen.front(), _screen.back()) < 0.01f) {
        _screen.pop_back();
        _uv.pop_back();
        _col.pop_back();
        _aa.pop_back();
    }
    FillConvexScreen(fringe);
}

// A convex polygon with a one-pixel smoothed rim: inner points carry the colour, outer ones
// fade it out.
void Drawer::FillConvexScreen(float fringe) {
    const int n = static_cast<int>(_screen.size());
    if (n < 3) return;
    float area2 = 0;
    for (int i = 0; i < n; ++i) area2 += Cross(_screen[i], _screen[(i + 1) % n]);
    // Slivers with almost no area are dropped; their winding, needed for the outward direction,
    // would be unreliable.
    if (std::abs(area2) < 1e-3f) return;
    const ImDrawIdx base = static_cast<ImDrawIdx>(_list->_VtxCurrentIdx);
    const auto vtx = [&](glm::vec2 p, glm::vec2 uv, uint32_t col) {
        _list->PrimWriteVtx(ImVec2(p.x, p.y), ImVec2(uv.x, uv.y), col);
    };
    // Without a rim a plain fan of n - 2 triangles is enough, which lets pieces meet edge to edge.
    if (fringe <= 0) {
        _list->PrimReserve((n - 2) * 3, n);
        for (int i = 1; i + 1 < n; ++i) {
            _list->PrimWriteIdx(base);
            _list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i));
            _list->PrimWriteIdx(static_cast<ImDrawIdx>(base + i + 1));
        }
        for (int i = 0; i < n; ++i) vtx(_screen[i], _uv[i], _col[i]);
        return;
    }
    // The reserved counts must match what is written below. A quad takes 6 indices for its inside
    // and 24 for its rim, with 8 vertices.
    _list->PrimReserve((n - 2) * 3 + n * 6, n * 2);
    // Vertices are stored in pairs, inner at even offsets and outer at odd ones, so the inner fan
    // steps by two.
    for (int i = 1; i + 1 < n; ++i) {
        _list->PrimWriteIdx(base);
        _list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 * i));
        _list->PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 * i + 2));
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const ImDrawIdx ii = static_cast<ImDrawIdx>(base + 2 * i), io = ii + 1;
        const ImDrawIdx ji = static_cast<ImDrawIdx>(base + 2 * j), jo = ji + 1;
        _list->PrimWriteIdx(ii);
        _list->PrimWriteIdx(ji);
        _list->PrimWriteIdx(jo);
        _list->PrimWriteIdx(jo);
        _list->PrimWriteIdx(io);
        _list->PrimWriteIdx(ii);
    }
    // The screen transform can flip the winding, so the sign of the area makes the normals point
    // outwards either way.
    const float sign = area2 > 0 ? 1.0f : -1.0f;
    const auto outward = [&](int i) {
        const glm::vec2 e = _screen[(i + 1) % n] - _screen[i];
        const float len = glm::length(e);
        if (len < 1e-6f) return glm::vec2(0.0f);
        return glm::vec2(e.y, -e.x) * (sign / len);
    };
    glm::vec2 prev = outward(n - 1);
    for (int i = 0; i < n; ++i) {
        const glm::vec2 next = outward(i);
        // The mean of two unit normals, divided by its squared length, reaches unit distance from
        // both edges. At a square corner (0.5, -0.5) has squared length 0.5 and becomes (1, -1).
        // The floor of 0.25 holds the result to a length of 2.
        glm::vec2 m = (prev + next) * 0.5f;
        const float d2 = glm::dot(m, m);
        if (d2 > 1e-6f) m *= 1.0f / std::max(d2, 0.25f);  // mitre, limited at sharp corners
        prev = next;
        // A corner fades out when both edges meeting in it are smoothed; next to a cut the outer
        // vertex keeps the full colour.
        const bool smooth = _aa[i] && _aa[(i + n - 1) % n];
        // The rim straddles the true edge, half a fringe inwards and half outwards, so smoothing
        // does not change the apparent size.
        vtx(_screen[i] - m * (0.5f * fringe), _uv[i], _col[i]);
        vtx(_screen[i] + m * (0.5f * fringe), _uv[i], smooth ? WithAlpha(_col[i], 0) : _col[i]);
    }
}

void Drawer::FillPieces(const Image& image, const Frame& f, const UiRect& r, const Paint& paint) {
    const float amount = std::clamp(image.fillAmount, 0.0f, 1.0f);
    if (image.fillMethod == FillMethod::None || amount >= 1.0f) {
        // _shape is copied because clipping rewrites _clip, and a radial fill needs the uncut
        // outline twice.
        _clip = _shape;
        FillPolygon(f, paint);
        return;
    }
    if (amount <= 0.0f) return;
    if (image.fillMethod == FillMethod::Horizontal) {
        _clip = _shape;
        // Origin 1 fills from the right, other values from the left. At width 200 and amount 0.25
        // the cut lies 150 or 50 units from the left edge.
        if (image.fillOrigin == 1)
            ClipHalfPlane({r.x + r.width * (1.0f - amount), 0.0f}, {1.0f, 0.0f});
        else
            ClipHalfPlane({r.x + r.width * amount, 0.0f}, {-1.0f, 0.0f});
        FillPolygon(f, paint);
        return;
    }
    if (image.fillMethod == FillMethod::Vertical) {
        _clip = _shape;
        // Origin 1 fills from the top downwards, other values from the bottom up.
        if (image.fillOrigin == 1)
            ClipHalfPlane({0.0f, r.y + r.height * (1.0f - amount)}, {0.0f, 1.0f});
        else
            ClipHalfPlane({0.0f, r.y + r.height * amount}, {0.0f, -1.0f});
        FillPolygon(f, paint);
        return;
    }
    // Radial: angles in the rectangle's own proportions, so the filled share of an ellipse is
    // the fill amount.
    const float startDeg[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    const float start = startDeg[std::clamp(image.fillOrigin, 0, 3)];
    const float sweep = 360.0f * amount;
    // Clockwise means falling angles here, so the range is laid out backwards from the start. From
    // the top, clockwise, at 0.75 it is -180 to 90 degrees.
    const float lo = image.fillClockwise ? start - sweep : start;
    const float hi = lo + sweep;
    const glm::vec2 c = r.Center(), half = r.Size() * 0.5f;
    const auto dir = [&](float deg) {
        const float a = deg * kPi / 180.0f;
        return glm::vec2(std::cos(a) * half.x, std::sin(a) * half.y);
    };
    // Two half planes can cut out a wedge of at most 180 degrees, so a larger sweep is split. The
    // range -180 to 90 becomes -180 to 0 and 0 to 90.
    const float cuts[3] = {lo, sweep > 180.0f ? lo + 180.0f : hi, hi};
    for (int piece = 0; piece < (sweep > 180.0f ? 2 : 1); ++piece) {
        const glm::vec2 da = dir(cuts[piece]), db = dir(cuts[piece + 1]);
        _clip = _shape;
        // The first cut keeps what lies counterclockwise of the starting ray, the second what lies
        // clockwise of the ending ray.
        ClipHalfPlane(c, {-da.y, da.x});
        ClipHalfPlane(c, {db.y, -db.x});
        FillPolygon(f, paint);
    }
}

// Takes points in local units but the thickness in pixels, so callers scale the thickness
// themselves. It overwrites _screen, so the points must not live there.
void Drawer::Stroke(const Frame& f, const glm::vec2* pts, int n, bool closed, uint32_t col,
                    float thickness) {
    if (n < 2 || thickness <= 0) return;
    _screen.clear();
    for (int i = 0; i < n; ++i) _screen.push_back(f.toScreen.Apply(pts[i]));
    // Backs the cast below, which hands glm vectors to ImGui as its own vector type.
    static_assert(sizeof(glm::vec2) == sizeof(ImVec2));
    _list->AddPolyline(reinterpret_cast<const ImVec2*>(_screen.data()), n, col,
                       closed ? ImDrawFlags_Closed : ImDrawFlags_None, thickness);
}

void* Drawer::TextureId(const Image& image) {
    const UiTexture* t = image.texture.get();
    if (!t) return nullptr;
    if (_session == 0) return const_cast<UiTexture*>(t);  // counted, never drawn
    // Ownership is read before the upload, which may change it. A texture new to this session is
    // noted for ReleaseTextures.
    const bool fresh = t->GpuState().owner != _session;
    const uint32_t name = UploadTexture(*t, _session);
    if (fresh) _uploaded.push_back(image.texture);
    return reinterpret_cast<void*>(static_cast<intptr_t>(name));
}

void Drawer::ReleaseTextures(uint64_t glSession) {
    // The list does not keep textures alive, so those already gone are skipped.
    for (auto& w : _uploaded)
        if (auto t = w.lock()) DeleteTexture(*t, glSession);
    _uploaded.clear();
}

void Drawer::DrawRing(const Image& image, const Frame& f, const UiRect& r, glm::vec4 color,
                      float ps) {
    const float t = std::clamp(image.thickness, 0.0f, 0.5f * std::min(r.width, r.height));
    // The path runs along the middle of the band, so the stroke stays inside the rectangle: width
    // 100 and thickness 10 give radius 45 and a band from 40 to 50.
    const glm::vec2 radii = r.Size() * 0.5f - glm::vec2(t * 0.5f);
    const glm::vec2 c = r.Center();
    const uint32_t col = ToU32(color);
    const float amount = std::clamp(image.fillAmount, 0.0f, 1.0f);
    _strokeLocal.clear();
    // Rings support partial filling for the radial method alone; with another method the full ring
    // is drawn.
    if (image.fillMethod != FillMethod::Radial360 || amount >= 1.0f) {
        _shape.clear();
        AddEllipse(c, radii, ps);
        for (const Point& p : _shape) _strokeLocal.push_back(p.p);
        Stroke(f, _strokeLocal.data(), static_cast<int>(_strokeLocal.size()), true, col, t * ps);
        return;
    }
    if (amount <= 0.0f) return;
    const float startDeg[4] = {-90.0f, 0.0f, 90.0f, 180.0f};
    const float start = startDeg[std::clamp(image.fillOrigin, 0, 3)] * kPi / 180.0f;
    const float sweep = 2.0f * kPi * amount * (image.fillClockwise ? -1.0f : 1.0f);
    // Estimates the arc length in pixels from the larger radius, for about one segment per 5
    // pixels. A quarter of a 100 pixel circle is 157 pixels long and gets 31.
    const float perimeter = 2.0f * kPi * std::max(radii.x, radii.y) * ps * amount;
    const int steps = std::clamp(static_cast<int>(perimeter / 5.0f), 2, 96);
    for (int i = 0; i <= steps; ++i) {
        const float a = start + sweep * i / steps;
        _strokeLocal.push_back(c + glm::vec2(std::cos(a), std::sin(a)) * radii);
    }
    Stroke(f, _strokeLocal.data(), static_cast<int>(_strokeLocal.size()), false, col, t * ps);
}

void Drawer::DrawIcon(const Image& image, const Frame& f, const UiRect& r, glm::vec4 color,
                      float ps) {
    // Maps fractions of the rectangle to local points, with (0, 0) at the bottom left.
    const auto at = [&r](float u, float v) {
        return glm::vec2(r.x + u * r.width, r.y + v * r.height);
    };
    const float t = std::max(0.0f, image.thickness);
    const uint32_t col = ToU32(color);
    Paint plain;  // flat colour fills for the icon's parts
    plain.top = plain.bottom = color;
    const auto bar = [&](glm::vec2 lo, glm::vec2 hi) {
        _clip.clear();
        _clip.push_back({lo});
        _clip.push_back({{hi.x, lo.y}});
        _clip.push_back({hi});
        _clip.push_back({{lo.x, hi.y}});
        FillPolygon(f, plain);
    };
    switch (image.shape) {
        case ImageShape::Check: {
            const glm::vec2 p[3] = {at(0.18f, 0.52f), at(0.42f, 0.28f), at(0.84f, 0.74f)};
            Stroke(f, p, 3, false, col, t * ps);
            break;
        }
        case ImageShape::Cross: {
            const glm::vec2 a[2] = {at(0.2f, 0.2f), at(0.8f, 0.8f)};
            const glm::vec2 b[2] = {at(0.2f, 0.8f), at(0.8f, 0.2f)};
            Stroke(f, a, 2, false, col, t * ps);
            Stroke(f, b, 2, false, col, t * ps);
            break;
        }
        case ImageShape::Chevron: {
            const glm::vec2 p[3] = {at(0.18f, 0.32f), at(0.5f, 0.68f), at(0.82f, 0.32f)};
            Stroke(f, p, 3, false, col, t * ps);
            break;
        }
        case ImageShape::Plus: {
            const glm::vec2 c = r.Center();
            // The upright is drawn in two parts around the crossbar so that a translucent colour
            // is not laid twice over the centre. At size 100 and thickness 16 the parts cover 0 to
            // 42 and 58 to 100.
            bar({r.x, c.y - t * 0.5f}, {r.x + r.width, c.y + t * 0.5f});
            bar({c.x - t * 0.5f, r.y}, {c.x + t * 0.5f, c.y - t * 0.5f});
            bar({c.x - t * 0.5f, c.y + t * 0.5f}, {c.x + t * 0.5f, r.y + r.height});
            break;
        }
        case ImageShape::Pause:
            bar(at(0.18f, 0.0f), at(0.42f, 1.0f));
            bar(at(0.58f, 0.0f), at(0.82f, 1.0f));
            break;
        case ImageShape::Arrow: {
            _clip.clear();
            _clip.push_back({at(0.0f, 0.5f)});
            _clip.push_back({at(1.0f, 0.5f)});
            _clip.push_back({at(0.5f, 1.0f)});
            FillPolygon(f, plain);
            const float cx = r.x + r.width * 0.5f;
            // The shaft reaches half a pixel into the head, hiding the seam between their smoothed
            // edges.
            bar({cx - t * 0.5f, r.y}, {cx + t * 0.5f, r.y + r.height * 0.5f + 0.5f / ps});
            break;
        }
        case ImageShape::Star: {
            // A fan from the centre, then a one-pixel rim in the same colour to smooth it.
            const glm::vec2 c = r.Center(), outer = r.Size() * 0.5f, inner = outer * 0.45f;
            _strokeLocal.clear();
            // Ten points 36 degrees apart, starting at the top, alternate between tip and notch.
            for (int i = 0; i < 10; ++i) {
                const float a = kPi * 0.5f + i * kPi / 5.0f;
                _strokeLocal.push_back(c + glm::vec2(std::cos(a), std::sin(a)) *
                                               (i % 2 == 0 ? outer : inner));
            }
            // The star is not convex, so it is filled as ten triangles. A fringe of 0 keeps their
            // shared edges from showing as faint lines.
            for (int i = 0; i < 10; ++i) {
                _clip.clear();
                _clip.push_back({c});
                _clip.push_back({_strokeLocal[i]});
                _clip.push_back({_strokeLocal[(i + 1) % 10]});
                FillPolygon(f, plain, 0.0f);
            }
            Stroke(f, _strokeLocal.data(), 10, true, col, 1.0f);
            break;
        }
        default:
            break;
    }
}

bool Drawer::DrawImage(const Image& image, const Frame& f, glm::vec4 tint) {
    const float ps = PixelScale(f.toScreen);
    const UiRect& r = f.rect;
    if (ps <= 0 || r.width <= 0 || r.height <= 0) return false;
    const glm::vec4 color = image.color * tint;
    // Compared with the count at the end to report whether anything was drawn.
    const size_t before = _list->VtxBuffer.Size;
    switch (image.shape) {
        case ImageShape::Rectangle:
        case ImageShape::Ellipse:
        case ImageShape::Triangle:
        case ImageShape::Play:
        case ImageShape::Polygon: {
            // The shadow takes the tint's alpha but not its colour, so it fades with the element
            // and keeps its own hue.
            const glm::vec4 shadow = image.shadowColor * glm::vec4(1, 1, 1, tint.a);
            if (Visible(shadow)) {
                // One polygon whose rim fades over the softness: dense under the shape,
                // thinning outwards.
                Paint flat;
                flat.top = flat.bottom = shadow;
                const float soft = std::max(0.0f, image.shadowSoftness);
                // The cap keeps the rim's inner side from crossing the middle of a small shape.
                // With softness 20 at one pixel per unit, the shape grows by 5 and the rim is 21
                // wide, reaching from 5.5 inside the original edge to 15.5 outside.
                const float fringe =
                    std::min(soft * ps, 0.5f * std::min(r.width, r.height) * ps) + 1.0f;
                BuildConvex(image, r, soft * 0.25f, ps);
                _clip = _shape;
                for (Point& p : _clip) p.p += image.shadowOffset;
                FillPolygon(f, flat, fringe);
            }
            // A transparent top colour can still fade into a visible bottom one.
            const bool fillVisible =
                Visible(color) || (image.gradient && Visible(image.gradientColor * tint));
            if (fillVisible) {
                UiRect picture = r;
                if (image.texture && image.preserveAspect && image.texture->Height() > 0) {
                    const float aspect =
                        image.uvRect.width * image.texture->Width() /
                        std::max(1e-6f, image.uvRect.height * image.texture->Height());
                    // The picture is fitted inside the rectangle and centred. A square texture in
                    // a 200 by 100 rectangle becomes 100 wide, moved right by 50.
                    if (r.width / r.height > aspect) {
                        picture.width = r.height * aspect;
                        picture.x = r.x + (r.width - picture.width) * 0.5f;
                    } else {
                        picture.height = r.width / aspect;
                        picture.y = r.y + (r.height - picture.height) * 0.5f;
                    }
                }
                const UiRect& body = image.preserveAspect ? picture : r;
                BuildConvex(image, body, 0.0f, ps);
                Paint paint;
                paint.top = color;
                paint.bottom = image.gradient ? image.gradientColor * tint : color;
                paint.textured = image.texture != nullptr;
                paint.uv = image.uvRect;
                paint.picture = picture;
                void* tex = TextureId(image);
                // Push and pop must stay paired, or the text and fills that follow would sample
                // this texture.
                if (tex) _list->PushTextureID(tex);
                FillPieces(image, f, body, paint);
                if (tex) _list->PopTextureID();
            }
            const glm::vec4 outline = image.outlineColor * tint;
            if (image.outlineWidth > 0 && Visible(outline)) {
                // The path is pulled in by half the width so that the outline's outer side lies on
                // the rectangle: a width of 6 covers the outermost 6 units.
                BuildConvex(image, r, -image.outlineWidth * 0.5f, ps);
                _strokeLocal.clear();
                for (const Point& p : _shape) _strokeLocal.push_back(p.p);
                Stroke(f, _strokeLocal.data(), static_cast<int>(_strokeLocal.size()), true,
                       ToU32(outline), image.outlineWidth * ps);
            }
            break;
        }
        case ImageShape::Ring:
            if (Visible(color)) DrawRing(image, f, r, color, ps);
            break;
        default:
            if (Visible(color)) DrawIcon(image, f, r, color, ps);
            break;
    }
    return static_cast<size_t>(_list->VtxBuffer.Size) != before;
}

// Text -----------------------------------------------------------------------------------------

void Drawer::LayoutLines(const Text& text, float pixelSize, float widthLimit) {
    // The lines hold pointers into text.text, so the string must not change until they are
    // rendered.
    _lines.clear();
    ImFont* font = PickFont(pixelSize, text.bold);
    const float scale = pixelSize / font->FontSize;
    const char* s = text.text.data();
    const char* end = s + text.text.size();
    // Trailing spaces and carriage returns are left out of the width, which would otherwise shift
    // centred and right-aligned lines.
    const auto width = [&](const char* b, const char* e) {
        while (e > b && (e[-1] == ' ' || e[-1] == '\r')) --e;
        return std::pair{e, font->CalcTextSizeA(pixelSize, FLT_MAX, 0.0f, b, e).x};
    };
    for (;;) {
        const char* nl = std::find(s, end, '\n');
        // An empty line is still stored, so it takes up height.
        if (widthLimit <= 0 || s == nl) {
            auto [e, w] = width(s, nl);
            _lines.push_back({s, e, w});
        } else {
            const char* p = s;
            while (p < nl) {
                const char* wrapAt = font->CalcWordWrapPositionA(scale, p, nl, widthLimit);
                // If not even one character fits, one is taken anyway, whole in UTF-8; otherwise
                // the loop would never end.
                if (wrapAt <= p)
                    wrapAt = std::min(nl, p + Utf8Length(static_cast<unsigned char>(*p)));
                auto [e, w] = width(p, wrapAt);
                _lines.push_back({p, e, w});
                p = wrapAt;
                while (p < nl && *p == ' ') ++p;
            }
        }
        // Tested after the line is stored, so a text ending in a newline gets a final empty line.
        if (nl == end) break;
        s = nl + 1;
    }
}

void Drawer::RenderLines(const Text& text, const Frame& f, float pixelSize, float ps,
                         glm::vec2 offsetPx, uint32_t col) {
    ImFont* font = PickFont(pixelSize, text.bold);
    const UiRect& r = f.rect;
    const float lineHeight = pixelSize * text.lineSpacing;
    // The first line counts its bare size, later ones the line height: three lines at 20 pixels
    // with spacing 1.2 make 68.
    const float totalHeight = pixelSize + (static_cast<float>(_lines.size()) - 1) * lineHeight;
    const float boxW = r.width * ps, boxH = r.height * ps;
    // An AnchorY of 1 puts the block at the top and 0 at the bottom. Text taller than its box
    // gives a negative spare height and spills out accordingly.
    const float y0 = (boxH - totalHeight) * (1.0f - AnchorY(text.alignment));
    const float alignX = AnchorX(text.alignment);
    // Text space (pixels from the rectangle's top-left, +y down) to the screen.
    UiMatrix toLocal;
    toLocal.x = {1.0f / ps, 0.0f};
    toLocal.y = {0.0f, -1.0f / ps};
    toLocal.t = {r.x, r.y + r.height};
    const UiMatrix m = f.toScreen * toLocal;
    // True when text space reaches the screen by a shift alone, so glyphs can be placed directly.
    // Otherwise they are laid out in text space and their new vertices are transformed afterwards.
    const bool upright = std::abs(m.x.y) < 1e-4f && std::abs(m.y.x) < 1e-4f &&
                         std::abs(m.x.x - 1.0f) < 1e-3f && std::abs(m.y.y - 1.0f) < 1e-3f;
    // ImGui skips glyphs outside this rectangle, and before the transform their positions say
    // nothing about the screen, so it is made practically endless.
    const ImVec4 clip(-1e7f, -1e7f, 1e7f, 1e7f);
    for (size_t i = 0; i < _lines.size(); ++i) {
        const Line& line = _lines[i];
        if (line.begin == line.end) continue;
        const glm::vec2 pos =
            glm::vec2((boxW - line.width) * alignX, y0 + static_cast<float>(i) * lineHeight) +
            offsetPx;
        if (upright) {
            const glm::vec2 s = pos + m.t;
            font->RenderText(_list, pixelSize, ImVec2(s.x, s.y), col, clip, line.begin, line.end);
        } else {
            const int first = _list->VtxBuffer.Size;
            font->RenderText(_list, pixelSize, ImVec2(pos.x, pos.y), col, clip, line.begin,
                             line.end);
            for (int v = first; v < _list->VtxBuffer.Size; ++v) {
                ImVec2& p = _list->VtxBuffer[v].pos;
                const glm::vec2 q = m.Apply({p.x, p.y});
                p = ImVec2(q.x, q.y);
            }
        }
    }
}

bool Drawer::DrawText(const Text& text, const Frame& f, glm::vec4 tint) {
    const float ps = PixelScale(f.toScreen);
    const UiRect& r = f.rect;
    if (text.text.empty() || ps <= 0) return false;
    const glm::vec4 color = text.color * tint;
    const glm::vec4 shadow = text.shadowColor * glm::vec4(1, 1, 1, tint.a);
    const glm::vec4 outline = text.outlineColor * glm::vec4(1, 1, 1, tint.a);
    if (!Visible(color) && !Visible(shadow) && !Visible(outline)) return false;
    float size = text.fontSize;
    // LayoutLines reads 0 as no wrapping, so a wrapped text gets at least one pixel.
    const float widthLimit = text.wrap ? std::max(1.0f, r.width * ps) : 0.0f;
    if (text.bestFit && r.width > 0 && r.height > 0) {
        // Each trial overwrites _lines, which is why the chosen size is laid out again before
        // rendering.
        const auto fits = [&](float s) {
            LayoutLines(text, s * ps, widthLimit);
            float widest = 0;
            for (const Line& l : _lines) widest = std::max(widest, l.width);
            const float h = s * ps * (1.0f + (_lines.size() - 1.0f) * text.lineSpacing);
            return widest <= r.width * ps + 0.5f && h <= r.height * ps + 0.5f;
        };
        if (!fits(size)) {
            // Seven halvings narrow the size down to 1/128 of the range: from 20 to 64 that is
            // about 0.34 units. The result is the last size that fitted, or the minimum, which is
            // used even if the text still overflows.
            float lo = std::min(text.minSize, size), hi = size;
            for (int i = 0; i < 7; ++i) {
                const float mid = 0.5f * (lo + hi);
                (fits(mid) ? lo : hi) = mid;
            }
            size = lo;
        }
    }
    const float pixelSize = size * ps;
    if (pixelSize < 1.0f) return false;
    LayoutLines(text, pixelSize, widthLimit);
    const size_t before = _list->VtxBuffer.Size;
    // Layers are painted back to front: shadow, outline, then the face. The shadow's y is negated
    // because offsets have y up and text space has y down.
    if (Visible(shadow))
        RenderLines(text, f, pixelSize, ps,
                    glm::vec2(text.shadowOffset.x, -text.shadowOffset.y) * ps, ToU32(shadow));
    if (Visible(outline) && text.outlineWidth > 0) {
        const float w = text.outlineWidth * ps;
        // The outline is eight shifted copies of the text; 0.7 keeps the diagonal ones at nearly
        // the same distance as the straight ones.
        const glm::vec2 dirs[8] = {{1, 0},       {-1, 0},       {0, 1},        {0, -1},
                                   {0.7f, 0.7f}, {-0.7f, 0.7f}, {0.7f, -0.7f}, {-0.7f, -0.7f}};
        for (glm::vec2 d : dirs) RenderLines(text, f, pixelSize, ps, d * w, ToU32(outline));
    }
    if (Visible(color)) RenderLines(text, f, pixelSize, ps, {0.0f, 0.0f}, ToU32(color));
    return static_cast<size_t>(_list->VtxBuffer.Size) != before;
}

}  // namespace engine::ui_detail
