// The super-shot button over the Game scene (its press rules, gauge, glow, counter, reward
// offer and lesson finger) and the super-shot effect on its own.

#include "game/player/super_shoot.h"

#include "core/audio/audio_manager.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/transform.h"
#include "engine/scene/particle_system.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/selectable.h"
#include "engine/ui/ui_system.h"
#include "game/player/aim_controller.h"
#include "game/player/super_shoot_effect.h"
#include "tests/game/player/character_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

namespace fletch::testing_player {
namespace {

// Two groups of tests share this code. The button tests run in the full character scene: `Play`
// sets the stock, starts play and swaps the bow's subscription for a counter, after which a test
// presses the button directly or through `Tap` and reads the stock, gauge, glow and scale. The
// effect tests need just an engine and an audio manager, and follow one effect from charge to
// flight to hit. The stock and the active-shot flag are static, so they live outside any single
// button or effect.
class SuperShootButton : public CharacterScene {
protected:
    // The base must run first, as it creates the character that the button is taken from. A fatal
    // assertion in here makes GoogleTest skip the test body, so the tests can use both pointers
    // unchecked.
    void SetUp() override {
        CharacterScene::SetUp();
        button = mc->GetSuperShoot();
        ASSERT_NE(button, nullptr);
        ASSERT_NE(button->ShootButton(), nullptr);
    }

    // Play with `stock` super shots and the button on the screen. The bow is unhooked: its
    // shot would clear the station and slow the game clock.
    void Play(int stock) {
        PrefsContainer::SuperShootCount = stock;
        StartPlay();
        button->GetSceneObject().SetActive(true);
        button->OnStartSuperShoot.RemoveAll(mc->Weapon());
        // Counts the presses that really start a super shot, apart from what `Press` returns.
        button->OnStartSuperShoot.Add([this] { ++fired; });
        e.Step(kDt);
    }
    float Scale() const { return button->ShootButton()->GetTransform().LocalScale().x; }
    // A finger press and release on an element's centre, through the pointer queue.
    void Tap(engine::SceneObject& o) {
        // A fatal assertion in a helper leaves the helper alone, so the calling test still runs on
        // to its own checks.
        ASSERT_TRUE(o.ActiveInHierarchy()) << o.Name();
        const glm::vec2 at = o.GetComponent<engine::RectTransform>()->ScreenCenter();
        // Press and release are queued one frame apart, so a tap costs two frames of game time.
        e.QueuePointer({engine::PointerAction::Down, at});
        e.Step(kDt);
        e.QueuePointer({engine::PointerAction::Up, at});
        e.Step(kDt);
    }
    engine::SceneObject* Ui(std::string_view path) { return engine::UiSystem::Get(e).Find(path); }

    SuperShoot* button = nullptr;
    int fired = 0;
};

TEST_F(SuperShootButton, APressSpendsOneEmptiesTheGaugeAndWaitsForTheRecharge) {
    Play(2);
    AimController* aim = mc->GetAimController();
    // Puts the aim marker up first, so that the press can be seen to take it down.
    aim->Aiming({0, 0}, {200, 300});
    ASSERT_TRUE(aim->IsMarkerShown());
    EXPECT_TRUE(button->IsGlowing());
    EXPECT_FLOAT_EQ(button->GaugeFill(), 1.0f);

    ASSERT_TRUE(button->Press());
    EXPECT_EQ(PrefsContainer::SuperShootCount, 1);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(button->ChargeTimer().IsPlayed());
    EXPECT_LT(button->PercentCharging(), 0.01f);
    EXPECT_FALSE(button->IsGlowing());
    EXPECT_FALSE(aim->IsMarkerShown());
    EXPECT_EQ(button->CounterText(), "1");
    // The charge percentage is read straight after the press, the gauge picture after one more
    // frame.
    e.Step(kDt);
    EXPECT_LT(button->GaugeFill(), 0.01f);
    // The press pops the button.
    Run(SuperShoot::kPopupHalfTime);
    EXPECT_NEAR(Scale(), SuperShoot::kPopupScale, 0.02f);
    Run(SuperShoot::kPopupHalfTime + 0.05f);
    EXPECT_NEAR(Scale(), 1.0f, 1e-3f);

    // Game time: short of 99 % the button still refuses.
    const float t = button->ChargeTime();
    // Subtracts the time already spent on the pop: 0.05 s extra was run above and 0.1 s comes off
    // here, so the total since the press is just under 98 % of the charge time.
    Run(t * 0.98f - 2 * SuperShoot::kPopupHalfTime - 0.1f);
    EXPECT_NEAR(button->GaugeFill(), 0.97f, 0.02f);
    EXPECT_FALSE(button->Press());
    EXPECT_EQ(PrefsContainer::SuperShootCount, 1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(button->IsGlowing());

    // Charged: the timer stops, the gauge is full, the button glows and pops.
    Run(t * 0.02f + 0.15f);
    EXPECT_FALSE(button->ChargeTimer().IsPlayed());
    EXPECT_FLOAT_EQ(button->GaugeFill(), 1.0f);
    EXPECT_TRUE(button->IsGlowing());
    EXPECT_TRUE(button->Glow()->GetSceneObject().ActiveInHierarchy());
    // The runs now add up to about 0.12 s more than the charge time, so the scale is caught while
    // the pop is still under way.
    EXPECT_GT(Scale(), 1.03f);
    ASSERT_TRUE(button->Press());
    EXPECT_EQ(PrefsContainer::SuperShootCount, 0);
    EXPECT_EQ(fired, 2);
}

TEST_F(SuperShootButton, TheGlowRingPulsesWhileCharged) {
    Play(1);
    ASSERT_TRUE(button->IsGlowing());
    engine::Image* glow = button->Glow();
    float low = 1.0f, high = 0.0f;
    for (int i = 0; i < 60; ++i) {
        e.Step(kDt);
        // The limits start at the opposite ends of the alpha range, so the first frame replaces
        // both and the difference is the real swing.
        low = std::min(low, glow->color.a);
        high = std::max(high, glow->color.a);
    }
    EXPECT_GT(high - low, 0.4f);
}

// `startPlay` chooses between a running game and one that has not begun; an empty `before` means
// that the state is already right for the refusal.
struct RefusedCase {
    const char* name;
    int stock;
    bool startPlay;
    std::function<void(SuperShoot&, MainCharacter&)> before;  // run just before the press
};

class SuperShootRefused : public SuperShootButton,
                          public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(SuperShootRefused, SpendsNothingAndFiresNothing) {
    const RefusedCase& c = GetParam();
    if (c.startPlay) {
        Play(c.stock);
    } else {
        // The same wiring as `Play`, without starting the game.
        PrefsContainer::SuperShootCount = c.stock;
        button->GetSceneObject().SetActive(true);
        button->OnStartSuperShoot.RemoveAll(mc->Weapon());
        button->OnStartSuperShoot.Add([this] { ++fired; });
        ASSERT_NE(gm->GetGameState(), GameState::Gameplay);
    }
    if (c.before) c.before(*button, *mc);
    // Taken after `before` has run, so the comparison below shows what the refused press changed
    // and not what the setup did.
    const float timeLeft = button->ChargeTimer().Time;
    const bool charging = button->ChargeTimer().IsPlayed();
    EXPECT_FALSE(button->Press());
    EXPECT_EQ(PrefsContainer::SuperShootCount, c.stock);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(SuperShootEffect::IsActiveSuperShot());
    EXPECT_EQ(button->ChargeTimer().IsPlayed(), charging);
    EXPECT_FLOAT_EQ(button->ChargeTimer().Time, timeLeft);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, SuperShootRefused,
    ::testing::Values(RefusedCase{"GaugeAt98Percent", 2, true,
                                  [](SuperShoot& b, MainCharacter&) {
                                      b.StartCharge();
                                      // `Time` counts down, so 2 % of the charge time left means a
                                      // gauge at 98 %.
                                      b.ChargeTimer().Time = b.ChargeTime() * 0.02f;
                                  }},
                      RefusedCase{"WhileWalkingToTheNextStation", 2, true,
                                  [](SuperShoot&, MainCharacter& mc) {
                                      // Sends the character off along two points, so the press
                                      // comes while it is still on its way.
                                      mc.MoveToNextPreset({{0, 0, 6}, {0, 0, 12}}, false);
                                  }},
                      RefusedCase{"BeforePlayStarts", 2, false, nullptr},
                      RefusedCase{"EmptyStockWithoutAdvertising", 0, true, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The last two fields are what the screen must show for `stock`.
struct StockCase {
    int stock;
    const char* counter;
    bool rewardShown;
};

class SuperShootStock : public SuperShootButton, public ::testing::WithParamInterface<StockCase> {};

TEST_P(SuperShootStock, CounterAndRewardButtonFollowTheStock) {
    const StockCase& c = GetParam();
    Play(1);
    // Changed from outside the button (a cheat, the lesson): shown on the next frame.
    PrefsContainer::SuperShootCount = c.stock;
    e.Step(kDt);
    // Looked up by path in the overlay, so renaming or moving these objects breaks the test.
    auto* counter = Ui("UI/SuperShootButton/Press/CounterBadge/Counter");
    ASSERT_NE(counter, nullptr);
    EXPECT_EQ(counter->GetComponent<engine::Text>()->text, c.counter);
    EXPECT_EQ(counter->ActiveInHierarchy(), c.stock > 0);
    EXPECT_EQ(button->IsRewardButtonShown(), c.rewardShown);
    EXPECT_EQ(Ui("UI/SuperShootButton/Press/Reward")->ActiveInHierarchy(), c.rewardShown);
    // An empty stock shows an empty gauge; a stock shows the charge.
    EXPECT_FLOAT_EQ(button->GaugeFill(), c.stock > 0 ? 1.0f : 0.0f);
    // The charge is full in all four cases, so the stock alone decides whether the button glows.
    EXPECT_EQ(button->IsGlowing(), c.stock > 0);
}

// A stock below zero behaves as an empty one: -2 gives no number, a hidden counter and the reward
// offer, just as 0 does.
INSTANTIATE_TEST_SUITE_P(Stocks, SuperShootStock,
                         ::testing::Values(StockCase{3, "3", false}, StockCase{1, "1", false},
                                           StockCase{0, "", true}, StockCase{-2, "", true}));

TEST_F(SuperShootButton, WithoutAdvertisingTheRewardButtonDoesNothing) {
    Play(1);
    ASSERT_TRUE(button->Press());
    // No reward hook has been set in this test, so there is nothing for the reward button to ask.
    ASSERT_FALSE(button->IsRewardedReady());
    // Waits out the recharge, so the refusal below comes from the empty stock and not from the
    // gauge.
    Run(button->ChargeTime() + 0.1f);
    ASSERT_TRUE(button->IsRewardButtonShown());
    Tap(button->RewardButton()->GetSceneObject());
    EXPECT_FALSE(button->Press());
    EXPECT_EQ(PrefsContainer::SuperShootCount, 0);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(button->IsGlowing());
}

// `popsAtOnce` is the expected result: with the recharge over, the grant itself makes the button
// pop and glow; otherwise the glow waits for the timer.
struct RewardCase {
    const char* name;
    float gaugeBeforeReward;  // fraction of the recharge played when the reward comes
    bool popsAtOnce;
};

class SuperShootReward : public SuperShootButton,
                         public ::testing::WithParamInterface<RewardCase> {};

TEST_P(SuperShootReward, AGrantedRewardAddsThreeAndPopsOnlyWhenCharged) {
    const RewardCase& c = GetParam();
    int asked = 0;
    std::function<void()> grant;
    // The hook keeps the callback instead of calling it, so the test can look at the state between
    // the request and the grant.
    button->SetRewardedHook([&](std::function<void()> onRewarded) {
        ++asked;
        grant = std::move(onRewarded);
    });
    Play(1);
    ASSERT_TRUE(button->Press());
    ASSERT_EQ(PrefsContainer::SuperShootCount, 0);
    const float t = button->ChargeTime();
    // The extra 0.05 s takes the full case safely past the end of the timer and leaves the other a
    // little over halfway.
    Run(t * c.gaugeBeforeReward + 0.05f);
    ASSERT_TRUE(button->IsRewardButtonShown());
    EXPECT_FALSE(button->IsGlowing());  // an empty stock never glows
    // The gauge reads empty although the timer has been running; without stock the progress is
    // hidden, not lost, as the half case shows after the grant.
    EXPECT_FLOAT_EQ(button->GaugeFill(), 0.0f);

    Tap(button->RewardButton()->GetSceneObject());
    ASSERT_EQ(asked, 1);
    ASSERT_TRUE(grant);
    EXPECT_EQ(PrefsContainer::SuperShootCount, 0);  // nothing before the reward is granted
    grant();
    EXPECT_EQ(PrefsContainer::SuperShootCount, 3);
    EXPECT_EQ(button->CounterText(), "3");
    EXPECT_FALSE(button->IsRewardButtonShown());
    EXPECT_EQ(button->IsGlowing(), c.popsAtOnce);
    Run(SuperShoot::kPopupHalfTime);
    if (c.popsAtOnce) {
        EXPECT_NEAR(Scale(), SuperShoot::kPopupScale, 0.02f);
        EXPECT_FLOAT_EQ(button->GaugeFill(), 1.0f);
    } else {
        EXPECT_NEAR(Scale(), 1.0f, 1e-3f);
        // The tolerance takes in the extra 0.05 s, the two frames of the tap and the half pop that
        // have passed since the halfway mark.
        EXPECT_NEAR(button->GaugeFill(), c.gaugeBeforeReward, 0.05f);
        EXPECT_FALSE(button->Press());
        // The timer's end brings the glow.
        Run(t * (1.0f - c.gaugeBeforeReward));
        // The second half of the charge time comes on top of those delays, so the timer has
        // certainly run out.
        EXPECT_TRUE(button->IsGlowing());
    }
    EXPECT_TRUE(button->Press());
    EXPECT_EQ(PrefsContainer::SuperShootCount, 2);
    // Spending from the granted stock asks for no further reward.
    EXPECT_EQ(asked, 1);
}

INSTANTIATE_TEST_SUITE_P(Rewards, SuperShootReward,
                         ::testing::Values(RewardCase{"FullGauge", 1.0f, true},
                                           RewardCase{"HalfGauge", 0.5f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SuperShootButton, TheLessonFingerBobsAndGoesWithTheFirstSuperShot) {
    // Starts from five so that the drop to one made by `EnableFinger` can be seen.
    Play(5);
    engine::RectTransform* finger = button->TutorialFinger();
    ASSERT_NE(finger, nullptr);
    EXPECT_FALSE(finger->GetSceneObject().ActiveInHierarchy());
    button->EnableFinger();
    EXPECT_EQ(PrefsContainer::SuperShootCount, 1);
    EXPECT_TRUE(button->IsFingerShown());
    EXPECT_TRUE(finger->GetSceneObject().ActiveInHierarchy());
    EXPECT_EQ(button->CounterText(), "1");
    // It bobs over the button.
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 60; ++i) {
        e.Step(kDt);
        low = std::min(low, finger->anchoredPosition.y);
        high = std::max(high, finger->anchoredPosition.y);
    }
    // The finger's whole travel is larger than `kFingerBobHeight`, so that constant is not the
    // full range from lowest to highest.
    EXPECT_GT(high - low, SuperShoot::kFingerBobHeight);
    EXPECT_GT(low, 0.0f);  // above the button's centre
    ASSERT_TRUE(button->Press());
    EXPECT_EQ(PrefsContainer::SuperShootCount, 0);
    // Both the button's own state and the object on the screen are checked, since one could change
    // without the other.
    EXPECT_FALSE(button->IsFingerShown());
    EXPECT_FALSE(finger->GetSceneObject().ActiveInHierarchy());
}

// Goes through the pointer queue instead of calling `Press`, so it also covers the link from the
// overlay's button to the shot.
TEST_F(SuperShootButton, ThePressButtonOfTheOverlayFires) {
    Play(1);
    Tap(*Ui("UI/SuperShootButton/Press"));
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(PrefsContainer::SuperShootCount, 0);
}

// The effect, on a bare engine.
class SuperShootEffectTest : public ::testing::Test {
protected:
    // Preferences are opened in memory, which keeps the test off saved ones, and the data
    // directory is set before the audio manager is added.
    void SetUp() override {
        SuperShootEffect::ResetForTests();
        engine::Prefs::OpenInMemory();
        Settings::SetDataDir(std::filesystem::path(FLETCH_SOURCE_DIR) / "data");
        audio = e.CreateObject("AudioManager")->AddComponent<AudioManager>();
    }
    // Runs before the fixture's members are destroyed, so the engine and the audio manager still
    // exist here.
    void TearDown() override {
        SuperShootEffect::ResetForTests();
        Settings::Reset();
        engine::Prefs::Close();
    }
    // Whether a sound stream plays the clip filed under `key` right now.
    bool Playing(const std::string& key) const {
        auto clip = audio->FindClip(key);
        // An unknown key is reported as a failure; otherwise it would look the same as a clip that
        // is not playing.
        EXPECT_NE(clip, nullptr) << key;
        for (AudioStream* s : audio->GetGroup(Core::SoundType::Sound)->PlayingAudioStreams())
            if (s->GetAudioSource() && s->GetAudioSource()->Clip() == clip) return true;
        return false;
    }
    // Adding a half rounds to the nearest frame. A bare cast would lose a frame whenever the
    // division lands just under a whole number, such as 14.9999 for 15.
    void Run(float seconds) { e.Run(static_cast<int>(seconds / kDt + 0.5f), kDt); }
    SuperShootEffect* MakeEffect() {
        return e.CreateObject("SuperShootEffect")->AddComponent<SuperShootEffect>();
    }

    engine::Engine e;
    // Owned by its scene object in the engine; this is a plain pointer to it.
    AudioManager* audio = nullptr;
};

TEST_F(SuperShootEffectTest, ChargesOnTheBowThenRidesTheArrow) {
    engine::Transform& bow = e.CreateObject("ChargePoint")->GetTransform();
    bow.SetPosition({1, 2, 3});
    engine::Transform& arrow = e.CreateObject("Arrow")->GetTransform();
    SuperShootEffect* effect = MakeEffect();
    effect->StartCharge(&bow, {0, 0, 0.5f});
    EXPECT_TRUE(SuperShootEffect::IsActiveSuperShot());
    EXPECT_TRUE(Playing("Core.SoundGameplay.ChargeSuperShoot"));
    ASSERT_NE(effect->ChargeParticle(), nullptr);
    EXPECT_TRUE(effect->ChargeParticle()->IsPlaying());
    bow.SetPosition({4, 2, 3});
    e.Step(kDt);
    // The effect follows the moved bow with its offset: (4, 2, 3) plus (0, 0, 0.5) is (4, 2, 3.5).
    EXPECT_LT(glm::distance(effect->GetTransform().Position(), glm::vec3(4, 2, 3.5f)), 1e-4f);
    Run(0.1f);
    EXPECT_FALSE(effect->ChargeParticle()->Particles().empty());
    effect->Shoot(&arrow);
    arrow.SetPosition({0, 5, 20});
    e.Step(kDt);
    // Once shot, the effect sits exactly on the arrow; the offset from the bow no longer applies.
    EXPECT_LT(glm::distance(effect->GetTransform().Position(), glm::vec3(0, 5, 20)), 1e-4f);
}

// A charged shot that leaves play without a hit (a restart mid-charge, an arrow that
// never flew) must not leave every later kill silent; another effect going away does not
// end the one that is charging.
enum class LeavesPlay { BackToPool, SwitchedOff, Destroyed };

class SuperShootEffectLost : public SuperShootEffectTest,
                             public ::testing::WithParamInterface<LeavesPlay> {};

TEST_P(SuperShootEffectLost, EndsTheActiveShot) {
    engine::Transform& bow = e.CreateObject("ChargePoint")->GetTransform();
    SuperShootEffect* idle = MakeEffect();
    SuperShootEffect* effect = MakeEffect();
    effect->StartCharge(&bow, glm::vec3(0.0f));
    e.Step(kDt);
    // This effect never charged, so its leaving must not clear the static flag that the other one
    // holds.
    idle->ReturnToPool();
    e.Step(kDt);
    ASSERT_TRUE(SuperShootEffect::IsActiveSuperShot());
    switch (GetParam()) {
    case LeavesPlay::BackToPool: effect->ReturnToPool(); break;
    case LeavesPlay::SwitchedOff: effect->GetSceneObject().SetActive(false); break;
    // `effect` must not be used after this; the check below asks the static query alone.
    case LeavesPlay::Destroyed: e.Destroy(&effect->GetSceneObject()); break;
    }
    e.Step(kDt);
    EXPECT_FALSE(SuperShootEffect::IsActiveSuperShot());
}

INSTANTIATE_TEST_SUITE_P(Roads, SuperShootEffectLost,
                         ::testing::Values(LeavesPlay::BackToPool, LeavesPlay::SwitchedOff,
                                           LeavesPlay::Destroyed));

// `y` is the arrow's height at the hit and `expectedY` the height at which the burst must stand.
struct HitCase {
    float y;
    float expectedY;
};

class SuperShootEffectHit : public SuperShootEffectTest,
                            public ::testing::WithParamInterface<HitCase> {};

TEST_P(SuperShootEffectHit, BurstsAboveTheGroundAndGoesThreeSecondsLater) {
    const HitCase& c = GetParam();
    engine::Transform& arrow = e.CreateObject("Arrow")->GetTransform();
    arrow.SetPosition({2, c.y, 7});
    SuperShootEffect* effect = MakeEffect();
    effect->StartCharge(&arrow, glm::vec3(0.0f));
    Run(0.3f);
    ASSERT_FALSE(effect->ChargeParticle()->Particles().empty());
    // Makes sure the explosion is not already sounding, so that the same check after `Hit` proves
    // the hit started it.
    ASSERT_FALSE(Playing("Core.SoundEnemyCarDestruction.Explosion"));
    effect->Hit();
    EXPECT_TRUE(Playing("Core.SoundEnemyCarDestruction.Explosion"));
    EXPECT_FALSE(SuperShootEffect::IsActiveSuperShot());
    EXPECT_EQ(effect->Target(), nullptr);
    // Heights under `kMinHitHeight` are raised to it and others are kept; the sideways position
    // stays where the arrow was.
    EXPECT_FLOAT_EQ(effect->GetTransform().Position().y, c.expectedY);
    EXPECT_FLOAT_EQ(effect->GetTransform().Position().x, 2.0f);
    EXPECT_FALSE(effect->ChargeParticle()->IsPlaying());
    // The charge specks vanish at the hit itself, with no frame in between to fade.
    EXPECT_TRUE(effect->ChargeParticle()->Particles().empty());
    ASSERT_NE(effect->HitParticle(), nullptr);
    EXPECT_TRUE(effect->HitParticle()->IsPlaying());
    // The burst is playing at once, but its particles are looked for after a frame.
    e.Step(kDt);
    EXPECT_FALSE(effect->HitParticle()->Particles().empty());
    // No longer riding the arrow.
    arrow.SetPosition({9, 9, 9});
    // A handle that reads null once the object is gone; a plain pointer could not be asked that
    // after the delay.
    engine::Ref<engine::SceneObject> object = &effect->GetSceneObject();
    // Stops about 0.2 s short of the delay, where the effect must still exist; the 0.4 s run below
    // goes about 0.2 s past it.
    Run(SuperShootEffect::kReturnDelay - 0.2f);
    ASSERT_TRUE(object.Get());
    EXPECT_FLOAT_EQ(effect->GetTransform().Position().x, 2.0f);
    Run(0.4f);
    EXPECT_FALSE(object.Get());
}

// The first two heights, one below zero and one just above it, both lie under the minimum; 2.0 is
// above it and passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Heights, SuperShootEffectHit,
                         ::testing::Values(HitCase{-0.5f, SuperShootEffect::kMinHitHeight},
                                           HitCase{0.05f, SuperShootEffect::kMinHitHeight},
                                           HitCase{2.0f, 2.0f}));

}  // namespace
}  // namespace fletch::testing_player
