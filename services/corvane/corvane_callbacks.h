#pragma once
// The services layer's callback hub: every event of the advertising back end reaches the
// game through here, always on the main thread (the local ad network raises them from its
// per-frame update or from the player's presses, never from another thread).

#include "core/helpers/action.h"
#include "services/advertising/ad_types.h"

#include <string>

namespace fletch {

// What the back end tells about one advertisement.
struct AdInfo {
    std::string adUnitIdentifier;
    std::string networkName;  // "local" for ours
    std::string placement;    // the AdRewardType name of a rewarded one, else empty
    double revenue = 0.0;
};

struct AdError {
    int code = 0;  // kNoFill, kDisplayFailed, ...
    std::string message;
    static constexpr int kNoFill = 204;
    static constexpr int kDisplayFailed = -23;
    static constexpr int kNotReady = -24;
};

struct AdReward {
    std::string label;  // "reward"
    int amount = 1;
    AdRewardType type = AdRewardType::other;
};

class CorvaneCallbacks {
public:
    static CorvaneCallbacks& Instance();
    // A fresh hub with no subscribers (a new engine in tests).
    static void ResetForTests();

    Action<const std::string&, const AdInfo&> OnInterstitialLoaded;
    Action<const std::string&, const AdError&> OnInterstitialLoadFailed;
    Action<const std::string&, const AdInfo&> OnInterstitialDisplayed;
    Action<const std::string&, const AdInfo&, const AdError&> OnInterstitialDisplayFailed;
    Action<const std::string&, const AdInfo&> OnInterstitialHidden;

    Action<const std::string&, const AdInfo&> OnRewardedLoaded;
    Action<const std::string&, const AdError&> OnRewardedLoadFailed;
    Action<const std::string&, const AdInfo&> OnRewardedDisplayed;
    Action<const std::string&, const AdInfo&, const AdError&> OnRewardedDisplayFailed;
    Action<const std::string&, const AdInfo&> OnRewardedHidden;
    Action<const std::string&, const AdReward&, const AdInfo&> OnRewardedReceivedReward;

    Action<const std::string&, const AdInfo&> OnBannerLoaded;
    Action<const std::string&, const AdError&> OnBannerLoadFailed;
};

}  // namespace fletch
