/*
 * Converts scenes to names and back through one table, so a new scene needs one row there.
 */
#include "core/settings/scenes_name.h"

#include <utility>

namespace fletch {
namespace {
constexpr std::pair<std::string_view, ScenesName> kScenes[] = {
    {"Init", ScenesName::Init},
    {"Game", ScenesName::Game},
};
}  // namespace

std::string_view ScenesNameText(ScenesName scene) {
    for (const auto& [text, value] : kScenes) {
        if (value == scene) return text;
    }
    return {};
}

// On false `out` keeps its old value, so a caller can preset a default.
bool ParseScenesName(std::string_view text, ScenesName& out) {
    for (const auto& [name, value] : kScenes) {
        if (name == text) {
            out = value;
            return true;
        }
    }
    return false;
}

}  // namespace fletch
