#include "engine/render/mesh_builders.h"

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr float kPi = 3.14159265358979323846f;

struct Corner {
    glm::vec3 position;
    glm::vec3 normal;  // used for smooth shading only
    glm::vec2 uv;
};

// Collects triangles as loose corners; every triangle gets its own three vertices.
class TriangleSoup {
public:
    explicit TriangleSoup(Shading shading) : _shading(shading) {}

    void Triangle(const Corner& a, const Corner& b, const Corner& c) {
        const glm::vec3 face = glm::cross(b.position - a.position, c.position - a.position);
        const float len = glm::length(face);
        if (len <= 1e-12f) return;  // degenerate (a pole's zero-size sliver)
        const glm::vec3 n = face / len;
        for (const Corner* k : {&a, &b, &c}) {
            Vertex v;
            v.position = k->position;
            v.normal = _shading == Shading::Flat ? n : glm::normalize(k->normal);
            v.uv = k->uv;
            _indices.push_back(static_cast<uint32_t>(_vertices.size()));
            _vertices.push_back(v);
        }
    }
    // a-b-c-d counter-clockwise seen from the front.
    void Quad(const Corner& a, const Corner& b, const Corner& c, const Corner& d) {
        Triangle(a, b, c);
        Triangle(a, c, d);
    }
    // Hard faces keep their face normal even in smooth meshes (caps, box sides).
    void HardTriangle(const Corner& a, const Corner& b, const Corner& c) {
        const Shading keep = _shading;
        _shading = Shading::Flat;
        Triangle(a, b, c);
        _shading = keep;
    }
    Mesh Take() {
        // Grown a triangle at a time: without this up to half of each list is spare room,
        // kept for the mesh's life.
        _vertices.shrink_to_fit();
        _indices.shrink_to_fit();
        Mesh m;
        m.Set(std::move(_vertices), std::move(_indices));
        return m;
    }

private:
    Shading _shading;
    std::vector<Vertex> _vertices;
    std::vector<uint32_t> _indices;
};

glm::vec3 OnCircle(float angle, float radius, float y) {
    // Angle 0 points forward (-Z), increasing counter-clockwise seen from above (+Y).
    return {-std::sin(angle) * radius, y, -std::cos(angle) * radius};
}

// A ring of a surface of revolution: its radius, height and surface normal direction in the
// (radial, y) plane.
struct Ring {
    float radius, y;
    glm::vec2 normal;  // (radial, y)
    float v;
};

// Sweeps rings (bottom to top) around Y. A ring of radius 0 is a pole.
void Revolve(TriangleSoup& soup, const std::vector<Ring>& rings, int segments) {
    for (size_t r = 0; r + 1 < rings.size(); ++r) {
        const Ring& lo = rings[r];
        const Ring& hi = rings[r + 1];
        for (int s = 0; s < segments; ++s) {
            const float a0 = 2.0f * kPi * s / segments;
            const float a1 = 2.0f * kPi * (s + 1) / segments;
            auto corner = [&](const Ring& ring, float a, float u) {
                const glm::vec3 radial = OnCircle(a, 1.0f, 0.0f);
                return Corner{OnCircle(a, ring.radius, ring.y),
                              radial * ring.normal.x + glm::vec3(0, ring.normal.y, 0),
                              {u, ring.v}};
            };
            const float u0 = float(s) / segments, u1 = float(s + 1) / segments;
            const Corner a = corner(lo, a0, u0), b = corner(lo, a1, u1);
            const Corner c = corner(hi, a1, u1), d = corner(hi, a0, u0);
            // Angle grows counter-clockwise seen from above, so lo0 -> lo1 -> hi1 faces out.
            if (lo.radius <= 0.0f)
                soup.Triangle(a, c, d);
            else if (hi.radius <= 0.0f)
                soup.Triangle(a, b, c);
            else
                soup.Quad(a, b, c, d);
        }
    }
}

// A flat disc at height y facing up (+1) or down (-1).
void Cap(TriangleSoup& soup, float radius, float y, float facing, int segments) {
    const Corner centre{{0, y, 0}, {0, facing, 0}, {0.5f, 0.5f}};
    for (int s = 0; s < segments; ++s) {
        const float a0 = 2.0f * kPi * s / segments;
        const float a1 = 2.0f * kPi * (s + 1) / segments;
        auto corner = [&](float a) {
            const glm::vec3 p = OnCircle(a, radius, y);
            return Corner{
                p, {0, facing, 0}, {0.5f + p.x / (2 * radius), 0.5f + p.z / (2 * radius)}};
        };
        if (facing > 0)
            soup.HardTriangle(centre, corner(a0), corner(a1));
        else
            soup.HardTriangle(centre, corner(a1), corner(a0));
    }
}

}  // namespace

Mesh BuildBox(const glm::vec3& size) {
    TriangleSoup soup(Shading::Flat);
    const glm::vec3 h = size * 0.5f;
    // Each face: outward normal, and two in-face axes whose cross product is that normal.
    struct Face {
        glm::vec3 n, u, v;
    };
    const Face faces[] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) {
        auto corner = [&](float su, float sv) {
            return Corner{
                (f.n + f.u * su + f.v * sv) * h, f.n, {su * 0.5f + 0.5f, sv * 0.5f + 0.5f}};
        };
        soup.Quad(corner(-1, -1), corner(1, -1), corner(1, 1), corner(-1, 1));
    }
    return soup.Take();
}

Mesh BuildSphere(float radius, int segments, int rings, Shading shading) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    std::vector<Ring> profile;
    for (int r = 0; r <= rings; ++r) {
        const float lat = -kPi / 2 + kPi * r / rings;  // bottom pole to top pole
        const float c = (r == 0 || r == rings) ? 0.0f : std::cos(lat);
        profile.push_back(
            {radius * c, radius * std::sin(lat), {c, std::sin(lat)}, float(r) / rings});
    }
    TriangleSoup soup(shading);
    Revolve(soup, profile, segments);
    return soup.Take();
}

Mesh BuildCapsule(float radius, float height, int segments, int capRings, Shading shading) {
    segments = std::max(segments, 3);
    capRings = std::max(capRings, 1);
    const float half = std::max(height * 0.5f - radius, 0.0f);  // half length of the straight part
    std::vector<Ring> profile;
    auto add = [&](float lat, float centreY) {
        const float c = std::abs(std::abs(lat) - kPi / 2) < 1e-6f ? 0.0f : std::cos(lat);
        const float y = centreY + radius * std::sin(lat);
        profile.push_back({radius * c, y, {c, std::sin(lat)}, (y + height * 0.5f) / height});
    };
    for (int r = 0; r <= capRings; ++r) add(-kPi / 2 + (kPi / 2) * r / capRings, -half);
    for (int r = 0; r <= capRings; ++r) add((kPi / 2) * r / capRings, half);
    TriangleSoup soup(shading);
    Revolve(soup, profile, segments);
    return soup.Take();
}

Mesh BuildCylinder(float radius, float height, int segments, Shading shading) {
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    TriangleSoup soup(shading);
    Revolve(soup, {{radius, -h, {1, 0}, 0}, {radius, h, {1, 0}, 1}}, segments);
    Cap(soup, radius, h, 1.0f, segments);
    Cap(soup, radius, -h, -1.0f, segments);
    return soup.Take();
}

Mesh BuildCone(float radius, float height, int segments, Shading shading) {
    segments = std::max(segments, 3);
    const float h = height * 0.5f;
    // The side's normal leans up by the slope's angle.
    const glm::vec2 n = glm::normalize(glm::vec2(height, radius));
    TriangleSoup soup(shading);
    Revolve(soup, {{radius, -h, n, 0}, {0, h, n, 1}}, segments);
    Cap(soup, radius, -h, -1.0f, segments);
    return soup.Take();
}

Mesh BuildRamp(const glm::vec3& size) {
    TriangleSoup soup(Shading::Flat);
    const glm::vec3 h = size * 0.5f;
    // Floor corners (y = -h) and the top edge at the back (-Z).
    const glm::vec3 fl{-h.x, -h.y, h.z}, fr{h.x, -h.y, h.z};    // front, low edge
    const glm::vec3 bl{-h.x, -h.y, -h.z}, br{h.x, -h.y, -h.z};  // back, on the floor
    const glm::vec3 tl{-h.x, h.y, -h.z}, tr{h.x, h.y, -h.z};    // back, at the top
    auto c = [](glm::vec3 p, glm::vec2 uv) { return Corner{p, {}, uv}; };
    soup.Quad(c(fl, {0, 0}), c(bl, {0, 1}), c(br, {1, 1}), c(fr, {1, 0}));  // floor
    soup.Quad(c(br, {0, 0}), c(bl, {1, 0}), c(tl, {1, 1}), c(tr, {0, 1}));  // back wall
    soup.Quad(c(fl, {0, 0}), c(fr, {1, 0}), c(tr, {1, 1}), c(tl, {0, 1}));  // slope
    soup.Triangle(c(fr, {0, 0}), c(br, {1, 0}), c(tr, {1, 1}));             // right side
    soup.Triangle(c(fl, {1, 0}), c(tl, {0, 1}), c(bl, {0, 0}));             // left side
    return soup.Take();
}

Mesh BuildFan(float radius, float angle, int segments) {
    segments = std::max(segments, 1);
    angle = std::clamp(angle, 0.0f, 360.0f);
    const float span = glm::radians(angle);
    TriangleSoup soup(Shading::Flat);
    const Corner apex{{0, 0, 0}, {0, 1, 0}, {0.5f, 0.5f}};
    auto rim = [&](int s) {
        const float a = -span * 0.5f + span * s / segments;
        const glm::vec3 p = OnCircle(a, radius, 0.0f);
        return Corner{p, {0, 1, 0}, {0.5f + p.x / (2 * radius), 0.5f + p.z / (2 * radius)}};
    };
    // Angle grows counter-clockwise seen from above: apex -> s -> s+1 faces +Y.
    for (int s = 0; s < segments; ++s) soup.Triangle(apex, rim(s), rim(s + 1));
    return soup.Take();
}

Mesh BuildPlane(const glm::vec2& size, int subdivisions) {
    subdivisions = std::max(subdivisions, 1);
    TriangleSoup soup(Shading::Flat);
    const float n = float(subdivisions);
    auto c = [&](int i, int j) {
        const glm::vec2 t(i / n, j / n);
        // j grows toward -Z so that (i, j) -> (i+1, j) -> (i+1, j+1) faces +Y.
        return Corner{{(t.x - 0.5f) * size.x, 0.0f, (0.5f - t.y) * size.y}, {0, 1, 0}, t};
    };
    for (int j = 0; j < subdivisions; ++j)
        for (int i = 0; i < subdivisions; ++i)
            soup.Quad(c(i, j), c(i + 1, j), c(i + 1, j + 1), c(i, j + 1));
    return soup.Take();
}

}  // namespace engine
