#pragma once
// A low-poly piece of a level's scenery, as authored: a plain data component. The render
// and physics bridge gives each piece its mesh and, for static pieces, its collider.
//
// Shapes and what Size means for each (metres, in the piece's own axes, before its
// rotation; the object's position is the centre of the bottom face unless said otherwise):
//   Box       a block Size.x wide, Size.y high, Size.z deep.
//   Ramp      a wedge on a Size.x by Size.z floor, rising from 0 at the back (-Z) to Size.y
//             at the front (+Z): walkable slope.
//   Wall      a block like Box that is meant to stop sight and walking (thin in z).
//   Ladder    two rails Size.x apart and Size.y high with rungs every 0.3 m, Size.z deep;
//             climbed by the character when its station's travel is Ladder.
//   Fan       a round fan Size.x across (Size.z ignored) and Size.y high, blowing up; ridden
//             when its station's travel is Fan.
//   Zipline   a cable from the position (its top end) along +Z for Size.z metres, sagging
//             Size.y at the middle, Size.x thick.
//   Cylinder  an upright cylinder Size.x across (Size.z ignored) and Size.y high: pillars,
//             barrels, posts.

#include "core/helpers/enum_extensions.h"
#include "engine/core/object.h"

#include <glm/vec3.hpp>

#include <array>
#include <string>
#include <string_view>

namespace fletch {

enum class SceneryShape {
    Box = 0,
    Ramp = 1,
    Wall = 2,
    Ladder = 3,
    Fan = 4,
    Zipline = 5,
    Cylinder = 6
};

class SceneryPiece : public engine::Component {
public:
    SceneryShape Shape = SceneryShape::Box;
    glm::vec3 Size{1.0f};  // metres, see the shape list above; every component > 0
    std::string Material;  // a name of the material palette (data/Core/MaterialPalette.json)
    // Static pieces never move: they get a fixed collider and go into the navigation mesh.
    bool IsStatic = true;
};

template <>
struct EnumNames<SceneryShape> {
    static constexpr std::string_view TypeName = "SceneryShape";
    static constexpr std::array<EnumEntry<SceneryShape>, 7> Values{{
        {SceneryShape::Box, "Box"},
        {SceneryShape::Ramp, "Ramp"},
        {SceneryShape::Wall, "Wall"},
        {SceneryShape::Ladder, "Ladder"},
        {SceneryShape::Fan, "Fan"},
        {SceneryShape::Zipline, "Zipline"},
        {SceneryShape::Cylinder, "Cylinder"},
    }};
};

}  // namespace fletch
