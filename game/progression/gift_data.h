#pragma once
// Gifts: everything the player can unlock. A bow skin (which also decides the kill effect,
// its sound and the super-shot effect), a hand skin, or a box of XP. Each gift knows how it
// is unlocked and keeps its own opened flag in the preference store under a key made from
// its identity:
//
//   RandomUnlock bow   "IsOpenned" + KillEffect name + "Bow"   (IsOpennedElectroBow)
//   RandomUnlock hand  "IsOpenned" + HandType name + "Hand"    (IsOpennedLizardHand)
//   Daily gift         "IsOpennedDaily" + DailySaveKey
//   Force gift         always open, nothing stored; XP gifts are never "opened".
//
// Opening a RandomUnlock gift flips "RandomIndexGiftType" (0 <-> 1), so random rewards
// alternate between bows and hands (GiftController::GetRandomLockedSkin).

#include "core/audio/sound_enums.h"
#include "core/helpers/enum_extensions.h"
#include "core/pools/pool_enums.h"
#include "game/enemies/enemy.h"
#include "services/advertising/ad_types.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace fletch {

enum class UnlockGiftType : int32_t { Force = 0, RandomUnlock = 1, Daily = 2 };
enum class HandType : int32_t {
    Default = 0,
    Deadpool = 1,
    Lizard = 2,
    Butler = 3,
    Squid = 4,
    NANO = 5
};
enum class RewardedGiftType : int32_t { Xp = 0, RandomSkin = 1 };
// The two pages of the skin window.
enum class SkinPage : int32_t { Bow = 0, Hand = 1 };

template <>
struct EnumNames<UnlockGiftType> {
    using E = UnlockGiftType;
    static constexpr std::string_view TypeName = "UnlockGiftType";
    static constexpr std::array<EnumEntry<E>, 3> Values{{
        {E::Force, "Force"},
        {E::RandomUnlock, "RandomUnlock"},
        {E::Daily, "Daily"},
    }};
};

template <>
struct EnumNames<HandType> {
    using E = HandType;
    static constexpr std::string_view TypeName = "HandType";
    static constexpr std::array<EnumEntry<E>, 6> Values{{
        {E::Default, "Default"},
        {E::Deadpool, "Deadpool"},
        {E::Lizard, "Lizard"},
        {E::Butler, "Butler"},
        {E::Squid, "Squid"},
        {E::NANO, "NANO"},
    }};
};

template <>
struct EnumNames<RewardedGiftType> {
    using E = RewardedGiftType;
    static constexpr std::string_view TypeName = "RewardedGiftType";
    static constexpr std::array<EnumEntry<E>, 2> Values{{
        {E::Xp, "Xp"},
        {E::RandomSkin, "RandomSkin"},
    }};
};

class GiftData {
public:
    virtual ~GiftData() = default;

    UnlockGiftType UnlockType = UnlockGiftType::Force;
    fletch::AdRewardType AdRewardType = fletch::AdRewardType::skin;
    std::string DailySaveKey;  // suffix of the opened flag of a Daily gift
    std::string NameInUI;      // shown on tiles and pages, reported to analytics
    std::string Icon;          // the authored icon's name (tiles draw the skin's own model)

    // The entry's label in authoring lists, e.g. "Electro | Random Unlock".
    virtual std::string GetFoldountName() const;
    virtual bool IsOpened() const { return false; }
    // Base: a RandomUnlock gift flips "RandomIndexGiftType". The skins then write their flag
    // and report the unlock with the condition that earned it.
    virtual void SetOpen(ChangeCondition changeCondition);
    // Base: the main character puts the selected skins on (MainCharacter::UpdateSkins).
    virtual void Equip();

    // The opened-flag rule shared by bows and hands (see the top of this file).
    bool IsOpened(std::string_view name, std::string_view postfix) const;
    void SetOpen(std::string_view name, std::string_view postfix) const;
    // The key of the opened flag; empty for a Force gift (nothing is stored).
    std::string OpenedKey(std::string_view name, std::string_view postfix) const;
};

class BowWithEffectData : public GiftData {
public:
    fletch::KillEffect KillEffect = fletch::KillEffect::Default;
    Core::SoundKillEffect SoundKillEffect = Core::SoundKillEffect::Default;
    PoolEnums::FX_SuperShoot SuperShootEffect = PoolEnums::FX_SuperShoot::DefaultSuperShootEffect;

    std::string GetFoldountName() const override;
    bool IsOpened() const override;
    void SetOpen(ChangeCondition changeCondition) override;
    // "SelectedBowIndex" = this gift's index in the bow list, then the skins are put on.
    void Equip() override;
};

class HandGiftData : public GiftData {
public:
    fletch::HandType HandType = fletch::HandType::Default;

    std::string GetFoldountName() const override;
    bool IsOpened() const override;
    void SetOpen(ChangeCondition changeCondition) override;
    void Equip() override;
};

class XpGiftData : public GiftData {
public:
    int Xp = 0;  // XP credited when opened, >= 0

    std::string GetFoldountName() const override;
    // Only credits the XP: no flag, no alternation, never reported as opened.
    void SetOpen(ChangeCondition changeCondition) override;
};

// A reward of a chest or of the lucky wheel: some XP, or a skin that is equipped at once.
struct RewardedGiftData {
    bool IsBestReward = false;
    RewardedGiftType ChestRewardType = RewardedGiftType::Xp;
    int Xp = 0;
    std::string SpriteXp;
    GiftData* Gift = nullptr;  // the RandomSkin's gift (owned by the gift controller)

    void ClaimReward(ChangeCondition changeCondition) const;
};

}  // namespace fletch
