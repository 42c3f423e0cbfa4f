/*
 * Supplies the building blocks from which rigs are put together: cached meshes, plain materials,
 * face textures and the helper that hangs a part on a bone. The mesh functions turn their shape
 * and sizes into a text key and hand Cached a builder, which runs only when that key is new.
 * Callers therefore share one read-only mesh per key, while ColourMaterial makes a new material
 * for every call. AddPart joins the two under a bone, and from then on the part follows the bone
 * through the transform hierarchy.
 */
#include "engine/rig/rig_parts.h"

#include "engine/render/mesh.h"
#include "engine/render/mesh_builders.h"
#include "engine/render/texture.h"
#include "engine/scene/mesh_renderer.h"

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>

#include <array>
#include <cmath>
#include <functional>
#include <map>

namespace engine::rig {

namespace {

// Meshes are shared by every character: one build per shape and size for the process.
std::shared_ptr<const Mesh> Cached(const std::string& key, const std::function<Mesh()>& build) {
    // Lives until the process ends and keeps a reference to each mesh, so a mesh stays cached even
    // when no character uses it. The key must hold the shape's name and every size the builder
    // uses, or two different meshes would share one entry.
    static std::map<std::string, std::shared_ptr<const Mesh>> cache;
    auto found = cache.find(key);
    if (found != cache.end()) return found->second;
    // The mesh is built before it is stored, so a builder that throws leaves no entry behind and
    // the next call tries again.
    auto mesh = std::make_shared<const Mesh>(build());
    cache.emplace(key, mesh);
    return mesh;
}

}  // namespace

std::shared_ptr<Material> ColourMaterial(std::string name, const glm::vec4& colour, float rim) {
    auto m = std::make_shared<Material>();
    m->name = std::move(name);
    m->colour = colour;
    m->rim = rim;
    return m;
}

// Creates the part as a child of the bone, so position and rotation are relative to the bone and
// not to the world. The list takes plain pointers and gives the caller no ownership of the
// renderers.
MeshRenderer& AddPart(Engine& engine, Transform& bone, std::string name,
                      std::shared_ptr<const Mesh> mesh, std::shared_ptr<Material> material,
                      const glm::vec3& position, const glm::quat& rotation,
                      std::vector<MeshRenderer*>* renderers) {
    SceneObject* o = engine.CreateObject(std::move(name), &bone);
    o->GetTransform().SetLocalPositionAndRotation(position, rotation);
    auto* r = o->AddComponent<MeshRenderer>();
    r->mesh = std::move(mesh);
    r->SetMaterial(std::move(material));
    if (renderers) renderers->push_back(r);
    return *r;
}

// A quarter turn about +X takes (0, 1, 0) to (0, 0, 1), and so takes +Z to -Y.
glm::quat YToZ() {
    return glm::angleAxis(glm::radians(90.0f), glm::vec3(1, 0, 0));
}

std::shared_ptr<const Mesh> CapsuleMesh(float radius, float height) {
    // The format writes the shortest text that reads back as the same float, so sizes that differ
    // at all get keys of their own.
    return Cached(fmt::format("capsule {} {}", radius, height),
                  [=] { return BuildCapsule(radius, height, 8, 2, Shading::Flat); });
}

std::shared_ptr<const Mesh> BoxMesh(const glm::vec3& size) {
    return Cached(fmt::format("box {} {} {}", size.x, size.y, size.z),
                  [=] { return BuildBox(size); });
}

std::shared_ptr<const Mesh> SphereMesh(float radius) {
    return Cached(fmt::format("sphere {}", radius),
                  [=] { return BuildSphere(radius, 10, 7, Shading::Flat); });
}

std::shared_ptr<const Mesh> CylinderMesh(float radius, float height) {
    return Cached(fmt::format("cylinder {} {}", radius, height),
                  [=] { return BuildCylinder(radius, height, 8, Shading::Flat); });
}

std::shared_ptr<const Mesh> ConeMesh(float radius, float height) {
    return Cached(fmt::format("cone {} {}", radius, height),
                  [=] { return BuildCone(radius, height, 8, Shading::Flat); });
}

std::shared_ptr<const Mesh> FaceQuadMesh(float width, float height) {
    return Cached(fmt::format("face {} {}", width, height), [=] {
        // Half sizes, because the quad is centred on its origin: a width of 0.2 gives corners at x
        // = -0.1 and 0.1.
        const float w = width * 0.5f, h = height * 0.5f;
        const glm::vec3 n(0, 0, 1);
        std::vector<Vertex> v(4);
        v[0] = {{w, -h, 0}, n, glm::vec4(1.0f), {0, 0}};
        v[1] = {{-w, -h, 0}, n, glm::vec4(1.0f), {1, 0}};
        v[2] = {{-w, h, 0}, n, glm::vec4(1.0f), {1, 1}};
        v[3] = {{w, h, 0}, n, glm::vec4(1.0f), {0, 1}};
        Mesh m;
        // Both triangles run counter-clockwise when seen from +Z, in agreement with the normal.
        // Swapping two indices would turn a triangle to face the other way.
        m.Set(std::move(v), {0, 2, 1, 0, 3, 2});
        return m;
    });
}

std::shared_ptr<const Mesh> ShurikenMesh(float radius) {
    return Cached(fmt::format("shuriken {}", radius), [=] {
        Mesh m = BuildCylinder(radius * 0.35f, radius * 0.12f, 8, Shading::Flat);
        const Mesh blade = BuildCone(radius * 0.3f, radius * 0.75f, 4, Shading::Flat);
        for (int i = 0; i < 4; ++i) {
            // Each blade lies flat, pointing outwards from the hub.
            glm::mat4 t(1.0f);
            // The calls read from last to first for a vertex: it is flattened along the cone's Z,
            // tipped from +Y to +Z, moved out from the hub and finally turned to its quarter. The
            // flattening has to act before the tipping, because the cone's Z then becomes the
            // star's thin Y direction. With a radius of 0.1 the blades are moved out by 0.06.
            t = glm::rotate(t, glm::radians(90.0f * i), glm::vec3(0, 1, 0));
            t = glm::translate(t, glm::vec3(0, 0, radius * 0.6f));
            t = glm::rotate(t, glm::radians(90.0f), glm::vec3(1, 0, 0));
            t = glm::scale(t, glm::vec3(1.0f, 1.0f, 0.2f));
            m.Append(blade, t, 0);
        }
        return m;
    });
}

// Turns the letters into RGBA bytes, four per pixel, with the first row at the start of the
// buffer. Every row must hold at least 16 characters, since the loop reads that many without
// looking for the end of the string.
std::shared_ptr<Texture> FaceTextureFromRows(const FaceRows& rows) {
    constexpr int kSize = 16;
    std::vector<uint8_t> px(kSize * kSize * 4);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            std::array<uint8_t, 4> c{255, 255, 255, 255};
            switch (rows[static_cast<size_t>(y)][x]) {
                case 'e':
                case 'x':
                    c = {30, 24, 22, 255};
                    break;
                case 'm':
                    c = {120, 40, 40, 255};
                    break;
                case 'b':
                    c = {70, 45, 30, 255};
                    break;
                default:  // '.' and 'w' stay white
                    break;
            }
            // In the default face, column 3 of row 2 is a 'b', and its four bytes start at (2 * 16
            // + 3) * 4 = 140.
            std::copy(c.begin(), c.end(), px.begin() + (y * kSize + x) * 4);
        }
    }
    auto t = Texture::FromPixels(kSize, kSize, px);
    // The result can be null, and it is passed on to the caller as it is.
    if (t) {
        t->filter = Texture::Filter::Nearest;
        t->wrap = Texture::Wrap::Clamp;
    }
    return t;
}

// Made on the first call and kept for the whole process. The same texture is handed to everyone,
// so a change made through one pointer shows on every face that uses it.
std::shared_ptr<Texture> DefaultFaceTexture() {
    static const std::shared_ptr<Texture> face = FaceTextureFromRows(
        {"................", "................", "..bbb......bbb..", "................",
         "..wwe......eww..", "..wee......eew..", "................", "................",
         "................", "................", ".....mmmmmm.....", "......mmmm......",
         "................", "................", "................", "................"});
    return face;
}

// Walks the children that exist at the moment of the call; a part hung on later is not touched.
void SetLayerRecursively(SceneObject& object, int layer) {
    object.SetLayer(layer);
    for (Transform* child : object.GetTransform().Children())
        SetLayerRecursively(child->GetSceneObject(), layer);
}

}  // namespace engine::rig
