#include "ui/rewarded/ad_placements.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_builders.h"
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

// The refill button "+3" carries its play sign as the placement's icon; the spinner takes
// the same place and size while no advertisement is ready.
void DressSuperShotOffer(RewardLoader& offer, engine::Transform& button) {
    engine::Transform* play = button.Find("Icon");
    auto* at = play ? play->GetSceneObject().GetComponent<engine::RectTransform>() : nullptr;
    const glm::vec2 size = at ? at->sizeDelta : glm::vec2(40.0f);
    engine::Image* spinner = engine::CreateImage(
        button, "Loading", {1.0f, 1.0f, 1.0f, 1.0f}, at ? at->anchorMin : glm::vec2(0.0f, 0.5f),
        at ? at->anchoredPosition : glm::vec2(40.0f, 0.0f), size);
    spinner->shape = engine::ImageShape::Ring;
    spinner->thickness = size.x * 0.2f;
    spinner->raycastTarget = false;
    // A notch in the ring, so that its turn shows.
    engine::Image* gap =
        engine::CreateImage(spinner->GetTransform(), "Gap", {0.26f, 0.74f, 0.22f, 1.0f},
                            {0.5f, 1.0f}, {0.0f, -size.y * 0.1f}, size * 0.28f);
    gap->raycastTarget = false;
    offer._icon = play ? &play->GetSceneObject() : nullptr;
    offer._loading = &spinner->GetSceneObject();
    offer._loadAnimationDelay = 0.05f;  // real seconds: a smooth turn
    offer._rotationStep = 18.0f;        // degrees per step
    spinner->GetSceneObject().SetActive(false);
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
        // The offer is reported whenever the refill button shows; while no advertisement is
        // ready a loading mark turns in place of its play sign.
        if (engine::Button* reward = button->RewardButton()) {
            auto* offer = reward->GetSceneObject().AddComponent<RewardButton>();
            offer->SetRewardType(AdRewardType::super_shot);
            DressSuperShotOffer(*offer, reward->GetTransform());
        }
    }
    (void)engine;
}

}  // namespace fletch
