/*
 * Draws a Frame with OpenGL: the sky first, then the world pass, then the overlays in order.
 * RenderPass::Add collects draw items; Render culls them against the camera's frustum, sorts them
 * into opaque and transparent lists and submits them, with figures of rigid parts drawn between
 * the two by a second program. Meshes and textures reach the GPU when first drawn and again when
 * their version changes, tagged with the id of the renderer that uploaded them. RenderTarget,
 * ReadPixels and WritePng serve off-screen drawing and screenshots. The GL calls need the context
 * current on the calling thread.
 */
#include "engine/render/renderer.h"

#include "engine/core/log.h"
#include "engine/render/gpu_release.h"
#include "engine/render/material.h"
#include "engine/render/program_cache.h"
#include "engine/render/static_batch.h"
#include "engine/render/texture.h"

#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>

namespace engine {

// ---------------------------------------------------------------------------------------------
// Passes

void RenderPass::Add(const Mesh& mesh, std::span<const Material* const> materials,
                     const glm::mat4& world) {
    // With no materials there is nothing to draw with, and the index below would wrap round at
    // size() - 1.
    if (materials.empty()) return;
    // A mesh without submeshes still gives one item, marked -1 for the whole mesh.
    const int count = std::max<int>(1, static_cast<int>(mesh.SubMeshes().size()));
    for (int i = 0; i < count; ++i) {
        // When there are fewer materials than submeshes the last one repeats: three submeshes with
        // two materials use 0, 1, 1.
        const Material* m = materials[std::min<size_t>(i, materials.size() - 1)];
        // The item holds the addresses of the mesh and the material, so both must live until the
        // pass has been rendered.
        items.push_back({&mesh, m, world, mesh.SubMeshes().empty() ? -1 : i});
    }
}

void RenderPass::Add(const Mesh& mesh, std::span<const MaterialRef> materials,
                     const glm::mat4& world) {
    if (materials.empty()) return;
    const int count = std::max<int>(1, static_cast<int>(mesh.SubMeshes().size()));
    for (int i = 0; i < count; ++i) {
        // Same rule as the overload above: the last material serves the remaining submeshes. The
        // item keeps the raw pointer, not the reference object.
        const Material* m = materials[std::min<size_t>(i, materials.size() - 1)].Get();
        items.push_back({&mesh, m, world, mesh.SubMeshes().empty() ? -1 : i});
    }
}

void RenderPass::Add(const Mesh& mesh, const Material& material, const glm::mat4& world) {
    // -1 draws the mesh whole with this one material, whatever submeshes it has.
    items.push_back({&mesh, &material, world, -1});
}

// ---------------------------------------------------------------------------------------------
// Shaders

namespace {

// The lit shaders; with PARTED defined, a figure of rigid parts: each vertex names its part,
// whose matrix and material come from arrays.
constexpr const char* kLitVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 a_colour;
layout(location = 3) in vec2 a_uv;
uniform mat4 u_viewProj;
#ifdef PARTED
layout(location = 4) in float a_part;
uniform mat4 u_partModel[MAX_PARTS];
uniform mat3 u_partNormal[MAX_PARTS];
flat out int v_part;
#else
uniform mat4 u_model;
uniform mat3 u_normalMatrix;
#endif
out vec3 v_worldPos;
out vec3 v_normal;
out vec4 v_colour;
out vec2 v_uv;
void main() {
#ifdef PARTED
    int part = int(a_part + 0.5);
    v_part = part;
    vec4 world = u_partModel[part] * vec4(a_position, 1.0);
    v_normal = u_partNormal[part] * a_normal;
#else
    vec4 world = u_model * vec4(a_position, 1.0);
    v_normal = u_normalMatrix * a_normal;
#endif
    v_worldPos = world.xyz;
    v_colour = a_colour;
    v_uv = a_uv;
    gl_Position = u_viewProj * world;
}
)";

// Both variants share main(); the macros pick single uniforms or the part's array entry. Create
// puts the #version line and the defines in front. The wrapped light divides by 1 + softness so
// that a face turned to the light still gets 1: at softness 0.35 a face side-on to the light gets
// 0.35 / 1.35 = 0.26, and the light reaches 0 at a dot product of -0.35. Rim is scaled by the
// light, while emission is added after it and so ignores shade. Fog comes last and leaves alpha
// alone: from 20 to 80 metres, a point at 50 is half fogged.
constexpr const char* kLitFragment = R"(
in vec3 v_worldPos;
in vec3 v_normal;
in vec4 v_colour;
in vec2 v_uv;
#ifdef PARTED
flat in int v_part;
uniform vec4 u_partColour[MAX_PARTS];
uniform vec4 u_partEmissionRim[MAX_PARTS];  // emission rgb, rim strength
uniform float u_partTextured[MAX_PARTS];
#define COLOUR u_partColour[v_part]
#define EMISSION u_partEmissionRim[v_part].rgb
#define RIM u_partEmissionRim[v_part].a
#define UNLIT false
#define HAS_TEXTURE (u_partTextured[v_part] > 0.5)
#else
uniform vec4 u_colour;
uniform vec3 u_emission;
uniform float u_rim;
uniform bool u_unlit;
uniform bool u_hasTexture;
#define COLOUR u_colour
#define EMISSION u_emission
#define RIM u_rim
#define UNLIT u_unlit
#define HAS_TEXTURE u_hasTexture
#endif
uniform sampler2D u_texture;
uniform vec3 u_toLight;
uniform vec3 u_lightColour;
uniform float u_softness;
uniform vec3 u_ambient;
uniform vec3 u_cameraPos;
uniform bool u_fog;
uniform vec3 u_fogColour;
uniform float u_fogStart;
uniform float u_fogEnd;
out vec4 o_colour;
void main() {
    vec4 base = COLOUR * v_colour;
    if (HAS_TEXTURE) base *= texture(u_texture, v_uv);
    vec3 rgb = base.rgb;
    if (!UNLIT) {
        vec3 n = normalize(v_normal);
        if (!gl_FrontFacing) n = -n;
        float wrapped = (dot(n, u_toLight) + u_softness) / (1.0 + u_softness);
        vec3 light = u_ambient + u_lightColour * clamp(wrapped, 0.0, 1.0);
        rgb *= light;
        vec3 toEye = normalize(u_cameraPos - v_worldPos);
        float rim = 1.0 - clamp(dot(n, toEye), 0.0, 1.0);
        rgb += RIM * rim * rim * rim * light;
    }
    rgb += EMISSION;
    if (u_fog) {
        float d = distance(u_cameraPos, v_worldPos);
        float clear = clamp((u_fogEnd - d) / max(u_fogEnd - u_fogStart, 1e-4), 0.0, 1.0);
        rgb = mix(u_fogColour, rgb, clear);
    }
    o_colour = vec4(rgb, base.a);
}
)";

// A triangle covering the screen; t runs 0 at the bottom edge to 1 at the top edge.
constexpr const char* kSkyVertex = R"(#version 330 core
out float v_t;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    v_t = p.y * 0.5 + 0.5;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The triangle's upper corner lies at y = 3, where t is 2, but the visible part spans 0 to 1; the
// clamp matters only for rounding at the edges.
constexpr const char* kSkyFragment = R"(#version 330 core
in float v_t;
uniform vec3 u_top;
uniform vec3 u_bottom;
out vec4 o_colour;
void main() { o_colour = vec4(mix(u_bottom, u_top, clamp(v_t, 0.0, 1.0)), 1.0); }
)";

// Frustum planes (inward normals) from a view-projection matrix.
struct Frustum {
    // Left, right, bottom, top, near, far. A plane's xyz is its normal and w its offset, so a
    // point p is on the inner side when dot(xyz, p) + w >= 0.
    glm::vec4 planes[6];
    explicit Frustum(const glm::mat4& m) {
        // glm stores columns, so transposing makes t[i] the matrix's row i. A point is inside in
        // clip space when -w <= x <= w, which makes row 3 + row 0 the left plane and row 3 - row 0
        // the right one; y and z follow likewise. The planes are not normalised, as Visible looks
        // at the sign alone.
        const glm::mat4 t = glm::transpose(m);
        planes[0] = t[3] + t[0];
        planes[1] = t[3] - t[0];
        planes[2] = t[3] + t[1];
        planes[3] = t[3] - t[1];
        planes[4] = t[3] + t[2];
        planes[5] = t[3] - t[2];
    }
    bool Visible(const Bounds& b) const {
        // Empty bounds count as not visible, so their draw is dropped and counted as culled.
        if (b.Empty()) return false;
        for (const glm::vec4& p : planes) {
            // The box corner furthest along the plane's normal.
            const glm::vec3 far(p.x >= 0 ? b.max.x : b.min.x, p.y >= 0 ? b.max.y : b.min.y,
                                p.z >= 0 ? b.max.z : b.min.z);
            // If even this corner is behind the plane, the whole box is. The test errs towards
            // drawing: a box outside the frustum but not wholly behind one single plane still
            // passes.
            if (glm::dot(glm::vec3(p), far) + p.w < 0.0f) return false;
        }
        return true;
    }
};

// Each renderer takes a fresh id, so GPU names left on a mesh by a renderer that is gone are not
// mistaken for names of the present one.
std::atomic<uint64_t> g_nextContext{1};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Renderer

struct Renderer::Gl {
    // Zero until Create fills them in. The destructor below may meet zeros after a failed Create,
    // and GL's delete calls ignore the name 0.
    GLuint lit = 0, sky = 0, parted = 0, emptyVao = 0;
    // The parted program's own locations (uniforms belong to a program).
    struct {
        // Create fills this struct by position, so a member added or moved here needs the same
        // change in its list of lookups.
        GLint viewProj, partModel, partNormal, partColour, partEmissionRim, partTextured, texture,
            toLight, lightColour, softness, ambient, cameraPos, fog, fogColour, fogStart, fogEnd;
    } pu{};
    // Scratch of one parted draw.
    std::vector<glm::mat3> partNormals;
    std::vector<glm::vec4> partColours, partEmissionRims;
    std::vector<float> partTextured;
    struct {
        // Filled by position in Create as well; the order must match there.
        GLint viewProj, model, normalMatrix, colour, emission, rim, unlit, hasTexture, texture,
            toLight, lightColour, softness, ambient, cameraPos, fog, fogColour, fogStart, fogEnd;
    } u{};
    GLint skyTop = -1, skyBottom = -1;

    // One draw after expansion and culling.
    struct Draw {
        // These pointers lead into the frame being rendered and mean nothing once Render has
        // returned.
        const Mesh* mesh;
        const Material* material;
        const glm::mat4* world;  // null for identity (batches)
        // Counted in indices, not bytes; submit converts to a byte offset.
        uint32_t firstIndex, indexCount;
        float distance;  // camera to bounds centre, metres
    };
    std::vector<Draw> opaque, transparent;  // kept to reuse their memory

    // Runs after the body of ~Renderer, as part of destroying its members, so the context must
    // still be current then.
    ~Gl() {
        glDeleteProgram(lit);
        glDeleteProgram(sky);
        glDeleteProgram(parted);
        glDeleteVertexArrays(1, &emptyVao);
    }
};

// Makes no GL calls; Create builds the programs and looks up their uniforms afterwards.
Renderer::Renderer() : _context(g_nextContext++), _gl(std::make_unique<Gl>()) {}

Renderer::~Renderer() {
    // Meshes and textures do not delete their GL objects themselves but queue them under the
    // context's id. This takes what has queued up since the last Render; the context must be
    // current.
    for (const detail::GpuRelease& r : detail::TakeGpuReleases(_context)) {
        if (r.kind == detail::GpuRelease::Kind::VertexArray) glDeleteVertexArrays(1, &r.name);
        if (r.kind == detail::GpuRelease::Kind::Buffer) glDeleteBuffers(1, &r.name);
        if (r.kind == detail::GpuRelease::Kind::Texture) glDeleteTextures(1, &r.name);
    }
    detail::ForgetGpuContext(_context);
}

std::unique_ptr<Renderer> Renderer::Create() {
    // epoxy answers 0 when no context is current.
    const int version = epoxy_gl_version();
    // 33 stands for 3.3. OpenGL ES is turned away too, because the shaders are written in desktop
    // GLSL 330.
    if (version < 33 || epoxy_is_desktop_gl() == 0) {
        Log::Error("renderer: needs a current OpenGL 3.3 context, have version {}.{}", version / 10,
                   version % 10);
        return nullptr;
    }
    // From here on an early return destroys `r`, which deletes the programs built so far.
    std::unique_ptr<Renderer> r(new Renderer());
    Gl& gl = *r->_gl;
    const std::string plain = "#version 330 core\n";
    // The shader's array size comes from the same constant that drawParted checks against, so the
    // two cannot drift apart.
    const std::string parted =
        plain + "#define PARTED\n#define MAX_PARTS " + std::to_string(PartedItem::kMaxParts) + "\n";
    // GLSL wants #version before anything else, which is why the prefix goes in front of the
    // shared source.
    gl.lit = BuildProgram(plain + kLitVertex, plain + kLitFragment, "lit");
    gl.parted = BuildProgram(parted + kLitVertex, parted + kLitFragment, "parted");
    gl.sky = BuildProgram(kSkyVertex, kSkyFragment, "sky");
    if (!gl.lit || !gl.sky || !gl.parted) return nullptr;
    // A core context refuses to draw without a vertex array bound, even though the sky shader
    // works from gl_VertexID and reads no attributes.
    glGenVertexArrays(1, &gl.emptyVao);
    auto loc = [&](const char* name) { return glGetUniformLocation(gl.lit, name); };
    // Listed in the order of the members of Gl::u. A name the driver dropped as unused gives -1,
    // which glUniform calls ignore.
    gl.u = {loc("u_viewProj"), loc("u_model"),     loc("u_normalMatrix"), loc("u_colour"),
            loc("u_emission"), loc("u_rim"),       loc("u_unlit"),        loc("u_hasTexture"),
            loc("u_texture"),  loc("u_toLight"),   loc("u_lightColour"),  loc("u_softness"),
            loc("u_ambient"),  loc("u_cameraPos"), loc("u_fog"),          loc("u_fogColour"),
            loc("u_fogStart"), loc("u_fogEnd")};
    auto ploc = [&](const char* name) { return glGetUniformLocation(gl.parted, name); };
    // Same rule, in the order of Gl::pu. There is no unlit entry, as the parted shader fixes UNLIT
    // to false.
    gl.pu = {ploc("u_viewProj"),   ploc("u_partModel"),       ploc("u_partNormal"),
             ploc("u_partColour"), ploc("u_partEmissionRim"), ploc("u_partTextured"),
             ploc("u_texture"),    ploc("u_toLight"),         ploc("u_lightColour"),
             ploc("u_softness"),   ploc("u_ambient"),         ploc("u_cameraPos"),
             ploc("u_fog"),        ploc("u_fogColour"),       ploc("u_fogStart"),
             ploc("u_fogEnd")};
    gl.skyTop = glGetUniformLocation(gl.sky, "u_top");
    gl.skyBottom = glGetUniformLocation(gl.sky, "u_bottom");
    return r;
}

namespace {

// Uploads (or re-uploads after an edit) and leaves the mesh's vertex array bound.
void BindMesh(const Mesh& mesh, uint64_t context, FrameStats& stats) {
    // The GPU record can be changed through a const mesh. When it belongs to another context its
    // names are forgotten rather than deleted: in this context the same numbers may name somebody
    // else's objects.
    detail::GpuMesh& g = mesh.Gpu();
    // Objects of another (gone) context mean nothing here: start over.
    if (g.context != context) g = {};
    if (g.vao == 0) {
        g.context = context;
        glGenVertexArrays(1, &g.vao);
        glGenBuffers(1, &g.vbo);
        glGenBuffers(1, &g.ibo);
        // The vertex array has to be bound first: it records the index buffer and the attribute
        // layout set up below, so later draws need only bind the array.
        glBindVertexArray(g.vao);
        glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
        const GLsizei stride = sizeof(Vertex);
        // Locations 0 to 3 match the layout declarations in kLitVertex.
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, normal)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, colour)));
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(Vertex, uv)));
    } else {
        glBindVertexArray(g.vao);
    }
    // Nothing has changed since the last upload. The vertex array is already bound, so the caller
    // can draw at once.
    if (g.version == mesh.Version()) return;
    const auto& v = mesh.Vertices();
    const auto& i = mesh.Indices();
    const GLenum usage = mesh.Dynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    const auto& parts = mesh.PartIndices();
    if (!parts.empty()) {
        // A figure's part numbers, attribute 4 (read as a float by the parted shader).
        if (g.pbo == 0) {
            glGenBuffers(1, &g.pbo);
            glBindBuffer(GL_ARRAY_BUFFER, g.pbo);
            glEnableVertexAttribArray(4);
            // Bytes are passed on unscaled: part 7 arrives as 7.0, and the shader adds 0.5 and
            // truncates to get 7 back. With normalisation on it would arrive as 7/255.
            glVertexAttribPointer(4, 1, GL_UNSIGNED_BYTE, GL_FALSE, 1, nullptr);
        }
        // Bound again because on a later upload the buffer already exists and the block above is
        // skipped.
        glBindBuffer(GL_ARRAY_BUFFER, g.pbo);
        glBufferData(GL_ARRAY_BUFFER, parts.size(), parts.data(), usage);
    }
    // Unlike the index buffer, the GL_ARRAY_BUFFER binding is not part of the vertex array, so it
    // must be set before writing vertices.
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // A dynamic mesh that still fits keeps its buffers and only rewrites the contents.
    if (mesh.Dynamic() && v.size() <= g.vertexCapacity && g.vertexCapacity > 0) {
        glBufferSubData(GL_ARRAY_BUFFER, 0, v.size() * sizeof(Vertex), v.data());
    } else {
        glBufferData(GL_ARRAY_BUFFER, v.size() * sizeof(Vertex), v.data(), usage);
        // Capacities count elements, not bytes. After an upload of 100 vertices, a dynamic mesh of
        // 80 reuses the buffer and the capacity stays 100; one of 120 gets a new buffer and a
        // capacity of 120.
        g.vertexCapacity = v.size();
    }
    // Vertices and indices are judged separately, so one buffer may be reused while the other
    // grows. This target writes to the index buffer of the bound vertex array.
    if (mesh.Dynamic() && i.size() <= g.indexCapacity && g.indexCapacity > 0) {
        glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, i.size() * sizeof(uint32_t), i.data());
    } else {
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, i.size() * sizeof(uint32_t), i.data(), usage);
        g.indexCapacity = i.size();
    }
    // Recorded after the data is sent, so the next BindMesh of the same version returns early.
    g.version = mesh.Version();
    ++stats.meshUploads;
}

void BindTexture(const Texture& t, uint64_t context, FrameStats& stats) {
    detail::GpuTexture& g = t.Gpu();
    // As with meshes, names from another context are dropped, not deleted.
    if (g.context != context) g = {};
    if (g.name == 0) {
        g.context = context;
        glGenTextures(1, &g.name);
    }
    // Unit 0 is the one the sampler uniforms are set to in Render.
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, g.name);
    // Everything past here happens once per version: pixels, filter and wrap are set together.
    if (g.version == t.Version()) return;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Our pixels run from the top row and GL's first row is v = 0: flip, so that v = 0 is the
    // image's bottom edge and v = 1 its top, as the mesh builders lay UVs out.
    const size_t row = size_t(t.Width()) * 4;
    std::vector<uint8_t> flipped(t.Pixels().size());
    // In an image four rows high, row 0 of the copy comes from row 3 of the source and row 3 from
    // row 0.
    for (int y = 0; y < t.Height(); ++y)
        std::memcpy(&flipped[size_t(y) * row], &t.Pixels()[size_t(t.Height() - 1 - y) * row], row);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.Width(), t.Height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 flipped.data());
    const bool linear = t.filter == Texture::Filter::Linear;
    if (linear) glGenerateMipmap(GL_TEXTURE_2D);
    // GL's default minifying filter expects mipmaps, and a texture lacking them would count as
    // incomplete. Linear has just generated them; Nearest uses a filter that needs the base level
    // alone.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                    linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = t.wrap == Texture::Wrap::Repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    g.version = t.Version();
    ++stats.textureUploads;
}

}  // namespace

void Renderer::Render(const Frame& frame, int width, int height) {
    // The rectangle fills the framebuffer's height, so the flipped y below comes out as 0.
    Render(frame, 0, 0, width, height, height);
}

void Renderer::Render(const Frame& frame, int x, int y, int width, int height,
                      int framebufferHeight) {
    // Counters cover a single call: a frame drawn as several rectangles reports just the last one.
    _stats = {};
    Gl& gl = *_gl;
    // Frees the objects queued since the last call. It is done here because deleting them needs
    // this renderer's context to be current.
    for (const detail::GpuRelease& r : detail::TakeGpuReleases(_context)) {
        if (r.kind == detail::GpuRelease::Kind::VertexArray) glDeleteVertexArrays(1, &r.name);
        if (r.kind == detail::GpuRelease::Kind::Buffer) glDeleteBuffers(1, &r.name);
        if (r.kind == detail::GpuRelease::Kind::Texture) glDeleteTextures(1, &r.name);
    }
    // A window shrunk to nothing gives 0; with at least 1 the viewport is valid and the camera
    // gets no empty size.
    width = std::max(width, 1);
    height = std::max(height, 1);
    // GL counts rows from the bottom; the scissor keeps the clears inside the rectangle.
    const int glY = framebufferHeight - y - height;
    // For example, in a framebuffer 1080 high, a rectangle 300 high at y = 100 starts at GL row
    // 1080 - 100 - 300 = 680.
    glViewport(x, glY, width, height);
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, glY, width, height);
    // glClear obeys the write masks, so any mask left off by earlier GL code would keep old depth
    // or colour in place.
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

    // Sky: a solid sky is the clear colour; a gradient is one full-screen triangle.
    const Sky& sky = frame.settings.sky;
    glClearColor(sky.top.r, sky.top.g, sky.top.b, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (sky.mode == Sky::Mode::Gradient) {
        // With the depth test off nothing is written to the depth buffer either, so the sky leaves
        // it at 1.0 and later draws land in front of it.
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_BLEND);
        glDisable(GL_CULL_FACE);
        glUseProgram(gl.sky);
        glUniform3fv(gl.skyTop, 1, glm::value_ptr(sky.top));
        glUniform3fv(gl.skyBottom, 1, glm::value_ptr(sky.bottom));
        glBindVertexArray(gl.emptyVao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
        ++_stats.drawCalls;
        ++_stats.triangles;
    }

    const DirectionalLight& light = frame.settings.light;
    const float len = glm::length(light.direction);
    // The shader wants the direction towards the light, hence the minus. A zero vector cannot be
    // normalised; the light then comes from straight above.
    const glm::vec3 toLight = len > 0.0f ? -light.direction / len : glm::vec3(0, 1, 0);
    const glm::vec3 lightColour = light.colour * light.intensity;
    const Fog& fog = frame.settings.fog;
    const bool anyParted = !frame.world.parted.empty() ||
                           std::any_of(frame.overlays.begin(), frame.overlays.end(),
                                       [](const RenderPass& p) { return !p.parted.empty(); });
    // The frame-wide uniforms are set here for the parted program and below for the lit one; the
    // first set is skipped when no pass has figures.
    if (anyParted) {
        glUseProgram(gl.parted);
        glUniform1i(gl.pu.texture, 0);
        glUniform3fv(gl.pu.toLight, 1, glm::value_ptr(toLight));
        glUniform3fv(gl.pu.lightColour, 1, glm::value_ptr(lightColour));
        glUniform1f(gl.pu.softness, std::clamp(light.softness, 0.0f, 1.0f));
        glUniform3fv(gl.pu.ambient, 1, glm::value_ptr(frame.settings.ambient));
        glUniform3fv(gl.pu.fogColour, 1, glm::value_ptr(fog.colour));
        glUniform1f(gl.pu.fogStart, fog.start);
        glUniform1f(gl.pu.fogEnd, fog.end);
    }
    // The lit program stays current from here on: drawPass sets its uniforms without choosing a
    // program, and drawParted switches back when it is done.
    glUseProgram(gl.lit);
    glUniform1i(gl.u.texture, 0);
    glUniform3fv(gl.u.toLight, 1, glm::value_ptr(toLight));
    glUniform3fv(gl.u.lightColour, 1, glm::value_ptr(lightColour));
    // Clamped so that the shader's divisor, 1 + softness, stays between 1 and 2.
    glUniform1f(gl.u.softness, std::clamp(light.softness, 0.0f, 1.0f));
    glUniform3fv(gl.u.ambient, 1, glm::value_ptr(frame.settings.ambient));
    glUniform3fv(gl.u.fogColour, 1, glm::value_ptr(fog.colour));
    glUniform1f(gl.u.fogStart, fog.start);
    glUniform1f(gl.u.fogEnd, fog.end);

    // Figures of rigid parts, one draw each, after the other opaque draws of the pass.
    auto drawParted = [&](const RenderPass& pass, const Frustum& frustum, const glm::mat4& viewProj,
                          const glm::vec3& cameraPos) {
        // The program is switched at the first visible figure, so a pass whose figures are all
        // culled costs no state changes.
        bool programOn = false;
        for (const PartedItem& item : pass.parted) {
            // A part needs both a matrix and a material slot; the shorter list decides how many
            // are used.
            const int parts =
                static_cast<int>(std::min(item.partWorld.size(), item.partMaterials.size()));
            // A figure with more than kMaxParts parts is skipped whole, as the shader's arrays
            // could not hold it. Figures skipped here are not counted as culled.
            if (!item.mesh || item.mesh->Indices().empty() || parts <= 0 ||
                parts > PartedItem::kMaxParts)
                continue;
            if (!frustum.Visible(item.worldBounds)) {
                ++_stats.culled;
                continue;
            }
            if (!programOn) {
                glUseProgram(gl.parted);
                glUniformMatrix4fv(gl.pu.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
                glUniform3fv(gl.pu.cameraPos, 1, glm::value_ptr(cameraPos));
                glUniform1i(gl.pu.fog, fog.enabled && pass.fog ? 1 : 0);
                // An earlier double-sided material may have left culling off. Figures are drawn
                // with it on, whatever their materials say.
                glEnable(GL_CULL_FACE);
                programOn = true;
            }
            gl.partNormals.resize(static_cast<size_t>(parts));
            gl.partColours.resize(static_cast<size_t>(parts));
            gl.partEmissionRims.resize(static_cast<size_t>(parts));
            gl.partTextured.resize(static_cast<size_t>(parts));
            for (int i = 0; i < parts; ++i) {
                const Material* m = item.partMaterials[static_cast<size_t>(i)];
                // The inverse transpose keeps normals at right angles to the surface under uneven
                // scaling: a part stretched by 2 along x has the x of its normals halved. The
                // shader normalises the result.
                gl.partNormals[i] = glm::transpose(glm::inverse(glm::mat3(item.partWorld[i])));
                // A part with a null material is drawn white, with no emission, rim or texture.
                gl.partColours[i] = m ? m->colour : glm::vec4(1.0f);
                gl.partEmissionRims[i] = m ? glm::vec4(m->emission, m->rim) : glm::vec4(0.0f);
                // A figure has a single texture, the item's. The part's own material texture
                // serves just as a switch for whether the part samples it.
                gl.partTextured[i] = m && m->texture && item.texture ? 1.0f : 0.0f;
            }
            // All part matrices go up in one call from the address of the first, so they have to
            // lie next to each other in memory.
            glUniformMatrix4fv(gl.pu.partModel, parts, GL_FALSE, glm::value_ptr(item.partWorld[0]));
            glUniformMatrix3fv(gl.pu.partNormal, parts, GL_FALSE,
                               glm::value_ptr(gl.partNormals[0]));
            glUniform4fv(gl.pu.partColour, parts, glm::value_ptr(gl.partColours[0]));
            glUniform4fv(gl.pu.partEmissionRim, parts, glm::value_ptr(gl.partEmissionRims[0]));
            glUniform1fv(gl.pu.partTextured, parts, gl.partTextured.data());
            if (item.texture) BindTexture(*item.texture, _context, _stats);
            BindMesh(*item.mesh, _context, _stats);
            const auto count = static_cast<GLsizei>(item.mesh->Indices().size());
            // The whole index list goes out in one call; submeshes play no role here.
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
            ++_stats.drawCalls;
            _stats.triangles += count / 3;
        }
        // The transparent draws that follow set uniforms of the lit program, so it has to be
        // current again.
        if (programOn) glUseProgram(gl.lit);
    };

    auto drawPass = [&](const RenderPass& pass, bool first) {
        // The world pass finds the depth buffer freshly cleared by Render. An overlay that clears
        // it is drawn over everything before it; one that does not is still hidden by nearer
        // surfaces.
        if (!first && pass.clearDepth) {
            glDepthMask(GL_TRUE);
            glClear(GL_DEPTH_BUFFER_BIT);
        }
        // Works on a copy, so the frame stays untouched and the projection follows the size
        // actually drawn to.
        Camera camera = pass.camera;
        camera.viewportWidth = width;
        camera.viewportHeight = height;
        const glm::mat4 viewProj = camera.ViewProjectionMatrix();
        const Frustum frustum(viewProj);
        glUniformMatrix4fv(gl.u.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        glUniform3fv(gl.u.cameraPos, 1, glm::value_ptr(camera.position));
        // Fog needs both the scene's setting and the pass's own flag.
        glUniform1i(gl.u.fog, fog.enabled && pass.fog ? 1 : 0);

        gl.opaque.clear();
        gl.transparent.clear();
        auto add = [&](const Mesh* mesh, const Material* material, const glm::mat4* world,
                       const Bounds& worldBounds, int subMesh) {
            // One visibility test covers the whole mesh, before it is split into submeshes.
            if (!frustum.Visible(worldBounds)) {
                ++_stats.culled;
                return;
            }
            // The distance is to the centre of the whole mesh's bounds, so all submeshes of an
            // item share it.
            const float distance = glm::length(worldBounds.Centre() - camera.position);
            auto& list = material->transparent ? gl.transparent : gl.opaque;
            const auto& subs = mesh->SubMeshes();
            // A negative index takes the whole mesh: one draw when it has no submeshes, otherwise
            // one for each. An index past the last submesh adds nothing.
            if (subMesh < 0) {
                if (subs.empty()) {
                    list.push_back({mesh, material, world, 0,
                                    static_cast<uint32_t>(mesh->Indices().size()), distance});
                } else {
                    for (const SubMesh& s : subs)
                        list.push_back(
                            {mesh, material, world, s.firstIndex, s.indexCount, distance});
                }
            } else if (subMesh < static_cast<int>(subs.size())) {
                list.push_back({mesh, material, world, subs[subMesh].firstIndex,
                                subs[subMesh].indexCount, distance});
            }
        };
        for (const DrawItem& item : pass.items) {
            if (!item.mesh || !item.material || item.mesh->Indices().empty()) continue;
            // The address of the item's matrix is kept in the draw lists, so the loop must go by
            // reference; the address inside a copy would dangle by the time of submit.
            add(item.mesh, item.material, &item.world,
                item.mesh->GetBounds().Transformed(item.world), item.subMesh);
        }
        for (const StaticBatch* batch : pass.batches) {
            if (!batch) continue;
            // Batch meshes are already in world space: their bounds are used as they are, and the
            // null matrix stands for identity.
            for (const StaticBatch::Part& part : batch->Parts())
                if (part.material && !part.mesh.Indices().empty())
                    add(&part.mesh, part.material, nullptr, part.mesh.GetBounds(), -1);
        }
        // Opaque grouped by material then mesh (fewest state changes), near first within a
        // group so the depth test rejects hidden pixels early. Transparent far to near.
        std::sort(gl.opaque.begin(), gl.opaque.end(), [](const Gl::Draw& a, const Gl::Draw& b) {
            // The order of the addresses has no meaning; comparing them just brings equal
            // materials, and then equal meshes, together.
            if (a.material != b.material) return a.material < b.material;
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            return a.distance < b.distance;
        });
        // Stable, so draws at the same distance, such as the submeshes of one item, keep the order
        // in which they were added.
        std::stable_sort(
            gl.transparent.begin(), gl.transparent.end(),
            [](const Gl::Draw& a, const Gl::Draw& b) { return a.distance > b.distance; });

        const Material* boundMaterial = nullptr;
        const Mesh* boundMesh = nullptr;
        // Null is a real value here, meaning identity, so an address no matrix can have marks
        // "nothing set yet" and makes the first draw upload its matrices.
        const glm::mat4* boundWorld = reinterpret_cast<const glm::mat4*>(1);
        bool cullOn = true;
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        // Mirroring reverses the winding of triangles on screen, so front faces then run
        // clockwise.
        glFrontFace(pass.camera.mirrorX ? GL_CW : GL_CCW);
        auto submit = [&](const Gl::Draw& d) {
            // Submit changes only what differs from the previous draw, which is what the sorting
            // by material and mesh pays for.
            if (d.material != boundMaterial) {
                const Material& m = *d.material;
                glUniform4fv(gl.u.colour, 1, glm::value_ptr(m.colour));
                glUniform3fv(gl.u.emission, 1, glm::value_ptr(m.emission));
                glUniform1f(gl.u.rim, m.rim);
                glUniform1i(gl.u.unlit, m.unlit ? 1 : 0);
                glUniform1i(gl.u.hasTexture, m.texture ? 1 : 0);
                if (m.texture) BindTexture(*m.texture, _context, _stats);
                // True exactly when the state has to flip: a double-sided material while culling
                // is on, or a single-sided one while it is off.
                if (m.doubleSided == cullOn) {
                    cullOn = !m.doubleSided;
                    if (cullOn)
                        glEnable(GL_CULL_FACE);
                    else
                        glDisable(GL_CULL_FACE);
                }
                boundMaterial = d.material;
            }
            if (d.mesh != boundMesh) {
                BindMesh(*d.mesh, _context, _stats);
                boundMesh = d.mesh;
            }
            // Compared by address: batch parts all carry null, so a run of them uploads the
            // identity once.
            if (d.world != boundWorld) {
                static const glm::mat4 kIdentity(1.0f);
                const glm::mat4& w = d.world ? *d.world : kIdentity;
                const glm::mat3 n = glm::transpose(glm::inverse(glm::mat3(w)));
                glUniformMatrix4fv(gl.u.model, 1, GL_FALSE, glm::value_ptr(w));
                glUniformMatrix3fv(gl.u.normalMatrix, 1, GL_FALSE, glm::value_ptr(n));
                boundWorld = d.world;
            }
            // With an index buffer bound, the last argument is a byte offset: first index 300
            // gives 300 * 4 = 1200.
            glDrawElements(GL_TRIANGLES, d.indexCount, GL_UNSIGNED_INT,
                           reinterpret_cast<void*>(size_t(d.firstIndex) * sizeof(uint32_t)));
            ++_stats.drawCalls;
            _stats.triangles += d.indexCount / 3;
        };

        // The gradient sky switched the depth test off, and blending may still be on from other GL
        // code, so both are set before the opaque draws.
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LESS);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
        for (const Gl::Draw& d : gl.opaque) submit(d);
        // Figures come before the transparent draws, so that glass and the like blend over them.
        if (!pass.parted.empty()) {
            drawParted(pass, frustum, viewProj, camera.position);
            // The figures bound their own meshes, textures and faces.
            boundMaterial = nullptr;
            // Forgotten so that the next submit binds its mesh again instead of drawing from the
            // last figure's vertex array.
            boundMesh = nullptr;
            boundWorld = reinterpret_cast<const glm::mat4*>(1);
            cullOn = true;
        }
        if (!gl.transparent.empty()) {
            glEnable(GL_BLEND);
            // Alpha is blended by its own factors so that an opaque target stays opaque: 0.5 drawn
            // over 1 gives 0.5 + 1 * 0.5 = 1, where the colour factors would give 0.25 + 0.5 =
            // 0.75.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            // Transparent surfaces are still tested against depth but do not write it, so one
            // cannot cut out another drawn after it. Writing is switched back on below.
            glDepthMask(GL_FALSE);
            for (const Gl::Draw& d : gl.transparent) submit(d);
            glDepthMask(GL_TRUE);
            glDisable(GL_BLEND);
        }
        // The last draw may have been double-sided; this puts culling back on.
        glEnable(GL_CULL_FACE);
    };

    // Overlays follow in the order of the list, each on top of what is already there. Afterwards
    // the vertex array, program and scissor are released, while the depth test and culling stay
    // on.
    drawPass(frame.world, true);
    for (const RenderPass& overlay : frame.overlays) drawPass(overlay, false);
    glBindVertexArray(0);
    glUseProgram(0);
    glDisable(GL_SCISSOR_TEST);
}

// ---------------------------------------------------------------------------------------------
// Off-screen targets and read-back

std::unique_ptr<RenderTarget> RenderTarget::Create(int width, int height) {
    if (width <= 0 || height <= 0 || epoxy_gl_version() < 33) {
        Log::Error("render target: cannot make {}x{} (needs a current OpenGL 3.3 context)", width,
                   height);
        return nullptr;
    }
    // The target owns its GL objects from the start, so the early return for an incomplete
    // framebuffer also deletes them.
    std::unique_ptr<RenderTarget> t(new RenderTarget());
    t->_width = width;
    t->_height = height;
    glGenFramebuffers(1, &t->_fbo);
    glGenRenderbuffers(1, &t->_colour);
    glGenRenderbuffers(1, &t->_depth);
    glBindRenderbuffer(GL_RENDERBUFFER, t->_colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindRenderbuffer(GL_RENDERBUFFER, t->_depth);
    // Render relies on the depth test, so a target needs a depth buffer as well as a colour one.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, t->_fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, t->_colour);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t->_depth);
    const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // Leaves the default framebuffer bound, not the one that was bound before the call.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        Log::Error("render target: {}x{} framebuffer incomplete (status 0x{:x})", width, height,
                   status);
        return nullptr;
    }
    return t;
}

RenderTarget::~RenderTarget() {
    // Needs the context that made the target to be current.
    glDeleteFramebuffers(1, &_fbo);
    glDeleteRenderbuffers(1, &_colour);
    glDeleteRenderbuffers(1, &_depth);
}

void RenderTarget::Bind() const {
    // Changes the framebuffer alone; Render sets the viewport from the size it is given.
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
}
void RenderTarget::BindDefault() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

std::vector<uint8_t> ReadPixels(int width, int height) {
    // Reads from the lower left corner of the framebuffer bound for reading, four bytes a pixel.
    // An empty size gives an empty vector without touching GL.
    if (width <= 0 || height <= 0) return {};
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> bottomUp(row * size_t(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
    // GL's first row is the bottom one.
    std::vector<uint8_t> out(bottomUp.size());
    // Turns the picture the right way up: with three rows, output row 0 is taken from row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(&out[size_t(y) * row], &bottomUp[size_t(height - 1 - y) * row], row);
    return out;
}

bool WritePng(const std::string& path, int width, int height, std::span<const uint8_t> rgba) {
    // The product is taken in size_t so that large sizes do not overflow int. A 1920x1080 image
    // must come with exactly 8,294,400 bytes.
    if (width <= 0 || height <= 0 || rgba.size() != size_t(width) * size_t(height) * 4) {
        Log::Error("png '{}': {} bytes given for a {}x{} RGBA image", path, rgba.size(), width,
                   height);
        return false;
    }
    // The last argument is the distance between rows in bytes; rows are expected from the top
    // down, as ReadPixels returns them.
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        Log::Error("png '{}': cannot write the file", path);
        return false;
    }
    return true;
}

bool SaveScreenshot(const std::string& path, int width, int height) {
    // A size of zero or less gives no pixels here, and WritePng then logs the error and returns
    // false.
    const std::vector<uint8_t> pixels = ReadPixels(width, height);
    return WritePng(path, width, height, pixels);
}

}  // namespace engine
