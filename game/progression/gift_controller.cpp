/*
 * Validates the authored gift lists and keeps the working copies that the game selects from, opens
 * and searches. GiftSettings::Load checks the asset, and Awake copies its lists into the
 * controller unless SetLists ran earlier. The selection is kept in the preference store as a list
 * index, so the order of the bow and hand lists is part of the saved state. Gift pointers handed
 * out point into the controller's vectors and hold only while those vectors are neither replaced
 * nor resized.
 */
#include "game/progression/gift_controller.h"

#include "core/audio/audio_manager.h"
#include "core/helpers/collection_extensions.h"
#include "core/helpers/enum_json.h"
#include "core/prefs/prefs_container.h"
#include "engine/assets/json_reader.h"
#include "engine/core/log.h"
#include "game/flow/game_manager.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <set>

namespace fletch {
namespace {

// The table below casts 0 to 39 straight to AdRewardType, so this count must follow the enum,
// whose values must run from 0 without gaps.
constexpr size_t kAdRewardTypeCount = 40;

const std::array<engine::EnumName, kAdRewardTypeCount>& AdRewardTypeNames() {
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const auto names = [] {
        std::array<engine::EnumName, kAdRewardTypeCount> out{};
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = {AdRewardTypeName(static_cast<AdRewardType>(i)), static_cast<int>(i)};
        return out;
    }();
    return names;
}

// Fills the fields that all three gift kinds share. UnlockType falls back to Force and
// AdRewardType to the caller's placement; NameInUI has no fallback and must not be empty.
void LoadGift(const engine::JsonReader& r, GiftData& g, AdRewardType defaultPlacement) {
    static constexpr auto kUnlock = EnumJsonNames<UnlockGiftType>();
    g.UnlockType = r.Enum<UnlockGiftType>("UnlockType", kUnlock, UnlockGiftType::Force);
    g.AdRewardType = r.Enum<AdRewardType>("AdRewardType", AdRewardTypeNames(), defaultPlacement);
    g.DailySaveKey = r.String("DailySaveKey", "");
    g.NameInUI = r.String("NameInUI");
    if (g.NameInUI.empty()) r.Fail("NameInUI", "must name the gift");
    g.Icon = r.String("Icon", "");
    // Without its own key, a Daily gift would store its flag under the bare prefix
    // "IsOpennedDaily", and opening one such gift would open the others too.
    if (g.UnlockType == UnlockGiftType::Daily && g.DailySaveKey.empty())
        r.Fail("DailySaveKey", "a Daily gift needs the key its opened flag is stored under");
}

// Checks a finished skin list; `key` picks the enum value that identifies a skin. `list` and
// `entries` must run in parallel, because a problem found in list[i] is reported on entries[i].
template <class T, class Key>
void CheckSkinList(const engine::JsonReader& r, std::string_view field, const std::vector<T>& list,
                   const std::vector<engine::JsonReader>& entries, Key key) {
    // The next check reads front(), so this one relies on Fail not returning when the list is
    // empty.
    if (list.empty()) r.Fail(field, "must hold at least one gift (entry 0 is worn at first)");
    if (list.front().UnlockType != UnlockGiftType::Force)
        entries.front().Fail("UnlockType", "entry 0 is worn on a fresh install: it must be Force");
    // A skin is known by its kill effect or hand type: two entries of one kind would share
    // their opened flag and their look.
    std::set<int> seen;
    // insert reports false for a value already seen: with kinds 0, 3, 3 the entry at index 2 is
    // the one reported, not the first 3.
    for (size_t i = 0; i < list.size(); ++i)
        if (!seen.insert(static_cast<int>(key(list[i]))).second)
            entries[i].Fail(field == "BowWithEffectDatas" ? "KillEffect" : "HandType",
                            "a second skin of the same kind");
}

}  // namespace

void GiftSettings::Load(const engine::JsonReader& r) {
    static constexpr auto kEffects = EnumJsonNames<KillEffect>();
    static constexpr auto kSounds = EnumJsonNames<Core::SoundKillEffect>();
    static constexpr auto kSuper = EnumJsonNames<PoolEnums::FX_SuperShoot>();
    static constexpr auto kHands = EnumJsonNames<HandType>();
    // Each list is cleared before it is filled, so loading again replaces the entries instead of
    // appending to them.
    BowWithEffectDatas.clear();
    // The readers are kept after the loop because CheckSkinList needs them to report on single
    // entries.
    const std::vector<engine::JsonReader> bows = r.List("BowWithEffectDatas");
    for (const engine::JsonReader& e : bows) {
        BowWithEffectData d;
        LoadGift(e, d, AdRewardType::skin);
        d.KillEffect = e.Enum<KillEffect>("KillEffect", kEffects);
        d.SoundKillEffect = e.Enum<Core::SoundKillEffect>("SoundKillEffect", kSounds);
        d.SuperShootEffect = e.Enum<PoolEnums::FX_SuperShoot>("SuperShootEffect", kSuper);
        BowWithEffectDatas.push_back(std::move(d));
    }
    CheckSkinList(r, "BowWithEffectDatas", BowWithEffectDatas, bows,
                  [](const BowWithEffectData& d) { return d.KillEffect; });
    HandGiftDatas.clear();
    const std::vector<engine::JsonReader> hands = r.List("HandGiftDatas");
    for (const engine::JsonReader& e : hands) {
        HandGiftData d;
        LoadGift(e, d, AdRewardType::skin);
        d.HandType = e.Enum<HandType>("HandType", kHands);
        HandGiftDatas.push_back(std::move(d));
    }
    CheckSkinList(r, "HandGiftDatas", HandGiftDatas, hands,
                  [](const HandGiftData& d) { return d.HandType; });
    XpGiftDatas.clear();
    for (const engine::JsonReader& e : r.List("XpGiftDatas")) {
        XpGiftData d;
        LoadGift(e, d, AdRewardType::xp_gift);
        d.Xp = e.Int("Xp");
        // Both ends are allowed: 0 and kMaxXp pass.
        if (d.Xp < 0 || d.Xp > kMaxXp)
            e.Fail("Xp", fmt::format("must be 0..{} XP", static_cast<int>(kMaxXp)));
        XpGiftDatas.push_back(std::move(d));
    }
    // The fallback of every random reward once all skins are open.
    if (XpGiftDatas.empty()) r.Fail("XpGiftDatas", "must hold at least one XP gift");
}

engine::Ref<GiftController> GiftController::_last;

GiftController* GiftController::Current() {
    // A manager that has no controller also falls through to the last one woken. The result is
    // null when none has woken or the remembered one is gone.
    if (GameManager* gm = GameManager::Instance())
        if (GiftController* gifts = gm->GetGiftController()) return gifts;
    return _last.Get();
}

void GiftController::SetLists(std::vector<BowWithEffectData> bows, std::vector<HandGiftData> hands,
                              std::vector<XpGiftData> xps) {
    _bowWithEffectDatas = std::move(bows);
    _handGiftDatas = std::move(hands);
    _xpGiftDatas = std::move(xps);
    // Set even for empty lists, so Awake then leaves them empty rather than reading the settings.
    _hasLists = true;
}

void GiftController::Awake() {
    // Comes before the early return so that Current also finds a controller whose lists were set
    // by hand.
    _last = this;
    if (_hasLists) return;
    const GiftSettings* settings = Settings::GetSettingsObject<GiftSettings>();
    if (!settings) {
        engine::Log::Error("GiftController: no GiftSettings in data/Core; there are no gifts");
        return;
    }
    // The lists are copied into SetLists' by-value parameters, so edits made through the
    // controller do not reach the settings asset.
    SetLists(settings->BowWithEffectDatas, settings->HandGiftDatas, settings->XpGiftDatas);
}

void GiftController::OnDestroy() {
    // A newer controller may have woken before this one is destroyed; it then keeps its place.
    if (_last.Raw() == this) _last.Reset();
}

namespace {

// The stored index when it is inside the list, else 0.
int Checked(int stored, size_t size) {
    // With 6 entries a stored 5 stays 5, while 6 and -1 both give 0. An empty list gives 0 as
    // well, so callers must test for that before indexing.
    return stored >= 0 && static_cast<size_t>(stored) < size ? stored : 0;
}

}  // namespace

int GiftController::SelectedBowIndex() const {
    return Checked(PrefsContainer::SelectedBowIndex, _bowWithEffectDatas.size());
}

int GiftController::SelectedHandIndex() const {
    return Checked(PrefsContainer::SelectedHandIndex, _handGiftDatas.size());
}

const BowWithEffectData& GiftController::SelectedBowEffectData() const {
    // Static because the function returns a reference, which has to outlive the call.
    static const BowWithEffectData empty;
    if (_bowWithEffectDatas.empty()) return empty;
    return _bowWithEffectDatas[static_cast<size_t>(SelectedBowIndex())];
}

const HandGiftData& GiftController::SelectedHandGiftData() const {
    static const HandGiftData empty;
    if (_handGiftDatas.empty()) return empty;
    return _handGiftDatas[static_cast<size_t>(SelectedHandIndex())];
}

BowWithEffectData* GiftController::GetBowData(KillEffect killEffect) {
    // Lists loaded from the settings hold no two skins of a kind, so the backward scan matters
    // only for lists set or edited in code, where the later entry wins.
    for (auto it = _bowWithEffectDatas.rbegin(); it != _bowWithEffectDatas.rend(); ++it)
        if (it->KillEffect == killEffect) return &*it;
    return nullptr;
}

HandGiftData* GiftController::GetHandData(HandType handType) {
    for (auto it = _handGiftDatas.rbegin(); it != _handGiftDatas.rend(); ++it)
        if (it->HandType == handType) return &*it;
    return nullptr;
}

int GiftController::GetBowDataIndex(const GiftData* data) const {
    // Compares addresses, not contents: a copy of the third entry gives 0, not 2. A result of 0
    // therefore does not prove that the gift was found.
    for (int i = static_cast<int>(_bowWithEffectDatas.size()) - 1; i >= 0; --i)
        if (&_bowWithEffectDatas[static_cast<size_t>(i)] == data) return i;
    return 0;
}

int GiftController::GetHandDataIndex(const GiftData* data) const {
    for (int i = static_cast<int>(_handGiftDatas.size()) - 1; i >= 0; --i)
        if (&_handGiftDatas[static_cast<size_t>(i)] == data) return i;
    return 0;
}

void GiftController::PlayAudioByKillEffect(KillEffect killEffect) const {
    const auto sound = KillEffectSound(killEffect);
    if (!sound) return;
    if (AudioManager* audio = AudioManager::Instance()) audio->PlaySound(*sound);
}

GiftData* GiftController::GetRandomLockedSkin() {
    std::vector<GiftData*> candidates;
    const int index = PrefsContainer::RandomIndexGiftType;
    if (index == 0)
        for (BowWithEffectData& bow : _bowWithEffectDatas)
            if (bow.UnlockType == UnlockGiftType::RandomUnlock && !bow.IsOpened())
                candidates.push_back(&bow);
    // With index 0 and two locked bows, this block is skipped and one of the two is drawn. With no
    // locked bow the list is still empty, so the same call goes on to the hands.
    if (index == 1 || candidates.empty()) {
        for (HandGiftData& hand : _handGiftDatas)
            if (hand.UnlockType == UnlockGiftType::RandomUnlock && !hand.IsOpened())
                candidates.push_back(&hand);
        if (candidates.empty()) {
            if (_xpGiftDatas.empty()) return nullptr;
            std::vector<GiftData*> xps;
            for (XpGiftData& xp : _xpGiftDatas) xps.push_back(&xp);
            return ListExtensions::GetRandom(xps);
        }
    }
    // The list cannot be empty here: either bows filled it, or the block above added hands or
    // returned.
    return ListExtensions::GetRandom(candidates);
}

void GiftController::OpenAllSkins(ChangeCondition changeCondition) {
    // Force gifts already count as open and are skipped. The others go through the full SetOpen,
    // so each is reported to analytics and each RandomUnlock skin flips "RandomIndexGiftType":
    // three of them turn 0 into 1. The selected skins do not change.
    for (BowWithEffectData& bow : _bowWithEffectDatas)
        if (!bow.IsOpened()) bow.SetOpen(changeCondition);
    for (HandGiftData& hand : _handGiftDatas)
        if (!hand.IsOpened()) hand.SetOpen(changeCondition);
}

}  // namespace fletch
