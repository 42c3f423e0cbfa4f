// The settings panel's two switches over a real audio service and the haptics counter: what
// they show from the stored values, what a press stores, and that it takes effect at once.

#include "ui/toggle_button.h"

#include "core/audio/audio_manager.h"
#include "core/prefs/prefs_container.h"
#include "core/settings/taptic_manager.h"
#include "engine/platform/haptics.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "tests/core/audio/audio_fixture.h"
#include "ui/ui_style.h"

#include <optional>

namespace fletch {
namespace {

// SetUp does not call Build, so a test can first write the stored values that the switches pick
// up.
class SettingsToggles : public testing::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        engine::Haptics::SetHeadless(true);
        // The pulse count is static and outlives a fixture, so it is zeroed here; the exact counts
        // of 1 and 2 in the haptics test rely on that.
        engine::Haptics::ResetCounters();
    }
    // The audio service and the haptics service, then the two switches on a canvas; their
    // first frame reads the store.
    void Build() {
        audio = MakeService();
        taptic = e.CreateObject("TapticManager")->AddComponent<TapticManager>();
        engine::Transform& canvas = ui_style::CreatePagesCanvas(e)->GetTransform();
        sound = CreateSettingsSwitch<AudioSettings>(canvas, "SoundSwitch", "SOUND", 300.0f);
        haptics = CreateSettingsSwitch<HapticSettings>(canvas, "HapticSwitch", "HAPTICS", 500.0f);
        Frame();
    }
    // Goes through the engine's pointer queue instead of calling the switch directly. Down and Up
    // get a frame each, so the press has been handled when this returns.
    void Press(ToggleButton* t) {
        const glm::vec2 at =
            t->GetSceneObject().GetComponent<engine::RectTransform>()->ScreenCenter();
        e.QueuePointer({engine::PointerAction::Down, at});
        Frame(1.0f / 60);
        e.QueuePointer({engine::PointerAction::Up, at});
        Frame(1.0f / 60);
    }
    // Compares the drawn shape with that of the on state, which catches a switch whose flag
    // changes without its picture.
    static bool ShowsOn(const ToggleButton* t) { return t->_icon->shape == t->_state1.shape; }

    // These are null until Build fills them, and they dangle once their scene objects are
    // destroyed, so they may not be used again before the next Build.
    AudioManager* audio = nullptr;
    TapticManager* taptic = nullptr;
    AudioSettings* sound = nullptr;
    HapticSettings* haptics = nullptr;
};

TEST_F(SettingsToggles, StartFromTheStoredValuesAndNormaliseTheVolume) {
    struct Case {
        std::optional<float> volume;  // stored "SoundVolume", none = never written
        std::optional<int> haptic;    // stored "IsUseHaptic"
        bool soundOn, hapticOn;
        float volumeAfter;
    };
    // Volumes on both sides of the middle are tried: 0.4 counts as off and is rewritten as 0,
    // while 0.6 counts as on and is rewritten as 1.
    const Case cases[] = {
        {{}, {}, true, true, 1.0f},  // a fresh install: both on
        {0.4f, 0, false, false, 0.0f},
        {0.6f, 1, true, true, 1.0f},
        {0.0f, 2, false, false, 0.0f},  // only 1 means on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.volume.value_or(-1) << " " << c.haptic.value_or(-1));
        engine::Prefs::OpenInMemory();
        if (c.volume) engine::Prefs::SetFloat("SoundVolume", *c.volume);
        if (c.haptic) engine::Prefs::SetInt("IsUseHaptic", *c.haptic);
        Build();
        EXPECT_EQ(sound->IsActive(), c.soundOn);
        EXPECT_EQ(ShowsOn(sound), c.soundOn);
        EXPECT_EQ(haptics->IsActive(), c.hapticOn);
        EXPECT_EQ(ShowsOn(haptics), c.hapticOn);
        // The fallback of -1 tells a missing key from a stored 0, so the fresh install case also
        // proves that 1 was written back.
        EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("SoundVolume", -1.0f), c.volumeAfter);
        EXPECT_FLOAT_EQ(audio->GetGroup(Core::SoundType::Sound)->GroupVolume(), c.volumeAfter);
        // The services and switches of this case must be gone before the next Build, or two sets
        // would run side by side.
        for (auto* o : {&audio->GetSceneObject(), &taptic->GetSceneObject(),
                        &sound->GetSceneObject(), &haptics->GetSceneObject()})
            e.Destroy(o);
        Frame();
    }
}

TEST_F(SettingsToggles, SoundOffSilencesWhatPlaysAndWhatComesAndIsStored) {
    Build();
    AudioStream* playing =
        audio->PlaySound(Core::SoundGameplay::Alarm, SoundSettings(true, 1.0f, true));
    // Full volume is asserted first, so the 0 after the press can only come from the switch.
    ASSERT_FLOAT_EQ(playing->GetAudioSource()->Volume(), 1.0f);
    Press(sound);
    EXPECT_FALSE(sound->IsActive());
    EXPECT_FALSE(ShowsOn(sound));
    EXPECT_FLOAT_EQ(playing->GetAudioSource()->Volume(), 0.0f) << "the mixer gets nothing";
    AudioStream* later = audio->PlaySound(Core::SoundGameplay::Win);
    EXPECT_FLOAT_EQ(later->GetAudioSource()->Volume(), 0.0f);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("SoundVolume", -1.0f), 0.0f);
    // The second press brings back the starting state and value.
    Press(sound);
    EXPECT_TRUE(sound->IsActive());
    // The same stream is heard again, so switching off must mute a playing sound and not end it.
    EXPECT_FLOAT_EQ(playing->GetAudioSource()->Volume(), 1.0f);
    EXPECT_FLOAT_EQ(engine::Prefs::GetFloat("SoundVolume", -1.0f), 1.0f);
}

TEST_F(SettingsToggles, HapticsOffSendsNoPulse) {
    Build();
    taptic->CallTaptic(TapticType::MediumImpact);
    EXPECT_EQ(engine::Haptics::PlayCount(), 1);
    Press(haptics);
    EXPECT_FALSE(haptics->IsActive());
    EXPECT_EQ(engine::Prefs::GetInt("IsUseHaptic", -1), 0);
    taptic->CallTaptic(TapticType::MediumImpact);
    taptic->CallTaptic(TapticType::Success);
    EXPECT_EQ(engine::Haptics::PlayCount(), 1) << "no pulse while off";
    Press(haptics);
    EXPECT_EQ(engine::Prefs::GetInt("IsUseHaptic", -1), 1);
    // One pulse from before the switch went off plus this one makes 2; the two calls made while
    // off add nothing.
    taptic->CallTaptic(TapticType::Success);
    EXPECT_EQ(engine::Haptics::PlayCount(), 2);
}

}  // namespace
}  // namespace fletch
