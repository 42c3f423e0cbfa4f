#pragma once
// Procedural low-poly meshes: the game's props, characters and markers are built from these.
// All are white (tint with Mesh::SetColour or the material), centred on the origin unless
// said otherwise, with counter-clockwise front faces and outward normals. "Forward" is local
// -Z, the same as Camera. Sizes are in metres, angles in degrees.

#include "engine/render/mesh.h"

namespace engine {

// Flat: every face has its own vertices and face normal (the low-poly look).
// Smooth: curved surfaces get per-vertex normals; hard edges (caps, base rims) stay hard.
enum class Shading { Flat, Smooth };

// A box of `size` (each > 0). 12 triangles.
Mesh BuildBox(const glm::vec3& size = glm::vec3(1.0f));
// A UV sphere: `segments` around (>= 3), `rings` from pole to pole (>= 2).
// segments * (2 * rings - 2) triangles.
Mesh BuildSphere(float radius = 0.5f, int segments = 8, int rings = 6,
                 Shading shading = Shading::Flat);
// A capsule along Y, `height` the full length tip to tip (>= 2 * radius); `capRings` rings
// per hemisphere (>= 1). 4 * segments * capRings triangles (2 * segments fewer when
// height == 2 * radius: no straight part).
Mesh BuildCapsule(float radius = 0.5f, float height = 2.0f, int segments = 8, int capRings = 2,
                  Shading shading = Shading::Flat);
// A cylinder along Y with both caps. 4 * segments triangles.
Mesh BuildCylinder(float radius = 0.5f, float height = 1.0f, int segments = 8,
                   Shading shading = Shading::Flat);
// A cone along Y, base at -height/2, tip at +height/2. 2 * segments triangles.
Mesh BuildCone(float radius = 0.5f, float height = 1.0f, int segments = 8,
               Shading shading = Shading::Flat);
// A wedge filling the box of `size`: the floor is y = -size.y/2, the slope rises from the
// +Z edge (height 0) to the -Z edge (full height): walking forward goes up. 8 triangles.
Mesh BuildRamp(const glm::vec3& size = glm::vec3(1.0f));
// A flat circular sector in the XZ plane facing +Y, apex at the origin, opening `angle`
// degrees (0 < angle <= 360) around forward (-Z), `segments` triangles (>= 1). The enemies'
// cones of view are drawn with it (use a double-sided material to see it from below).
Mesh BuildFan(float radius = 1.0f, float angle = 90.0f, int segments = 12);
// A flat rectangle in the XZ plane facing +Y, `size.x` by `size.y` metres, split into
// `subdivisions` x `subdivisions` cells (>= 1). UVs run 0..1 over the whole plane.
Mesh BuildPlane(const glm::vec2& size = glm::vec2(10.0f), int subdivisions = 1);

}  // namespace engine
