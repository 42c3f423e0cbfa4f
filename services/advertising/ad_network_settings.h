#pragma once
// The local ad network's behaviour, from data/Core/AdNetworkSettings.json: how long each
// format takes to load, how often a load is filled, how an advertisement plays.

#include "core/settings/settings.h"

#include <string>
#include <vector>

namespace fletch {

class AdNetworkSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "AdNetworkSettings";

    struct Format {
        std::string adUnitId;       // the identifier reported with every event
        float loadSeconds = 2.0f;   // real seconds a load takes, >= 0
        float fillChance = 0.9f;    // 0..1: a load that is not filled fails with "no fill"
        float retrySeconds = 5.0f;  // real seconds after a failed load before the next, > 0
    };
    Format interstitial{"local-interstitial", 2.0f, 0.9f, 5.0f};
    Format rewarded{"local-rewarded", 3.0f, 0.9f, 5.0f};
    Format banner{"local-banner", 1.0f, 1.0f, 10.0f};

    // 0..1: a shown advertisement that fails to display (the display-failed event).
    float displayFailChance = 0.0f;
    // 0..1: a rewarded advertisement that reports its reward only after it was hidden (some
    // networks do; such a reward is not granted).
    float lateRewardChance = 0.0f;
    // Real seconds an interstitial plays before its close button shows, > 0.
    float interstitialCloseAfter = 3.0f;
    // Real seconds a rewarded advertisement plays; its reward is earned at the end, when its
    // close button shows, > 0.
    float rewardedLength = 5.0f;
    // Canvas units (of 1920) of the banner strip at the bottom, > 0.
    float bannerHeight = 150.0f;
    // Mixed into the game's seed so the network's draws repeat with --seed.
    int seedSalt = 7;

    void Load(const engine::JsonReader& reader);
};

}  // namespace fletch
