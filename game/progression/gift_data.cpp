/*
 * Turns a gift's identity into a preference key, keeps the opened flag under it and applies the
 * reward. The skin classes pass their enum name and a postfix to the shared key rule; opening one
 * runs the base step, writes the flag and then reports to analytics. Equipping is a separate step
 * that stores the selected index and refreshes the main character. XP has no flag and goes
 * straight to the rank controller.
 */
#include "game/progression/gift_data.h"

#include "core/prefs/prefs_container.h"
#include "engine/prefs/prefs.h"
#include "game/flow/game_manager.h"
#include "game/player/main_character.h"
#include "game/progression/gift_controller.h"
#include "game/progression/rank_controller.h"
#include "services/analytics/analytics_manager.h"

#include <fmt/format.h>

namespace fletch {
namespace {

// Both texts are part of the stored keys, spelling included: changing one would make skins that
// players have already opened read as locked.
constexpr std::string_view kOpenedPrefix = "IsOpenned";
constexpr std::string_view kDailyPrefix = "IsOpennedDaily";

std::string UnlockLabel(UnlockGiftType type) {
    switch (type) {
        case UnlockGiftType::Force:
            return " | Force Open";
        case UnlockGiftType::RandomUnlock:
            return " | Random Unlock";
        case UnlockGiftType::Daily:
            return " | Daily Bonus";
    }
    return "";
}

// Null without a game manager; the callers then credit no XP.
RankController* Ranks() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->GetRankController() : nullptr;
}

}  // namespace

std::string GiftData::GetFoldountName() const {
    return UnlockLabel(UnlockType);
}

std::string GiftData::OpenedKey(std::string_view name, std::string_view postfix) const {
    switch (UnlockType) {
        // Name and postfix are ignored here, so a bow and a hand with the same DailySaveKey would
        // share one flag.
        case UnlockGiftType::Daily:
            return fmt::format("{}{}", kDailyPrefix, DailySaveKey);
        case UnlockGiftType::RandomUnlock:
            return fmt::format("{}{}{}", kOpenedPrefix, name, postfix);
        case UnlockGiftType::Force:
            break;
    }
    return {};
}

bool GiftData::IsOpened(std::string_view name, std::string_view postfix) const {
    if (UnlockType == UnlockGiftType::Force) return true;
    const std::string key = OpenedKey(name, postfix);
    // A flag never written reads as 0, and only exactly 1 counts as open.
    return !key.empty() && engine::Prefs::GetInt(key, 0) == 1;
}

void GiftData::SetOpen(std::string_view name, std::string_view postfix) const {
    const std::string key = OpenedKey(name, postfix);
    if (!key.empty()) engine::Prefs::SetInt(key, 1);
}

void GiftData::SetOpen(ChangeCondition) {
    // Daily and Force gifts leave the turn alone. For the rest, 0 becomes 1, and 1 becomes (1 + 1)
    // % 2 = 0.
    if (UnlockType == UnlockGiftType::RandomUnlock)
        PrefsContainer::RandomIndexGiftType = (PrefsContainer::RandomIndexGiftType + 1) % 2;
}

void GiftData::Equip() {
    GameManager* gm = GameManager::Instance();
    if (MainCharacter* mc = gm ? gm->GetMainCharacter() : nullptr) mc->UpdateSkins();
}

std::string BowWithEffectData::GetFoldountName() const {
    return std::string(EnumExtensions::Name(KillEffect)) + GiftData::GetFoldountName();
}

bool BowWithEffectData::IsOpened() const {
    return GiftData::IsOpened(EnumExtensions::Name(KillEffect), "Bow");
}

void BowWithEffectData::SetOpen(ChangeCondition changeCondition) {
    // The GiftData:: prefix is required: without it this would call the override itself and never
    // end. Nothing here tests IsOpened, so opening a skin twice flips the turn and reports twice;
    // OpenAllSkins tests first.
    GiftData::SetOpen(changeCondition);
    GiftData::SetOpen(EnumExtensions::Name(KillEffect), "Bow");
    if (AnalyticsManager* analytics = AnalyticsManager::Instance())
        analytics->AnalyticsSendBowUnlock(NameInUI, PrefsContainer::Level, changeCondition);
}

void BowWithEffectData::Equip() {
    // The index must be stored before the base Equip, which puts on whatever is selected. This
    // object must be the one inside the controller's list: a copy is not found there and would
    // select entry 0.
    if (const GiftController* gifts = GiftController::Current())
        PrefsContainer::SelectedBowIndex = gifts->GetBowDataIndex(this);
    GiftData::Equip();
}

std::string HandGiftData::GetFoldountName() const {
    return std::string(EnumExtensions::Name(HandType)) + GiftData::GetFoldountName();
}

bool HandGiftData::IsOpened() const {
    return GiftData::IsOpened(EnumExtensions::Name(HandType), "Hand");
}

void HandGiftData::SetOpen(ChangeCondition changeCondition) {
    GiftData::SetOpen(changeCondition);
    GiftData::SetOpen(EnumExtensions::Name(HandType), "Hand");
    if (AnalyticsManager* analytics = AnalyticsManager::Instance())
        analytics->AnalyticsSendHandUnlock(NameInUI, PrefsContainer::Level, changeCondition);
}

void HandGiftData::Equip() {
    // Same order and same condition as for a bow, with the hand list.
    if (const GiftController* gifts = GiftController::Current())
        PrefsContainer::SelectedHandIndex = gifts->GetHandDataIndex(this);
    GiftData::Equip();
}

std::string XpGiftData::GetFoldountName() const {
    return fmt::format("XP {}", Xp) + GiftData::GetFoldountName();
}

void XpGiftData::SetOpen(ChangeCondition) {
    if (RankController* ranks = Ranks()) ranks->AddXP(Xp);
}

void RewardedGiftData::ClaimReward(ChangeCondition changeCondition) const {
    // An Xp reward uses its own Xp field and never looks at Gift.
    if (ChestRewardType == RewardedGiftType::Xp) {
        if (RankController* ranks = Ranks()) ranks->AddXP(Xp);
        return;
    }
    if (!Gift) return;
    Gift->SetOpen(changeCondition);
    // For an XP gift this is the base Equip, which refreshes the worn skins and leaves the
    // selection as it was.
    Gift->Equip();  // a won skin is worn at once
}

}  // namespace fletch
