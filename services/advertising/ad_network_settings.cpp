/*
 * Overlays the values found in JSON on those already in the settings object, so the current values
 * act as defaults, and reports values out of range through the reader.
 */
#include "services/advertising/ad_network_settings.h"

#include "engine/assets/json_reader.h"

namespace fletch {
namespace {

float Chance(const engine::JsonReader& r, std::string_view key, float fallback) {
    const float v = r.Float(key, fallback);
    // Written as a negated range so that NaN, for which both comparisons are false, is rejected as
    // well.
    if (!(v >= 0.0f && v <= 1.0f)) r.Fail(key, "must be a chance from 0 to 1");
    return v;
}

float Positive(const engine::JsonReader& r, std::string_view key, float fallback, bool zeroOk) {
    const float v = r.Float(key, fallback);
    if (!(zeroOk ? v >= 0.0f : v > 0.0f))
        r.Fail(key, zeroOk ? "must be 0 or more seconds" : "must be above 0");
    return v;
}

void LoadFormat(const engine::JsonReader& r, std::string_view key, AdNetworkSettings::Format& f) {
    const auto o = r.OptionalObject(key);
    // Without the section, all four fields of the format keep their current values.
    if (!o) return;
    f.adUnitId = o->String("adUnitId", f.adUnitId);
    // Also checks the fallback, since an id is needed wherever it came from.
    if (f.adUnitId.empty()) o->Fail("adUnitId", "must not be empty");
    // Zero is allowed here: LocalAdNetwork::StartLoad then finishes the load within the same call.
    f.loadSeconds = Positive(*o, "loadSeconds", f.loadSeconds, true);
    f.fillChance = Chance(*o, "fillChance", f.fillChance);
    f.retrySeconds = Positive(*o, "retrySeconds", f.retrySeconds, false);
}

}  // namespace

void AdNetworkSettings::Load(const engine::JsonReader& r) {
    LoadFormat(r, "interstitial", interstitial);
    LoadFormat(r, "rewarded", rewarded);
    LoadFormat(r, "banner", banner);
    displayFailChance = Chance(r, "displayFailChance", displayFailChance);
    lateRewardChance = Chance(r, "lateRewardChance", lateRewardChance);
    interstitialCloseAfter = Positive(r, "interstitialCloseAfter", interstitialCloseAfter, false);
    rewardedLength = Positive(r, "rewardedLength", rewardedLength, false);
    bannerHeight = Positive(r, "bannerHeight", bannerHeight, false);
    seedSalt = r.Int("seedSalt", seedSalt);
}

}  // namespace fletch
