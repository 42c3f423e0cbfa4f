/*
 * Loads the palette from JSON and looks entries up by exact name, with names checked for blanks
 * and repeats on the way in.
 */
#include "game/flow/material_palette.h"

#include "engine/assets/json_reader.h"

namespace fletch {

const MaterialPalette::Entry* MaterialPalette::Find(std::string_view name) const {
    for (const Entry& e : Materials)
        if (e.Name == name) return &e;
    return nullptr;
}

void MaterialPalette::Load(const engine::JsonReader& r) {
    Materials.clear();
    const std::vector<engine::JsonReader> list = r.List("Materials");
    for (const engine::JsonReader& m : list) {
        Entry e;
        e.Name = m.String("Name");
        if (e.Name.empty()) m.Fail("Name", "must not be empty");
        // Checked before the entry is added, otherwise it would find itself.
        if (Find(e.Name)) m.Fail("Name", "\"" + e.Name + "\" is named twice in the palette");
        e.Colour = glm::vec3(m.Colour("Colour"));
        // A missing key keeps the default declared in Entry.
        e.Roughness = m.Float("Roughness", e.Roughness);
        if (e.Roughness < 0.0f || e.Roughness > 1.0f) m.Fail("Roughness", "must be within 0..1");
        e.IsEmissive = m.Bool("IsEmissive", e.IsEmissive);
        Materials.push_back(std::move(e));
    }
}

}  // namespace fletch
