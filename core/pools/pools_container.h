#pragma once
// PoolsContainer: a settings asset of data/Core describing a set of pools that the
// PoolsManager builds at start-up. The asset's name (its file name) is the container's
// key, e.g. "FX_SuperShoot" for the pools looked up by PoolEnums::FX_SuperShoot values.
//
//   {
//     "class": "PoolsContainer",
//     "PoolControllerType": "Particle",
//     "Datas": [
//       {"PoolName": "DefaultSuperShootEffect", "InitCount": 1, "Template": "FxSuperShot"}
//     ]
//   }
//
// Templates are named by their engine template name; whether such a template exists is
// checked when the PoolsManager builds the pools (the templates are registered in code).

#include "core/pools/pool_enums.h"
#include "core/settings/settings.h"

#include <string>
#include <vector>

namespace fletch {

struct PoolsContainerData {
    static constexpr int kMaxInitCount = 1000;  // instances

    // The pool's key in its container (for enum lookups, the name of a value).
    std::string PoolName;
    // Instances made when the pool first starts, 0..kMaxInitCount.
    int InitCount = 0;
    // The engine template every instance is cloned from.
    std::string Template;
};

class PoolsContainer : public SettingsAsset {
public:
    static constexpr const char* ClassName = "PoolsContainer";

    // The kind of every pool of the container.
    PoolType PoolControllerType = PoolType::Default;
    // One entry per pool, in build order; pool names are unique within the container.
    std::vector<PoolsContainerData> Datas;

    void Load(const engine::JsonReader& reader);

    // Authoring labels: the asset's name (empty without one), and "Type: " + the kind.
    std::string GetFoldoutGroupName() const { return Name(); }
    std::string GetTitleType() const;
};

}  // namespace fletch
