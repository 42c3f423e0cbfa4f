#pragma once
// The services launcher: one process-wide object of the first scene. When created it makes
// itself the single instance, creates the callback hub and the integration facade, and runs
// the initialisation sequence across frames: the ad network, then (in consent regions) the
// consent page, then analytics, remote configuration and attribution, then the social and
// audience-network steps. The bootstrap does not wait for it.
//
// Analytics lines are held (never written) until the consent question is settled: written
// after an accept, or where no consent is needed; never after a decline, when the analytics
// step is skipped as well.

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "services/corvane/anonymous_records.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace fletch {

// What the ad network reports when it starts.
struct AdMediationConfiguration {
    std::string countryCode;
};

class CorvaneLauncher : public engine::Behaviour {
public:
    static CorvaneLauncher* Instance() { return instance.Get(); }
    // --consent accept|decline: the answer given ahead for this run (scripts, the
    // autoplayer), stored in place of asking.
    static void SetConsentAhead(ConsentValue answer) { _consentAhead = answer; }
    // How the game stands still while the consent page waits (the game's keyed pause);
    // unset: the time scale is set directly.
    static void SetPauseGame(std::function<void(bool)> pause) { _pauseGame = std::move(pause); }
    // The code is in a consent region when any region code contains it.
    static bool IsGdprCountry(const std::string& countryCode);

    const std::string& UUID() const { return _user.m_uuid; }
    bool IsFirstLaunch() const { return _isFirstLaunch; }
    bool InitSequenceComplete() const { return m_initSequenceComplete; }
    const AdMediationConfiguration& Configuration() const { return _configuration; }
    ConsentValue StoredConsent() const { return _user.Consent(); }

    // Only with m_startSdkManually: runs the sequence with the stored identifier, or with a
    // record made for the given one.
    void StartSDK();
    void StartSDK(const std::string& uuid);

    static inline Action<> m_OnCorvaneInitialized;
    static inline Action<ConsentValue> m_OnCorvaneInitializedWithConsentStatus;
    static inline Action<const std::string&, int> m_OnRemoteConfigRecived;

    // The steps in the order they ran ("callbacks", "ad mediation", "consent", ...), for
    // tests and the debug log.
    const std::vector<std::string>& Steps() const { return _steps; }
    // Tests: a fresh process (no ahead answer, no subscribers).
    static void ResetForTests();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine StartUp();
    engine::Routine InitSequence(std::string uuid);
    engine::Routine ConsentDialogue(ConsentValue* answer);
    engine::Routine InitAnalytics(std::string uuid);
    void Step(std::string name) { _steps.push_back(std::move(name)); }
    void CountEvents();

    static engine::Ref<CorvaneLauncher> instance;
    static inline std::optional<ConsentValue> _consentAhead;
    static inline std::function<void(bool)> _pauseGame;
    bool m_initSequenceComplete = false;
    bool _isFirstLaunch = false;
    bool _sequenceStarted = false;
    AnonymusUserData _user;
    AdMediationConfiguration _configuration;
    std::vector<std::string> _steps;
    std::vector<Subscription> _statistics;
};

class CorvaneManualStart {
public:
    static void StartSDK();
    static void StartSDK(const std::string& uuid);
};

// Registers the templates "CorvaneLauncher" and "ConsentPage".
void RegisterCorvaneTemplates(engine::Engine& engine);

}  // namespace fletch
