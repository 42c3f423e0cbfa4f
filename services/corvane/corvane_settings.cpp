/*
 * Reads the services settings from JSON and joins the separate assets into one bundle. The main
 * asset holds only names; Resolve looks each one up among the loaded settings objects through
 * Named and falls back to defaults, so its pointers are never null. RegisterServicesSettings has
 * to run before the settings are loaded, and Resolve gives the file values only after that.
 */
#include "services/corvane/corvane_settings.h"

#include "engine/assets/json_reader.h"
#include "engine/core/log.h"
#include "services/advertising/ad_network_settings.h"
#include "services/connectivity/network_connection_settings.h"

#include <array>

namespace fletch {
namespace {

// The numbers must match the values of CorvaneLogLevel, since the reader turns a name into the
// enum through this table.
constexpr std::array<engine::EnumName, 3> kLogLevels{
    {{"Suppress", 0}, {"Debug", 1}, {"Verbose", 2}}};

// Searches linearly and returns the first asset whose name matches, so of two with the same name
// the later is ignored. Callers dereference the result without a check and rely on the default
// object made at the end.
template <class T>
std::shared_ptr<const T> Named(const std::string& name) {
    for (auto& a : Settings::GetAllSettingsObjects<T>())
        if (a->Name() == name) return a;
    engine::Log::Error("CorvaneSettings: no {} asset named \"{}\" in data/Core; using defaults",
                       T::ClassName, name);
    return std::make_shared<const T>();
}

}  // namespace

void GDPR_presetObject::Load(const engine::JsonReader& r) {
    m_consentScreenTemplate = r.String("m_consentScreenTemplate", m_consentScreenTemplate);
}

// Each field passes its present value as the fallback, so a key left out of the file keeps the
// default from the class.
void CorvaneGeneralSettings::Load(const engine::JsonReader& r) {
    // m_sdkVersion is static: loading any general settings asset changes it for the whole process,
    // and the launcher reads it through the class.
    m_sdkVersion = r.String("m_sdkVersion", m_sdkVersion);
    m_startSdkManually = r.Bool("m_startSdkManually", m_startSdkManually);
    m_enableGDPR_screen = r.Bool("m_enableGDPR_screen", m_enableGDPR_screen);
    m_overrideGDPR_region = r.Bool("m_overrideGDPR_region", m_overrideGDPR_region);
    m_pauseGameOnGDPR = r.Bool("m_pauseGameOnGDPR", m_pauseGameOnGDPR);
    m_activeGDPR_Preset = r.String("m_activeGDPR_Preset", m_activeGDPR_Preset);
    m_enableSocialSdk = r.Bool("m_enableSocialSdk", m_enableSocialSdk);
    m_AB_group = r.String("m_AB_group", m_AB_group);
    m_AB_test = r.Int("m_AB_test", m_AB_test);
    m_privacyPolicyLink = r.String("m_privacyPolicyLink", m_privacyPolicyLink);
    m_termsOfServiceLink = r.String("m_termsOfServiceLink", m_termsOfServiceLink);
    m_enableIngameConsole = r.Bool("m_enableIngameConsole", m_enableIngameConsole);
    m_fpsMeasureIntervals = r.FloatList("m_fpsMeasureIntervals", m_fpsMeasureIntervals);
    m_debugFpsMeasurment = r.Bool("m_debugFpsMeasurment", m_debugFpsMeasurment);
    m_corvaneEventsLogLevel =
        r.Enum<CorvaneLogLevel>("m_corvaneEventsLogLevel", kLogLevels, m_corvaneEventsLogLevel);
    m_defaultArRewardTypes = r.StringList("m_defaultArRewardTypes", m_defaultArRewardTypes);
}

// GDPR_REGION_CODES starts empty, and then no country counts as a consent region; the question is
// asked only if m_overrideGDPR_region is set.
void CorvaneAdMediationSettings::Load(const engine::JsonReader& r) {
    GDPR_REGION_CODES = r.StringList("GDPR_REGION_CODES", GDPR_REGION_CODES);
    m_sdkKey = r.String("m_sdkKey", m_sdkKey);
    m_enableInterstitial = r.Bool("m_enableInterstitial", m_enableInterstitial);
    m_enableRewarded = r.Bool("m_enableRewarded", m_enableRewarded);
    m_enableBanner = r.Bool("m_enableBanner", m_enableBanner);
    m_localCountryCode = r.String("m_localCountryCode", m_localCountryCode);
}

void CorvaneAttributionSettings::Load(const engine::JsonReader& r) {
    m_enableAttribution = r.Bool("m_enableAttribution", m_enableAttribution);
    m_appToken = r.String("m_appToken", m_appToken);
    m_verboseLog = r.Bool("m_verboseLog", m_verboseLog);
}

void CorvaneSettings::Load(const engine::JsonReader& r) {
    m_generalSettings = r.String("m_generalSettings", m_generalSettings);
    m_adMediationSettings = r.String("m_adMediationSettings", m_adMediationSettings);
    m_attributionSettings = r.String("m_attributionSettings", m_attributionSettings);
}

// Nothing is cached: each call searches again, and a missing asset logs its error each time. The
// shared pointers let a caller keep the bundle across frames, as the launcher's coroutines do.
CorvaneSettings::Resolved CorvaneSettings::Resolve() {
    static const CorvaneSettings defaults;
    const CorvaneSettings* s = Settings::GetSettingsObject<CorvaneSettings>();
    // Without a main asset the default names are used, so sub-assets saved under those names are
    // still found.
    if (!s) s = &defaults;
    Resolved out;
    out.general = Named<CorvaneGeneralSettings>(s->m_generalSettings);
    out.adMediation = Named<CorvaneAdMediationSettings>(s->m_adMediationSettings);
    out.attribution = Named<CorvaneAttributionSettings>(s->m_attributionSettings);
    // The preset's name is a field of the general settings, so those must be resolved first.
    out.gdprPreset = Named<GDPR_presetObject>(out.general->m_activeGDPR_Preset);
    return out;
}

// A new settings class has to be added here too, or the loader will not know it.
void RegisterServicesSettings() {
    Settings::Register<CorvaneSettings>();
    Settings::Register<CorvaneGeneralSettings>();
    Settings::Register<CorvaneAdMediationSettings>();
    Settings::Register<CorvaneAttributionSettings>();
    Settings::Register<GDPR_presetObject>();
    Settings::Register<AdNetworkSettings>();
    Settings::Register<NetworkConnectionSettings>();
}

}  // namespace fletch
