/*
 * Brings the services up as coroutines spread over frames and steered by the settings. Awake
 * claims the single instance and starts StartUp, which hooks up the counters and then awaits
 * InitSequence, unless a manual start is configured and StartSDK has to launch it. InitSequence
 * starts the ad network, settles consent through ConsentDialogue, runs InitAnalytics only if
 * collection is allowed, and then raises the completion events. The steps share _user, which has
 * to be filled before the sequence starts, and _sequenceStarted, which makes later StartSDK calls
 * do nothing.
 */
#include "services/corvane/corvane_launcher.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "services/advertising/local_ad_network.h"
#include "services/analytics/analytics_sink.h"
#include "services/corvane/consent_screen.h"
#include "services/corvane/corvane_callbacks.h"
#include "services/corvane/corvane_integration.h"
#include "services/corvane/corvane_logger.h"
#include "services/corvane/corvane_settings.h"

#include <fmt/format.h>

#include <exception>

namespace fletch {

engine::Ref<CorvaneLauncher> CorvaneLauncher::instance;

namespace {

std::string_view ConsentName(ConsentValue v) {
    switch (v) {
        case ConsentValue::none:
            return "none";
        case ConsentValue::accepted:
            return "accepted";
        case ConsentValue::declined:
            return "declined";
    }
    return "?";
}

}  // namespace

// Looks for the code as a substring of each region entry, so one entry may hold several codes:
// "DE" matches an entry "DE" as well as "AT,DE". The empty check comes first because an empty
// string is found in every string and would put an unknown country in the region.
bool CorvaneLauncher::IsGdprCountry(const std::string& countryCode) {
    if (countryCode.empty()) return false;
    const CorvaneSettings::Resolved s = CorvaneSettings::Resolve();
    for (const std::string& region : s.adMediation->GDPR_REGION_CODES)
        if (region.find(countryCode) != std::string::npos) return true;
    return false;
}

// Assigning fresh actions drops their subscribers. _pauseGame and instance keep their values.
void CorvaneLauncher::ResetForTests() {
    _consentAhead.reset();
    m_OnCorvaneInitialized = {};
    m_OnCorvaneInitializedWithConsentStatus = {};
    m_OnRemoteConfigRecived = {};
}

void CorvaneLauncher::Awake() {
    engine::Engine& e = GetEngine();
    // A second launcher destroys its own object and starts nothing. The first one stays the
    // instance, because OnDestroy clears the reference only for the object it points to.
    if (instance && instance.Get() != this) {
        e.Destroy(&GetSceneObject());
        CorvaneLogger::LogMessage("===[Duplicate launcher detected! Launch Aborted!]===",
                                  CorvaneLogLevel::Suppress, H_LogType::Error);
        return;
    }
    instance = this;
    // The sequence and the consent page, a child of this object, must outlive the change from the
    // first scene to the next.
    e.DontDestroyOnLoad(&GetSceneObject());
    const CorvaneSettings::Resolved s = CorvaneSettings::Resolve();
    CorvaneLogger::SetLogLevel(s.general->m_corvaneEventsLogLevel);
    // Until the consent question is settled nothing may reach the analytics file.
    if (s.general->m_enableGDPR_screen) AnalyticsSink::Instance().SetConsentRequired(true);
    StartRoutine(StartUp());
}

// Dropping the subscriptions stops the counting and the ad reports, so a later launcher can
// subscribe again without counting twice.
void CorvaneLauncher::OnDestroy() {
    _statistics.clear();
    if (instance.Raw() == this) instance.Reset();
}

engine::Routine CorvaneLauncher::StartUp() {
    try {
        const CorvaneSettings::Resolved s = CorvaneSettings::Resolve();
        CorvaneCallbacks::Instance();
        Step("callbacks");
        Step("initialisers");
        // The console is optional twice over: the setting must be on and the template registered.
        // Otherwise the step is passed over without an error.
        if (s.general->m_enableIngameConsole) {
            if (GetEngine().FindTemplate("IngameConsole")) {
                GetEngine().Instantiate("IngameConsole", &GetTransform());
                Step("console");
            }
        }
        Step("event queue");
        // Subscribed before the manual-start exit, so advertisements are counted whichever way the
        // sequence is started.
        CountEvents();
        if (s.general->m_startSdkManually) co_return;
        std::optional<AnonymusUserData> user = CorvaneStorage::LoadUserData();
        if (!user) {
            CorvaneLogger::LogMessage("Uesr data is NULL! Init aborted!", CorvaneLogLevel::Suppress,
                                      H_LogType::Error);
            co_return;
        }
        _user = *user;
        // Set before the first suspension, so a StartSDK call that arrives while the sequence
        // waits cannot start another.
        _sequenceStarted = true;
        co_await InitSequence(_user.m_uuid);
        CorvaneLogger::LogMessage("Current custom user_id: " + _user.m_uuid,
                                  CorvaneLogLevel::Verbose);
        CorvaneLogger::LogMessage(
            fmt::format("Current consent status: {}", ConsentName(_user.Consent())),
            CorvaneLogLevel::Verbose);
        // ConsentDialogue may have changed the consent in _user while the sequence ran, so the
        // record is written after it.
        CorvaneStorage::SaveUserData(_user);
        CorvaneLogger::LogMessage("=========[INIT_SEQUENCE_FULLY_COMPLETE]=========");
    } catch (const std::exception& ex) {
        CorvaneLogger::LogMessage(std::string("start-up failed: ") + ex.what(),
                                  CorvaneLogLevel::Suppress, H_LogType::Error);
    }
}

// Does nothing unless manual start is configured and no sequence has begun. If no record can be
// loaded, _sequenceStarted stays false and a later call may try again.
void CorvaneLauncher::StartSDK() {
    if (!CorvaneSettings::Resolve().general->m_startSdkManually || _sequenceStarted) return;
    std::optional<AnonymusUserData> user = CorvaneStorage::LoadUserData();
    if (!user) return;
    _user = *user;
    _sequenceStarted = true;
    StartRoutine(InitSequence(_user.m_uuid));
}

// Replaces the stored identifier with the given one but carries over the stored consent, so a
// player who has answered is not asked again under the new identifier.
void CorvaneLauncher::StartSDK(const std::string& uuid) {
    if (!CorvaneSettings::Resolve().general->m_startSdkManually || _sequenceStarted) return;
    _user = AnonymusUserData{uuid, 0};
    if (std::optional<AnonymusUserData> stored = CorvaneStorage::LoadUserData())
        _user.m_consentSatus = stored->m_consentSatus;  // the answer belongs to the device
    CorvaneStorage::SaveUserData(_user);
    _sequenceStarted = true;
    StartRoutine(InitSequence(uuid));
}

// Forwards to the current launcher; without one the call has no effect.
void CorvaneManualStart::StartSDK() {
    if (CorvaneLauncher* l = CorvaneLauncher::Instance()) l->StartSDK();
}

void CorvaneManualStart::StartSDK(const std::string& uuid) {
    if (CorvaneLauncher* l = CorvaneLauncher::Instance()) l->StartSDK(uuid);
}

void CorvaneLauncher::CountEvents() {
    // The statistics record counts levels played and advertisements seen.
    CorvaneCallbacks& hub = CorvaneCallbacks::Instance();
    // The subscriptions are moved into _statistics because the reports last only as long as they
    // are held.
    for (Subscription& r : CorvaneIntegration::ConnectAdReports())
        _statistics.push_back(std::move(r));
    _statistics.push_back(
        hub.OnInterstitialDisplayed.Subscribe([](const std::string&, const AdInfo&) {
            // The record is loaded and saved again for each event, so the count survives a sudden
            // exit. The handler captures nothing and does not depend on the launcher object.
            AnonStatisticsData d = CorvaneStorage::LoadStatistics();
            ++d.m_interCount;
            CorvaneStorage::SaveStatistics(d);
        }));
    _statistics.push_back(hub.OnRewardedReceivedReward.Subscribe(
        [](const std::string&, const AdReward&, const AdInfo&) {
            AnonStatisticsData d = CorvaneStorage::LoadStatistics();
            ++d.m_rewardCount;
            CorvaneStorage::SaveStatistics(d);
        }));
}

// Takes the identifier by value: the coroutine outlives the call that starts it, so a reference
// could dangle after the first suspension.
engine::Routine CorvaneLauncher::InitSequence(std::string uuid) {
    try {
        const CorvaneSettings::Resolved s = CorvaneSettings::Resolve();
        CorvaneLogger::LogMessage(
            "==========[Corvane_sdk_ver: " + CorvaneGeneralSettings::m_sdkVersion + "]==========");
        // 1. The ad network, and the configuration it reports.
        Step("ad mediation");
        // An ad network that already exists is reused; one is created only when there is none.
        LocalAdNetwork* network = LocalAdNetwork::Instance();
        if (!network)
            network = GetEngine().CreateObject("LocalAdNetwork")->AddComponent<LocalAdNetwork>();
        network->Initialize();
        co_await engine::WaitForFrame{};
        // The country comes from the settings, "DE" unless the data says otherwise, and decides
        // below whether consent is asked.
        _configuration.countryCode = s.adMediation->m_localCountryCode;
        ConsentValue remembered = ConsentValue::none;
        AnalyticsSink& sink = AnalyticsSink::Instance();
        // 2. Consent, where it is asked.
        const bool region =
            s.general->m_overrideGDPR_region || IsGdprCountry(_configuration.countryCode);
        bool analytics = true;
        if (region && s.general->m_enableGDPR_screen) {
            Step("consent");
            ConsentValue answer = ConsentValue::none;
            // Read before the dialogue, which overwrites the consent in _user. A stored accept
            // therefore reports none to the listeners, while an accept that replaces none reports
            // accepted.
            const ConsentValue before = _user.Consent();
            co_await ConsentDialogue(&answer);
            if (answer == ConsentValue::accepted && before == ConsentValue::none)
                remembered = ConsentValue::accepted;  // only an answer given in this run
            // Anything but an accept, including none when the page could not be built, turns
            // collection off and skips InitAnalytics.
            analytics = answer == ConsentValue::accepted;
            sink.SetCollectionEnabled(analytics);
        } else {
            // Awake may have put the sink on hold because the screen is enabled, even though this
            // country needs no question. This call settles it.
            sink.SetCollectionEnabled(true);
        }
        // 3. Analytics, remote configuration, attribution, social, audience network.
        if (analytics) co_await InitAnalytics(uuid);
        // 4. Done.
        Step("initialized");
        // The event with the consent status comes first, and the flag is set after both, so
        // InitSequenceComplete() is still false while the listeners run.
        m_OnCorvaneInitializedWithConsentStatus.Invoke(remembered);
        m_OnCorvaneInitialized.Invoke();
        m_initSequenceComplete = true;
    } catch (const std::exception& ex) {
        CorvaneLogger::LogMessage(std::string("the initialisation sequence failed: ") + ex.what(),
                                  CorvaneLogLevel::Suppress, H_LogType::Error);
    }
}

// Settles the answer from the first source that has one: the answer given ahead, the stored one,
// then the page. The pointer must stay valid across the frames the page waits; InitSequence passes
// a local of its own suspended frame.
engine::Routine CorvaneLauncher::ConsentDialogue(ConsentValue* answer) {
    CorvaneLogger::LogMessage("======[GDPR_DIALOGUIE_CALLED]======");
    const CorvaneSettings::Resolved s = CorvaneSettings::Resolve();
    ConsentValue result = ConsentValue::none;
    // An ahead answer wins over a stored one and replaces it in the record below; an ahead value
    // of none is ignored.
    if (_consentAhead && *_consentAhead != ConsentValue::none) {
        result = *_consentAhead;
    } else if (_user.Consent() != ConsentValue::none) {
        *answer = _user.Consent();
        // The stored answer is already on record, so nothing is logged or saved.
        co_return;
    } else {
        _isFirstLaunch = true;
        const bool pause = s.general->m_pauseGameOnGDPR;
        auto hold = [](bool on) {
            if (_pauseGame)
                _pauseGame(on);
            else
                engine::Time::SetTimeScale(on ? 0.0f : 1.0f);
        };
        if (pause) hold(true);
        engine::SceneObject* page =
            GetEngine().Instantiate(s.gdprPreset->m_consentScreenTemplate, &GetTransform());
        ConsentScreen* screen = page ? page->GetComponent<ConsentScreen>() : nullptr;
        // Reached when the template is unknown or its object has no ConsentScreen. The hold must
        // be released here, or the game would stay frozen with no page to answer.
        if (!screen) {
            CorvaneLogger::LogMessage(
                "no consent page template \"" + s.gdprPreset->m_consentScreenTemplate + "\"",
                CorvaneLogLevel::Suppress, H_LogType::Error);
            if (page) GetEngine().Destroy(page);
            if (pause) hold(false);
            *answer = ConsentValue::none;
            co_return;
        }
        // The wait goes by frames and so continues while the time scale is 0.
        engine::Ref<ConsentScreen> ref = screen;
        while (ref && ref->m_currentConsent == ConsentValue::none) co_await engine::WaitForFrame{};
        result = ref ? ref->m_currentConsent : ConsentValue::none;
        if (pause) hold(false);
        if (page) GetEngine().Destroy(page);
    }
    if (result == ConsentValue::accepted)
        CorvaneLogger::LogMessage("======[CONSENT_RECIVED!_ACTIVATING_ANALITIC_SDK!]======");
    else if (result == ConsentValue::declined)
        CorvaneLogger::LogMessage("======[CONSENT_REJECTED!_SKIPPING_ANALITIC_SDK!]======");
    // Saved here as well as in StartUp, because the StartSDK paths write nothing after the
    // sequence. A result of none leaves the question open for the next start.
    _user.m_consentSatus = static_cast<int>(result);
    CorvaneStorage::SaveUserData(_user);
    *answer = result;
}

// Runs only when collection is allowed, so after a decline the remote configuration event is not
// raised. An exception here ends up in the handler of InitSequence.
engine::Routine CorvaneLauncher::InitAnalytics(std::string uuid) {
    const CorvaneSettings::Resolved s = CorvaneSettings::Resolve();
    Step("analytics");
    CorvaneLogger::LogMessage("======[ANALYTICS_INIT_START]======", CorvaneLogLevel::Debug);
    CorvaneLogger::LogMessage("analytics user id " + uuid + ", inactivity time-out 20 min",
                              CorvaneLogLevel::Verbose);
    CorvaneLogger::LogMessage("======[ANALYTICS_DEPENDENCIES_COMPLETE]======",
                              CorvaneLogLevel::Debug);
    Step("remote config");
    // The local remote configuration: the A/B values of the general settings.
    m_OnRemoteConfigRecived.Invoke(s.general->m_AB_group, s.general->m_AB_test);
    // With attribution enabled the sequence takes one frame more before it completes.
    if (s.attribution->m_enableAttribution) {
        Step("attribution");
        co_await engine::WaitForFrame{};
    }
    Step("social");
    CorvaneLogger::LogMessage("======[SOCIAL_SDK_INIT]======", CorvaneLogLevel::Debug);
    Step("audience network");
}

// "ConsentPage" is also the default of m_consentScreenTemplate; if one is renamed the other must
// follow, or ConsentDialogue finds no page.
void RegisterCorvaneTemplates(engine::Engine& engine) {
    engine.RegisterTemplate(
        {"CorvaneLauncher", [](engine::SceneObject& o) { o.AddComponent<CorvaneLauncher>(); }});
    engine.RegisterTemplate({"ConsentPage", [](engine::SceneObject& o) { BuildConsentScreen(o); }});
}

}  // namespace fletch
