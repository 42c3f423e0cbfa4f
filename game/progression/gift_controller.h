#pragma once
// The three gift lists (bows, hands, XP boxes) from the settings asset
// data/Core/GiftSettings.json, which bow and which hands are selected (the stored list
// indices "SelectedBowIndex" and "SelectedHandIndex"), and the random locked skin the
// reward screens offer.
//
//   {
//     "class": "GiftSettings",
//     "BowWithEffectDatas": [{"UnlockType": "Force", "AdRewardType": "combat_bow",
//                             "NameInUI": "Combat Bow", "KillEffect": "Default",
//                             "SoundKillEffect": "Default",
//                             "SuperShootEffect": "DefaultSuperShootEffect"}, ...],
//     "HandGiftDatas": [{"UnlockType": "Force", "NameInUI": "Default", "HandType": "Default"}],
//     "XpGiftDatas": [{"AdRewardType": "xp_gift", "NameInUI": "XP Box", "Xp": 150}]
//   }
//
// Entry 0 of the bow and hand lists is selected on a fresh install, so it must be a Force
// gift; each list needs at least one entry. A stored selection outside its list reads as
// entry 0 (a damaged or older store must not crash the game).

#include "core/settings/settings.h"
#include "engine/core/object.h"
#include "game/progression/gift_data.h"

#include <vector>

namespace fletch {

class GiftSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "GiftSettings";
    static constexpr int kMaxXp = 100000;  // XP of one gift

    std::vector<BowWithEffectData> BowWithEffectDatas;
    std::vector<HandGiftData> HandGiftDatas;
    std::vector<XpGiftData> XpGiftDatas;

    void Load(const engine::JsonReader& reader);
};

class GiftController : public engine::Behaviour {
public:
    // The game manager's controller, else the last one woken (scenes without a manager).
    static GiftController* Current();

    // Replaces the lists (tests, tools); Awake takes them from data/Core when none were set.
    void SetLists(std::vector<BowWithEffectData> bows, std::vector<HandGiftData> hands,
                  std::vector<XpGiftData> xps);

    const std::vector<BowWithEffectData>& BowWithEffectDatas() const { return _bowWithEffectDatas; }
    const std::vector<HandGiftData>& HandGiftDatas() const { return _handGiftDatas; }
    const std::vector<XpGiftData>& XpGiftDatas() const { return _xpGiftDatas; }
    std::vector<BowWithEffectData>& EditBowWithEffectDatas() { return _bowWithEffectDatas; }
    std::vector<HandGiftData>& EditHandGiftDatas() { return _handGiftDatas; }

    // The selected entries (entry 0 when the stored index is outside the list). The empty
    // gift when a list is empty (no settings).
    const BowWithEffectData& SelectedBowEffectData() const;
    const HandGiftData& SelectedHandGiftData() const;
    int SelectedBowIndex() const;
    int SelectedHandIndex() const;

    // The last entry with that kill effect / hand type, or null.
    BowWithEffectData* GetBowData(KillEffect killEffect);
    HandGiftData* GetHandData(HandType handType);
    // Scans from the end for the very same object; 0 when it is not in the list.
    int GetBowDataIndex(const GiftData* data) const;
    int GetHandDataIndex(const GiftData* data) const;

    // The kill-effect sound of a bow skin (Freese -> Frost, NANO -> Nano, ...).
    void PlayAudioByKillEffect(KillEffect killEffect) const;

    // A locked RandomUnlock skin: bows while "RandomIndexGiftType" is 0, hands when it is 1
    // or when no bow is left; an XP gift when no such skin is left. Null only when there is
    // nothing at all to give (no XP gifts either).
    GiftData* GetRandomLockedSkin();

    // Opens every bow and hand skin (the cheat "Open all skins").
    void OpenAllSkins(ChangeCondition changeCondition);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::vector<BowWithEffectData> _bowWithEffectDatas;
    std::vector<HandGiftData> _handGiftDatas;
    std::vector<XpGiftData> _xpGiftDatas;
    bool _hasLists = false;
    static engine::Ref<GiftController> _last;
};

}  // namespace fletch
