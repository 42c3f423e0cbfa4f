// Gifts in the Game scene: equipping persists and changes what the player sees and what a
// kill does, XP gifts credit the ranks, won skins are worn at once.

#include "../ui/game_scene_fixture.h"

#include "engine/rig/hands_rig.h"
#include "engine/scene/scene_camera.h"
#include "game/player/bow_weapon.h"
#include "game/player/hands.h"
#include "game/player/main_character.h"
#include "game/player/weapon_skin_selector.h"
#include "game/progression/gift_controller.h"

#include <algorithm>

namespace fletch {
namespace {

using testing_pages::GameScene;

// Matches whole entries only, so a sound whose name merely begins with the wanted text does not
// count.
bool Has(const std::vector<std::string>& list, std::string_view item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// Follows an equipped skin from the stored index through the visible bow to the kill. Each case
// builds its own scene, so the enemy is still alive for the second skin.
TEST(GiftGame, AnEquippedBowPersistsAndKillsWithItsEffectAndSound) {
    struct Case {
        KillEffect effect;
        const char* sound;
    };
    const Case cases[] = {
        {KillEffect::Electro, "Core.SoundKillEffect.Electro"},
        {KillEffect::Poison, "Core.SoundKillEffect.Poison"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(EnumExtensions::Name(c.effect));
        GameScene g;
        GiftController* gifts = g.gm->GetGiftController();
        // No frame is run between this call and the checks on the weapon below, so equipping has
        // to update the held bow immediately.
        gifts->GetBowData(c.effect)->Equip();
        EXPECT_EQ(static_cast<int>(PrefsContainer::SelectedBowIndex),
                  gifts->GetBowDataIndex(gifts->GetBowData(c.effect)));
        auto* bow = dynamic_cast<BowWeapon*>(g.gm->GetMainCharacter()->Weapon());
        ASSERT_NE(bow, nullptr);
        EXPECT_EQ(bow->GetKillEffect(), c.effect);
        // The skin's own bow and nocked arrow are shown, the wooden one is not.
        const SkinSelectorData& shown = bow->GetWeaponSkinSelector()->GetSkinSelectorData(c.effect);
        // Calling front() on an empty list is undefined, so the list is checked with an assertion
        // that ends the test first.
        ASSERT_FALSE(shown.Visuals.empty());
        EXPECT_TRUE(shown.Visuals.front()->ActiveSelf());
        EXPECT_EQ(bow->VisualArrow()->Name(), "Arrow");
        EXPECT_FALSE(bow->GetWeaponSkinSelector()
                         ->GetSkinSelectorData(KillEffect::Default)
                         .Visuals.front()
                         ->ActiveSelf());

        // A tap on the first enemy: the arrow carries the skin's effect into the kill.
        g.Run(0.5f);
        Enemy* enemy = g.CurrentLevel()->EnemiesOnLevel().front();
        // Aims 1.2 above the enemy's position, and the camera then turns that point into the
        // screen position for the tap.
        const glm::vec3 chest = enemy->GetTransform().Position() + glm::vec3(0, 1.2f, 0);
        const glm::vec3 s = g.gm->GetMainCharacter()->Camera()->WorldToScreenPoint(chest);
        // The press and the release are queued 0.1 s apart so that frames run in between. The 1.5
        // s afterwards leave time for the arrow to fly and the kill to be handled.
        g.e.QueuePointer({engine::PointerAction::Down, {s.x, s.y}});
        g.Run(0.1f);
        g.e.QueuePointer({engine::PointerAction::Up, {s.x, s.y}});
        g.Run(1.5f);
        ASSERT_FALSE(enemy->IsLive());
        ASSERT_FALSE(enemy->KillEffectCalls().empty());
        EXPECT_EQ(enemy->KillEffectCalls().front().effect, c.effect);
        EXPECT_TRUE(Has(enemy->PlayedSounds(), c.sound));
        // The skin's sound has to replace the default one, not play along with it.
        EXPECT_FALSE(Has(enemy->PlayedSounds(), "Core.SoundKillEffect.Default"));
    }
}

TEST(GiftGame, EquippedHandsAreWornWithEveryWeapon) {
    GameScene g;
    GiftController* gifts = g.gm->GetGiftController();
    MainCharacter* mc = g.gm->GetMainCharacter();
    Hands* hands = mc->GetHands();
    EXPECT_EQ(hands->WornSkin(), HandType::Default);
    // Both lists are fetched once, before the change, and read again after it: equipping switches
    // existing objects on and off.
    const auto& defaults = hands->SkinsHand().GetSkinSelectorData(HandType::Default).Visuals;
    const auto& lizard = hands->SkinsHand().GetSkinSelectorData(HandType::Lizard).Visuals;
    ASSERT_FALSE(defaults.empty());
    ASSERT_FALSE(lizard.empty());
    EXPECT_TRUE(defaults.front()->ActiveSelf());
    EXPECT_FALSE(lizard.front()->ActiveSelf());

    gifts->GetHandData(HandType::Lizard)->Equip();
    EXPECT_EQ(static_cast<int>(PrefsContainer::SelectedHandIndex), 2);
    EXPECT_EQ(hands->WornSkin(), HandType::Lizard);
    // All the objects of each skin are checked here, since a skin may have several parts and one
    // left over would show through the new hands.
    for (engine::SceneObject* o : lizard) EXPECT_TRUE(o->ActiveSelf()) << o->Name();
    for (engine::SceneObject* o : defaults) EXPECT_FALSE(o->ActiveSelf()) << o->Name();
    // A knife level keeps its blade and the same hands, and a restart keeps the skin.
    mc->SelectWeapon(WeaponType::Knife);
    mc->UpdateSkins();
    EXPECT_EQ(mc->GetHands()->WornSkin(), HandType::Lizard);
    EXPECT_EQ(mc->GetHands()->Rig()->GetHeldItem(), engine::HeldItem::None);
    mc->ResetCharacter();
    EXPECT_EQ(mc->GetHands()->WornSkin(), HandType::Lizard);
}

TEST(GiftGame, AnXpGiftCreditsItsXpAndStoresNoFlag) {
    GameScene g;
    GiftController* gifts = g.gm->GetGiftController();
    // A copy of the list entry is enough, because opening an XP gift changes the stored total and
    // keeps no state for the gift.
    XpGiftData xp = gifts->XpGiftDatas().front();
    // Taken before the gift is opened, so any new key except XP shows up in the comparison below.
    const auto before = engine::Prefs::Keys();
    const int total = PrefsContainer::XP;
    xp.SetOpen(ChangeCondition::ad_watch);
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), total + xp.Xp);
    // An XP gift does not count as opened even after its XP was credited, so the same gift can be
    // handed out again.
    EXPECT_FALSE(xp.IsOpened());
    std::vector<std::string> after = engine::Prefs::Keys();
    // The XP key may be created by the credit itself, so it is removed from both lists before they
    // are compared.
    after.erase(std::remove(after.begin(), after.end(), "XP"), after.end());
    std::vector<std::string> expected = before;
    expected.erase(std::remove(expected.begin(), expected.end(), "XP"), expected.end());
    EXPECT_EQ(after, expected);
    // Opening an XP gift leaves the bow and hand alternation where it was.
    EXPECT_EQ(static_cast<int>(PrefsContainer::RandomIndexGiftType), 0);
}

TEST(GiftGame, AClaimedRewardOpensAndWearsItsSkinOrCreditsItsXp) {
    GameScene g;
    GiftController* gifts = g.gm->GetGiftController();
    RewardedGiftData skin;
    skin.ChestRewardType = RewardedGiftType::RandomSkin;
    // Points at the controller's own entry, so claiming opens and equips the skin that the
    // controller and the character use.
    skin.Gift = gifts->GetHandData(HandType::Squid);
    // This one call must set the flag, store the selection and dress the character; the test makes
    // no separate Equip call.
    skin.ClaimReward(ChangeCondition::chest);
    EXPECT_TRUE(skin.Gift->IsOpened());
    EXPECT_EQ(gifts->SelectedHandGiftData().HandType, HandType::Squid);
    EXPECT_EQ(g.gm->GetMainCharacter()->GetHands()->WornSkin(), HandType::Squid);
    // The reward type is left at its default, which credits Xp and needs no gift.
    RewardedGiftData xp;
    xp.Xp = 40;
    const int total = PrefsContainer::XP;
    xp.ClaimReward(ChangeCondition::lucky_wheel);
    EXPECT_EQ(static_cast<int>(PrefsContainer::XP), total + 40);
}

}  // namespace
}  // namespace fletch
