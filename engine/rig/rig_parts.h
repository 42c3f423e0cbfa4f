#pragma once
// Shared helpers of the character rigs (not part of the public interface): mesh parts hung
// on bones, flat-coloured materials and the shared low-poly meshes.

#include "engine/core/engine.h"
#include "engine/render/material.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Mesh;
class MeshRenderer;
class Texture;

namespace rig {

// One flat-coloured, rim-lit material.
std::shared_ptr<Material> ColourMaterial(std::string name, const glm::vec4& colour, float rim);

// A child object of `bone` named `name` drawing `mesh` with `material` at a local pose.
// The renderer is appended to `renderers` when that is given.
MeshRenderer& AddPart(Engine& engine, Transform& bone, std::string name,
                      std::shared_ptr<const Mesh> mesh, std::shared_ptr<Material> material,
                      const glm::vec3& position, const glm::quat& rotation = glm::quat(1, 0, 0, 0),
                      std::vector<MeshRenderer*>* renderers = nullptr);

// Rotation turning the local +Y of a builder mesh (capsules, cylinders, cones) onto +Z.
glm::quat YToZ();

// Shared meshes, built on first use. Sizes in metres.
std::shared_ptr<const Mesh> CapsuleMesh(float radius, float height);
std::shared_ptr<const Mesh> BoxMesh(const glm::vec3& size);
std::shared_ptr<const Mesh> SphereMesh(float radius);
std::shared_ptr<const Mesh> CylinderMesh(float radius, float height);
std::shared_ptr<const Mesh> ConeMesh(float radius, float height);
// A quad of `width` x `height` facing +Z, UVs 0..1 with u = 0 on the +X side (the left of a
// viewer looking at a character's face) and v = 0 at the bottom.
std::shared_ptr<const Mesh> FaceQuadMesh(float width, float height);
// A flat four-bladed throwing star in the XZ plane, `radius` to the blade tips.
std::shared_ptr<const Mesh> ShurikenMesh(float radius);

// A 16 x 16 face drawn as rows of letters from the top: '.' skin-neutral white (the face
// material's colour tints it), 'e' and 'x' dark (eyes, a dead eye's cross), 'w' eye white,
// 'm' mouth, 'b' brow. Nearest filter, clamped.
using FaceRows = std::array<const char*, 16>;
std::shared_ptr<Texture> FaceTextureFromRows(const FaceRows& rows);

// The face every character shows until the game sets its own: two eyes and a mouth.
std::shared_ptr<Texture> DefaultFaceTexture();

// Sets the layer of the object and of everything below it.
void SetLayerRecursively(SceneObject& object, int layer);

}  // namespace rig
}  // namespace engine
