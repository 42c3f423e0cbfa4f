// The autoplayer's visit of the lucky wheel, pressing the screen only: on its level it opens
// the wheel, buys a spin, taps the wheel, waits for the stop and leaves; on other levels it
// leaves the start screen alone.

#include "game/autoplay/wheel_steps.h"

#include "tests/game/ui/game_scene_fixture.h"

#include "engine/ui/selectable.h"
#include "game/autoplay/autoplay_ads.h"
#include "services/advertising/ad_network_settings.h"
#include "services/advertising/local_ad_network.h"
#include "services/corvane/corvane_integration.h"
#include "ui/pages/lucky_wheel_page.h"

#include <gtest/gtest.h>

#include <string>

namespace fletch {
namespace {

// The Game scene with our ad network loading quickly, and the advertising manager without
// its cheat: SPIN plays a real advertisement page that has to be closed.
struct AdScene : testing_pages::GameScene {
    explicit AdScene(int level) : GameScene(level, {}, false) {
        settings.interstitial = {"test-interstitial", 0.2f, 1.0f, 1.0f};
        settings.rewarded = {"test-rewarded", 0.2f, 1.0f, 1.0f};
        settings.banner = {"test-banner", 0.2f, 1.0f, 1.0f};
        settings.interstitialCloseAfter = 2.0f;
        settings.rewardedLength = 3.0f;
        LocalAdNetwork::SetSettingsForTests(&settings);
        network = e.CreateObject("LocalAdNetwork")->AddComponent<LocalAdNetwork>();
        reports = CorvaneIntegration::ConnectAdReports();
        network->Initialize();
        Run(0.3f);
    }
    ~AdScene() { LocalAdNetwork::SetSettingsForTests(nullptr); }

    AdNetworkSettings settings;
    LocalAdNetwork* network = nullptr;
    std::vector<Subscription> reports;
};

TEST(WheelSteps, VisitsTheWheelOnItsLevelsSpinsOnceAndLeaves) {
    struct Case {
        int storedLevel;
        bool visits;
    };
    for (const Case c : {Case{3, true}, Case{2, false}, Case{7, true}}) {
        SCOPED_TRACE(c.storedLevel);
        AdScene g(c.storedLevel);
        AutoplayAds ads(g.e, 1);  // closes the advertisement, as in a run
        LuckyWheelPage* page = g.gm->GetLuckyWheelPage();
        autoplay::WheelSteps steps;
        bool upPending = false;
        glm::vec2 finger{0.0f};
        // A press: down on one frame at the element's centre, up on the next.
        const autoplay::WheelSteps::Press press = [&](std::string_view path) {
            engine::SceneObject* o = g.ui->Find(path);
            if (upPending || !o || !o->ActiveInHierarchy()) return false;
            if (auto* b = o->GetComponent<engine::Button>(); b && !b->IsInteractable())
                return false;
            finger = o->GetComponent<engine::RectTransform>()->ScreenCenter();
            g.e.QueuePointer({engine::PointerAction::Down, finger});
            upPending = true;
            return true;
        };
        const int xpBefore = PrefsContainer::XP;
        bool sawPage = false;
        bool busy = true;
        for (int i = 0; i < 60 * 60 && busy; ++i) {
            if (!upPending && ads.BeforeFrame(true)) {
                g.e.Step(testing_pages::kDt);
                continue;
            }
            if (upPending) {
                g.e.QueuePointer({engine::PointerAction::Up, finger});
                upPending = false;
            } else {
                busy = steps.OnStartScreen(g.e.GetTime().gameTime, press);
            }
            g.e.Step(testing_pages::kDt);
            sawPage = sawPage || g.Shown("UI/LuckyWheelPage");
        }
        EXPECT_FALSE(busy) << "the visit ends";
        EXPECT_EQ(sawPage, c.visits);
        EXPECT_FALSE(g.Shown("UI/LuckyWheelPage"));
        EXPECT_TRUE(g.Shown("UI/TapToStart"));
        EXPECT_EQ(steps.Visits(), c.visits ? 1 : 0);
        EXPECT_EQ(steps.Spins(), c.visits ? 1 : 0);
        EXPECT_EQ(page->SpinsClaimed(), c.visits ? 1 : 0);
        EXPECT_EQ(ads.AdsClosed(), c.visits ? 1 : 0) << "the spin was bought with an advertisement";
        if (c.visits) EXPECT_GT(PrefsContainer::XP + 0, xpBefore) << "the spin paid (XP or a skin)";
        // Once per level: back on the start screen it does not open the wheel again.
        EXPECT_FALSE(steps.OnStartScreen(g.e.GetTime().gameTime, press));
    }
}

}  // namespace
}  // namespace fletch
