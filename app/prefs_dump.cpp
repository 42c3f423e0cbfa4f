/*
 * Builds the preference dump as JSON: it parses the store's own dump, then adds an entry for each
 * catalogue key the store lacks, so a stored value wins over its default.
 */
#include "app/prefs_dump.h"

#include "core/prefs/prefs_container.h"
#include "engine/prefs/prefs_store.h"

#include <nlohmann/json.hpp>

namespace fletch {

std::string DumpPrefsWithDefaults(const engine::PrefsStore& store) {
    nlohmann::json all = nlohmann::json::parse(store.DumpJson());
    for (const PrefsCatalogueEntry& e : PrefsCatalogue()) {
        const std::string key(e.key);
        if (all.contains(key)) continue;
        nlohmann::json v;
        switch (e.type) {
            case PrefsCatalogueEntry::Type::Int:
                // Int and Float defaults share the number field; the cast keeps an Int default an
                // integer in the JSON.
                v = {{"type", "int"}, {"value", static_cast<long long>(e.number)}};
                break;
            case PrefsCatalogueEntry::Type::Float:
                v = {{"type", "float"}, {"value", e.number}};
                break;
            case PrefsCatalogueEntry::Type::String:
                v = {{"type", "string"}, {"value", std::string(e.text)}};
                break;
        }
        v["stored"] = false;
        all[key] = v;
    }
    return all.dump(2);
}

}  // namespace fletch
