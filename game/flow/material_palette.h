#pragma once
// The named materials scenery pieces and enemy looks are painted with
// (data/Core/MaterialPalette.json, class "MaterialPalette").

#include "core/settings/settings.h"

#include <glm/vec3.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace fletch {

class MaterialPalette : public SettingsAsset {
public:
    static constexpr const char* ClassName = "MaterialPalette";

    struct Entry {
        std::string Name;         // unique, not empty
        glm::vec3 Colour{1.0f};   // linear 0..1
        float Roughness = 0.8f;   // 0 (mirror) .. 1 (chalk)
        bool IsEmissive = false;  // lit by itself (lamps, screens, the alarm light)
    };
    std::vector<Entry> Materials;

    // The entry with the name, or nullptr.
    const Entry* Find(std::string_view name) const;
    void Load(const engine::JsonReader& reader);
};

}  // namespace fletch
