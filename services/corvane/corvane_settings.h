#pragma once
// The services launcher's settings, data/Core/CorvaneSettings.json, and its sub-assets, each
// a settings file of its own named by the main asset: general settings, ad mediation,
// attribution, and the consent-screen preset.

#include "core/settings/settings.h"

#include <memory>
#include <string>
#include <vector>

namespace fletch {

enum class CorvaneLogLevel { Suppress = 0, Debug = 1, Verbose = 2 };

// Which consent screen to show: the name of its object template.
class GDPR_presetObject : public SettingsAsset {
public:
    static constexpr const char* ClassName = "GDPR_presetObject";
    std::string m_consentScreenTemplate = "ConsentPage";
    void Load(const engine::JsonReader& reader);
};

class CorvaneGeneralSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "CorvaneGeneralSettings";
    static inline std::string m_sdkVersion = "1.0.0";  // logged at start
    bool m_startSdkManually = false;
    bool m_enableGDPR_screen = true;
    bool m_overrideGDPR_region = false;  // ask for consent whatever the region
    bool m_pauseGameOnGDPR = true;
    std::string m_activeGDPR_Preset = "GDPR_Preset";  // a GDPR_presetObject asset's name
    bool m_enableSocialSdk = false;
    std::string m_AB_group;
    int m_AB_test = 0;
    std::string m_privacyPolicyLink;
    std::string m_termsOfServiceLink;
    bool m_enableIngameConsole = false;
    // Carried for the SDK's other parts.
    std::vector<float> m_fpsMeasureIntervals;
    bool m_debugFpsMeasurment = false;
    CorvaneLogLevel m_corvaneEventsLogLevel = CorvaneLogLevel::Debug;
    std::vector<std::string> m_defaultArRewardTypes;

    void Load(const engine::JsonReader& reader);
};

class CorvaneAdMediationSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "CorvaneAdMediationSettings";
    std::vector<std::string> GDPR_REGION_CODES;
    std::string m_sdkKey;  // the local network needs none; carried
    bool m_enableInterstitial = true;
    bool m_enableRewarded = true;
    bool m_enableBanner = true;
    // The country the local ad network reports in its configuration record (a real network
    // finds it from the connection), ISO 3166 alpha-2.
    std::string m_localCountryCode = "DE";
    void Load(const engine::JsonReader& reader);
};

class CorvaneAttributionSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "CorvaneAttributionSettings";
    bool m_enableAttribution = false;
    std::string m_appToken;
    bool m_verboseLog = false;
    void Load(const engine::JsonReader& reader);
};

class CorvaneSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "CorvaneSettings";
    // Names of the sub-assets (settings files of data/Core).
    std::string m_generalSettings = "CorvaneGeneralSettings";
    std::string m_adMediationSettings = "CorvaneAdMediationSettings";
    std::string m_attributionSettings = "CorvaneAttributionSettings";
    void Load(const engine::JsonReader& reader);

    // The sub-assets by the names above; defaults when a name matches no file (an error line
    // names the missing one).
    struct Resolved {
        std::shared_ptr<const CorvaneGeneralSettings> general;
        std::shared_ptr<const CorvaneAdMediationSettings> adMediation;
        std::shared_ptr<const CorvaneAttributionSettings> attribution;
        std::shared_ptr<const GDPR_presetObject> gdprPreset;
    };
    static Resolved Resolve();
};

// Makes every services settings class known to Settings::LoadAll() (start-up, validator).
void RegisterServicesSettings();

}  // namespace fletch
