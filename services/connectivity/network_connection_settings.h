#pragma once
// Where and how the connectivity monitor probes: data/Core/NetworkConnectionSettings.json.

#include "core/settings/settings.h"

#include <string>

namespace fletch {

class NetworkConnectionSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "NetworkConnectionSettings";
    // A public page that always answers; http or https.
    std::string ProbeUrl = "https://www.debian.org/";
    // Game seconds a probe may run; one still running then counts as no connection, > 0.
    float ProbeTimeout = 5.0f;
    // Seconds between the end of one probe and the start of the next, > 0.
    float ProbeInterval = 1.0f;
    void Load(const engine::JsonReader& reader);
};

}  // namespace fletch
