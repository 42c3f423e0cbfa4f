/*
 * Runs the advertising manager against the local ad network and checks when advertisements may
 * show and when a reward is granted. The fixture writes the network's settings and installs a game
 * link that records pauses, tickets and popups; Start then makes the network and the manager in
 * one engine. A request goes in through TryShowInterstitial or TryShowRewarded, the network shows
 * the advertisement, and its events come back through the shared CorvaneCallbacks instance.
 * Settings, preferences, the time scale, the callbacks and the game link outlive a single test, so
 * SetUp and TearDown put them back, and settings are written before Start.
 */
#include "services/advertising/advertising_manager.h"

#include "core/cheat/cheat_manager.h"
#include "core/prefs/prefs_container.h"
#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/prefs/prefs.h"
#include "services/advertising/local_ad_network.h"
#include "services/corvane/corvane_callbacks.h"
#include "tests/engine/assets/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace fletch {
namespace {

namespace fs = std::filesystem;
constexpr float kDt = 1.0f / 60;

// The manager over our own ad network, with the game's side stood in for: a pause that
// stops time, a ticket count and a popup whose choices the test presses.
class AdvertisingTest : public ::testing::Test {
protected:
    // The callbacks are reset and the game link is set before Start makes any component, so the
    // manager finds both in place when it starts.
    void SetUp() override {
        engine::Prefs::OpenInMemory();
        CorvaneCallbacks::ResetForTests();
        LocalAdNetwork::SetCreatives(nullptr);
        WriteNetworkSettings(R"({"class": "AdNetworkSettings",
            "interstitial": {"loadSeconds": 0.5, "fillChance": 1.0},
            "rewarded": {"loadSeconds": 0.5, "fillChance": 1.0},
            "banner": {"loadSeconds": 0.5, "fillChance": 1.0},
            "interstitialCloseAfter": 2.0, "rewardedLength": 3.0})");
        AdvertisingGameLink link;
        link.setPause = [this](bool on, std::string_view key) {
            pauses.push_back(std::string(on ? "+" : "-") + std::string(key));
            // Pauses are held by key: time runs again only when the last key is released. With two
            // keys held, releasing one leaves the scale at 0. `pauses` keeps the order of the
            // calls, as "+key" and "-key".
            if (on)
                held.insert(std::string(key));
            else
                held.erase(std::string(key));
            engine::Time::SetTimeScale(held.empty() ? 1.0f : 0.0f);
        };
        link.getRewardTickets = [this] { return tickets; };
        link.setRewardTickets = [this](int n) { tickets = n; };
        // The popup makes no choice by itself. The two callbacks are kept until the test calls
        // `useTicket` or `showAd`, which stands for the player's press.
        link.openTicketsPopup = [this](std::function<void()> use, std::function<void()> show) {
            ++popupsOpened;
            useTicket = std::move(use);
            showAd = std::move(show);
            return true;
        };
        link.sendUseRewardTicket = [this] { ++ticketReports; };
        AdvertisingManager::SetGameLink(std::move(link));
    }
    void TearDown() override {
        // The link's lambdas capture this fixture, so they must be dropped before it is destroyed.
        AdvertisingManager::SetGameLink({});
        engine::Time::SetTimeScale(1.0f);
        Settings::Reset();
        engine::Prefs::Close();
    }
    // A test that needs other odds calls this again before Start, replacing the file that SetUp
    // wrote. The temporary stream closes at the end of its statement, so the file is complete
    // before the data folder is set.
    void WriteNetworkSettings(const std::string& json) {
        fs::create_directories(dir.Path() / "Core");
        std::ofstream(dir.Path() / "Core" / "AdNetworkSettings.json") << json;
        Settings::SetDataDir(dir.Path());
    }
    // The network and the manager, started and run until every unit has loaded.
    void Start(bool loaded = true) {
        network = e.CreateObject("LocalAdNetwork")->AddComponent<LocalAdNetwork>();
        ads = e.CreateObject("AdvertisingManager")->AddComponent<AdvertisingManager>();
        // One step lets both components start before the network begins to load. With `loaded`
        // false Initialize is not called, so a test can work with nothing loaded, or subscribe
        // first and call it later.
        e.Step(kDt);
        if (loaded) {
            network->Initialize();
            // Loading takes 0.5 s in the settings from SetUp, so 0.6 s leaves a margin.
            Run(0.6f);
            ASSERT_TRUE(network->IsRewardedReady());
            ASSERT_TRUE(network->IsInterstitialReady());
        }
    }
    // The division is cut to whole frames, and the extra frame makes up for it, so the run does
    // not fall short of the time asked for.
    void Run(float seconds) { e.Run(static_cast<int>(seconds / kDt) + 1, kDt); }
    // The player waits for the close button and presses it.
    void WatchToTheEnd() {
        // At most 600 frames, or 10 s, which is well past the 2 s and 3 s of the settings from
        // SetUp. The close button arrives even though game time is stopped by the advertisement's
        // pause.
        for (int i = 0; i < 600 && !network->IsCloseShown(); ++i) e.Step(kDt);
        ASSERT_TRUE(network->IsCloseShown());
        network->Close();
        e.Step(kDt);
    }

    // Members are destroyed in reverse order, so the engine goes before the folder it reads from.
    // `network` and `ads` point at components that belong to the engine's objects.
    engine::testing::TempDir dir;
    engine::Engine e;
    LocalAdNetwork* network = nullptr;
    AdvertisingManager* ads = nullptr;
    std::vector<std::string> pauses;
    std::set<std::string> held;
    int tickets = 0;
    int popupsOpened = 0;
    int ticketReports = 0;
    std::function<void()> useTicket, showAd;
};

TEST_F(AdvertisingTest, TwoInterstitialsTenSecondsApartShowOnlyTheFirst) {
    PrefsContainer::Level = 3;
    Start();
    ads->TryShowInterstitial();
    ASSERT_TRUE(network->IsShowing());
    WatchToTheEnd();
    EXPECT_EQ(network->ShownCount(AdFormat::Interstitial), 1);
    // Ten seconds are also enough for the next interstitial to load. The refusal below therefore
    // comes from the cool-down and not from a missing advertisement.
    Run(10.0f);
    ASSERT_TRUE(network->IsInterstitialReady());
    ads->TryShowInterstitial();
    EXPECT_FALSE(network->IsShowing());
    EXPECT_FALSE(ads->IsCanShowInterstitial());
    Run(ads->_timeBetweenInterstitial - 10.0f);  // the cool-down has run out
    ads->TryShowInterstitial();
    EXPECT_TRUE(network->IsShowing());
}

TEST_F(AdvertisingTest, NoInterstitialAtTheFirstLevel) {
    PrefsContainer::Level = 0;
    Start();
    ads->TryShowInterstitial();
    EXPECT_FALSE(network->IsShowing());
    // The level is read at each request, so raising it from 0 to 1 opens the way without a restart
    // of the manager.
    PrefsContainer::Level = 1;
    ads->TryShowInterstitial();
    EXPECT_TRUE(network->IsShowing());
}

TEST_F(AdvertisingTest, GameTimeStandsStillWhileAnAdvertisementIsOnScreen) {
    PrefsContainer::Level = 2;
    Start();
    ads->TryShowInterstitial();
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    const double before = e.GetTime().gameTime;
    // Taken while the advertisement is up. Exact equality is meant below: neither the clock nor
    // the timer may move by even one frame.
    const float coolDown = ads->TimerBetweenInterstitial();
    Run(1.0f);
    EXPECT_EQ(e.GetTime().gameTime, before);
    EXPECT_EQ(ads->TimerBetweenInterstitial(), coolDown);  // the cool-down does not run either
    WatchToTheEnd();
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_EQ(pauses, (std::vector<std::string>{"+AD_PAUSE", "-AD_PAUSE"}));
    // The cool-down starts from its full length when the advertisement closes. WatchToTheEnd steps
    // one frame after closing, hence the tolerance of one frame.
    EXPECT_NEAR(ads->TimerBetweenInterstitial(), ads->_timeBetweenInterstitial, kDt);
}

TEST_F(AdvertisingTest, ARewardWatchedToTheEndIsGrantedOnce) {
    Start();
    std::vector<ChangeCondition> granted;
    ads->TryShowRewarded(AdRewardType::multiply, [&](ChangeCondition c) { granted.push_back(c); });
    ASSERT_TRUE(network->IsShowing());
    EXPECT_EQ(engine::Time::TimeScale(), 0.0f);
    Run(1.0f);
    EXPECT_TRUE(granted.empty());  // not before the end
    WatchToTheEnd();
    // Comparing the whole list checks the reason and the count together: a second grant would make
    // it two entries long.
    EXPECT_EQ(granted, std::vector<ChangeCondition>{ChangeCondition::ad_watch});
    EXPECT_EQ(engine::Time::TimeScale(), 1.0f);
    EXPECT_FALSE(ads->HasPendingReward());
}

TEST_F(AdvertisingTest, ARewardReportedAfterTheHiddenEventIsNotGranted) {
    // A late reward chance of 1.0 makes the network send its reward event after the hidden event.
    WriteNetworkSettings(R"({"class": "AdNetworkSettings",
        "rewarded": {"loadSeconds": 0.5, "fillChance": 1.0}, "lateRewardChance": 1.0,
        "rewardedLength": 2.0})");
    Start(false);
    network->Initialize();
    Run(0.6f);
    int rewardEvents = 0;
    // This listener hears the network without going through the manager. It proves that the event
    // did arrive, so zero grants means that the manager turned it down.
    auto counting = CorvaneCallbacks::Instance().OnRewardedReceivedReward.Subscribe(
        [&](const std::string&, const AdReward&, const AdInfo&) { ++rewardEvents; });
    int granted = 0;
    ads->TryShowRewarded(AdRewardType::revive, [&](ChangeCondition) { ++granted; });
    WatchToTheEnd();
    // The late event needs some frames after the close to arrive.
    Run(0.1f);
    EXPECT_EQ(rewardEvents, 1);  // the network did report it, after hiding
    EXPECT_EQ(granted, 0);
}

TEST_F(AdvertisingTest, TicketsWithNoAdvertisementReadyOpenThePopup) {
    Start(false);  // nothing loaded
    tickets = 3;
    std::vector<ChangeCondition> granted;
    ads->TryShowRewarded(AdRewardType::super_shot,
                         [&](ChangeCondition c) { granted.push_back(c); });
    ASSERT_EQ(popupsOpened, 1);
    EXPECT_TRUE(granted.empty());
    useTicket();
    // The grant happens inside `useTicket`, with no step in between, and takes one ticket: 3
    // becomes 2.
    EXPECT_EQ(granted, std::vector<ChangeCondition>{ChangeCondition::reward_ticket});
    EXPECT_EQ(tickets, 2);
    EXPECT_EQ(ticketReports, 1);
    // The ticket stood in for the advertisement: a later reward event grants nothing more.
    CorvaneCallbacks::Instance().OnRewardedReceivedReward.Invoke("x", AdReward{}, AdInfo{});
    EXPECT_EQ(granted.size(), 1u);
}

TEST_F(AdvertisingTest, WatchingFromThePopupShowsTheAdvertisement) {
    Start();
    tickets = 1;
    int granted = 0;
    ads->TryShowRewarded(AdRewardType::multiply, [&](ChangeCondition c) {
        EXPECT_EQ(c, ChangeCondition::ad_watch);
        ++granted;
    });
    // Holding a ticket puts the popup first even though an advertisement is ready. With no tickets
    // the same request shows the advertisement at once.
    ASSERT_EQ(popupsOpened, 1);
    showAd();
    ASSERT_TRUE(network->IsShowing());
    WatchToTheEnd();
    EXPECT_EQ(granted, 1);
    EXPECT_EQ(tickets, 1);  // no ticket spent
}

TEST_F(AdvertisingTest, NoTicketsAndNoAdvertisementDoNothing) {
    Start(false);
    bool called = false;
    ads->TryShowRewarded(AdRewardType::multiply, [&](ChangeCondition) { called = true; });
    // Some frames pass so that a delayed grant or popup would be seen too.
    Run(0.2f);
    EXPECT_FALSE(called);
    EXPECT_EQ(popupsOpened, 0);
    EXPECT_FALSE(network->IsShowing());
}

TEST_F(AdvertisingTest, TheAdsToggleHidesTheBannerStopsInterstitialsAndGrantsAtOnce) {
    PrefsContainer::Level = 4;
    Start();
    EXPECT_TRUE(ads->IsBannerLoaded());
    EXPECT_TRUE(network->IsBannerShown());
    // Both full-screen units are loaded by now, so what is refused below is refused because of the
    // toggle.
    ads->ToggleCheatAds();
    EXPECT_FALSE(network->IsBannerShown());
    ads->TryShowInterstitial();
    EXPECT_FALSE(network->IsShowing());
    tickets = 2;  // not even the popup
    // No step follows the request, so the value is set only if the grant comes within the call
    // itself.
    std::optional<ChangeCondition> granted;
    ads->TryShowRewarded(AdRewardType::skin, [&](ChangeCondition c) { granted = c; });
    EXPECT_EQ(granted, ChangeCondition::cheat_menu);
    EXPECT_EQ(popupsOpened, 0);
    EXPECT_FALSE(network->IsShowing());
    ads->ToggleCheatAds();
    EXPECT_TRUE(network->IsBannerShown());
}

TEST_F(AdvertisingTest, ReadinessEventsFollowTheNetwork) {
    WriteNetworkSettings(R"({"class": "AdNetworkSettings",
        "rewarded": {"loadSeconds": 0.5, "fillChance": 0.0, "retrySeconds": 1.0}})");
    Start(false);
    std::vector<bool> states;
    // Subscribed before Initialize so that the first failure is caught as well.
    auto sub = ads->OnRewardedChangedState.Subscribe([&](bool b) { states.push_back(b); });
    network->Initialize();
    // The first load fails at about 0.5 s, the retry begins 1 s later and fails at about 2 s. Each
    // failure reports false, even though the offer was not ready before it either.
    Run(3.0f);  // a failed load, a retry, another failure
    ASSERT_GE(states.size(), 2u);
    for (bool b : states) EXPECT_FALSE(b);
    EXPECT_FALSE(ads->IsRewardedReady());
}

TEST_F(AdvertisingTest, WithAdsToggledOffEveryOfferReadsReadyAndSaysSo) {
    // No fill ever: only the toggle can make an offer ready, and a button must not spin
    // for an advertisement that will never come while a press pays at once.
    WriteNetworkSettings(R"({"class": "AdNetworkSettings",
        "rewarded": {"loadSeconds": 0.5, "fillChance": 0.0, "retrySeconds": 1.0}})");
    Start(false);
    std::vector<bool> states;
    // The network is never initialised here, so no load result can mix with the reports that the
    // toggle raises.
    auto sub = ads->OnRewardedChangedState.Subscribe([&](bool b) { states.push_back(b); });
    EXPECT_FALSE(ads->IsRewardedReady());
    ads->ToggleCheatAds();
    EXPECT_TRUE(ads->IsRewardedReady());
    ASSERT_FALSE(states.empty());
    EXPECT_TRUE(states.back());
    ads->ToggleCheatAds();
    EXPECT_FALSE(ads->IsRewardedReady());
    EXPECT_FALSE(states.back());
}

TEST_F(AdvertisingTest, TheSameSeedDrawsTheSameFills) {
    WriteNetworkSettings(R"({"class": "AdNetworkSettings",
        "rewarded": {"loadSeconds": 0.1, "fillChance": 0.5, "retrySeconds": 0.1}})");
    // Plays one session in an engine of its own and returns its load results as letters, such as
    // "LFFL". The callbacks are reset first, so listeners from an earlier run do not add to this
    // one.
    auto run = [&](uint64_t seed) {
        engine::EngineConfig config;
        config.seed = seed;
        engine::Engine engine(config);
        CorvaneCallbacks::ResetForTests();
        std::string pattern;
        auto a = CorvaneCallbacks::Instance().OnRewardedLoaded.Subscribe(
            [&](const std::string&, const AdInfo&) { pattern += 'L'; });
        auto b = CorvaneCallbacks::Instance().OnRewardedLoadFailed.Subscribe(
            [&](const std::string&, const AdError&) { pattern += 'F'; });
        auto* n = engine.CreateObject("LocalAdNetwork")->AddComponent<LocalAdNetwork>();
        n->Initialize();
        // Each round runs 12 frames, or 0.2 s, enough for a 0.1 s load or retry to finish. The
        // limit of 12 rounds ends the loop even if results stop coming.
        for (int i = 0; i < 12 && pattern.size() < 6; ++i) {
            engine.Run(12, kDt);
            if (n->IsRewardedReady()) {  // spend it so the next load is drawn
                n->ShowRewarded(AdRewardType::other);
                engine.Run(400, kDt);
                n->Close();
            }
        }
        return pattern;
    };
    const std::string first = run(11);
    // Without a minimum length, two empty patterns would also count as equal.
    EXPECT_GE(first.size(), 6u);
    EXPECT_EQ(run(11), first);
}

}  // namespace
}  // namespace fletch

namespace fletch {
namespace {

TEST_F(AdvertisingTest, TheAdWindowOfTheCheatMenuHoldsItsTwoSwitches) {
    RegisterCheatTemplates(e);
    // The menu exists before the network and the manager start, and its actions are looked up only
    // after that.
    ASSERT_NE(e.Instantiate(kCheatManagerTemplate), nullptr);
    Start();
    const CheatManager* menu = CheatManager::Instance();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->HasAction("Ad//Mediation debuger.button"));
    EXPECT_TRUE(menu->HasAction("Ad//Ads toggle.button"));
    // The debugger shows every unit's state.
    network->ShowMediationDebugger();
    const std::string text = network->DebuggerText();
    EXPECT_NE(text.find("INTERSTITIAL"), std::string::npos);
    EXPECT_NE(text.find("REWARDED"), std::string::npos);
    EXPECT_NE(text.find("ready"), std::string::npos);
    EXPECT_NE(text.find("banner on screen"), std::string::npos);
}

}  // namespace
}  // namespace fletch
