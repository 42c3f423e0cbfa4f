#include "ui/rewarded/ad_placements.h"

#include "engine/core/engine.h"
#include "engine/ui/selectable.h"
#include "game/flow/game_manager.h"
#include "game/player/super_shoot.h"
#include "game/progression/currency_values_manager.h"
#include "services/advertising/advertising_manager.h"
#include "services/advertising/local_ad_network.h"
#include "services/analytics/analytics_manager.h"
#include "ui/pause_manager.h"
#include "ui/popups/use_reward_tickets_popup.h"
#include "ui/rewarded/rewarded_block.h"

namespace fletch {
namespace {

// The advertisement cards: the game's own bows and level kinds. (Skins unlocked by
// rewards can add their cards here once gifts exist.)
std::vector<AdCreative> GameCreatives() {
    return {
        {"FREEZE BOW", "ENEMIES SHATTER LIKE ICE", 0.55f},
        {"ELECTRIC BOW", "ONE ARROW, A THOUSAND VOLTS", 0.15f},
        {"CUPID'S BOW", "THEY FALL FOR YOU", 0.92f},
        {"ACID BOW", "NOTHING IS LEFT STANDING", 0.30f},
        {"NANO BOW", "SMALL ARROWS, BIG TROUBLE", 0.72f},
        {"CHASE LEVELS", "SHOOT YOUR WAY DOWN THE ROAD", 0.05f},
        {"BONUS LEVELS", "BEAT THE CLOCK FOR XP", 0.45f},
    };
}

}  // namespace

void ConnectAdPlacements(engine::Engine& engine, const GameSceneParts& parts) {
    AdvertisingGameLink link;
    link.setPause = [](bool isPause, std::string_view key) {
        PauseManager::SetPause(isPause, key);
    };
    link.getRewardTickets = [] { return CurrencyValuesManager::RewardTickets(); };
    link.setRewardTickets = [](int n) { CurrencyValuesManager::SetRewardTickets(n); };
    link.openTicketsPopup = [](std::function<void()> onUse, std::function<void()> onShowAd) {
        GameManager* gm = GameManager::Instance();
        UseRewardTicketsPopup* popup = gm ? gm->GetUseRewardTicketsPopup() : nullptr;
        if (!popup) return false;
        popup->SetShow(true);
        popup->Subscribe(std::move(onUse), std::move(onShowAd));
        return true;
    };
    link.sendUseRewardTicket = [] {
        if (AnalyticsManager* a = AnalyticsManager::Instance()) a->SendUseRewardTicket();
    };
    AdvertisingManager::SetGameLink(std::move(link));
    LocalAdNetwork::SetCreatives(&GameCreatives);

    // The rank-up gift's offer (ClaimGiftPage::showRewarded) is left unset here: with it
    // set, a press while no advertisement is ready locks the page's offer, and the
    // autoplayer's gift step does not go on to the no-thanks button yet.

    // The super shot's empty stock offers three shots for an advertisement.
    if (SuperShoot* button = parts.superShootButton) {
        engine::Ref<SuperShoot> ref = button;
        button->SetRewardedHook([ref](std::function<void()> onRewarded) {
            AdvertisingManager* ads = AdvertisingManager::Instance();
            if (!ads) return;
            ads->TryShowRewarded(AdRewardType::super_shot,
                                 [onRewarded](ChangeCondition) { onRewarded(); });
        });
        button->SetRewardedReadyCheck([] {
            const AdvertisingManager* ads = AdvertisingManager::Instance();
            return ads && (ads->IsRewardedReady() || ads->IsCheatAdsToggle() ||
                           CurrencyValuesManager::RewardTickets() > 0);
        });
        if (AdvertisingManager* ads = AdvertisingManager::Instance())
            ads->OnRewardedChangedState.Add(button, [ref](bool) {
                if (SuperShoot* s = ref.Get()) s->UpdateVisual();
            });
        // The offer is reported whenever the refill button shows.
        if (engine::Button* reward = button->RewardButton()) {
            auto* offer = reward->GetSceneObject().AddComponent<RewardButton>();
            offer->SetRewardType(AdRewardType::super_shot);
        }
    }
    (void)engine;
}

}  // namespace fletch
