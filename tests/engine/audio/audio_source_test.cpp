/*
 * Drives AudioSource and AudioSystem through a headless engine: each test builds objects, steps
 * the engine by hand and reads back gain, pan, playback time or counts. The fixture supplies an
 * engine, a tagged camera and a positional emitter, and Tone supplies clips of an exact length.
 * Each Step advances playback by the given seconds and brings listener and emitter positions up to
 * date, so tests that move an object step once before reading gain or pan. Lookups of the listener
 * and changes of volume are read back without a step.
 */
#include "engine/audio/audio_source.h"

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <memory>
#include <vector>

namespace engine {
namespace {

// A mono clip of `seconds` at 1000 Hz.
std::shared_ptr<const AudioClip> Tone(double seconds) {
    // At 1000 Hz one sample lasts a millisecond, so Tone(1.0) holds 1000 samples. Rounding keeps a
    // product that lands just under a whole number from losing a sample. The samples share one
    // constant value, because these tests look at time and gain and not at the waveform.
    std::vector<std::int16_t> samples(size_t(std::lround(seconds * 1000.0)), 1000);
    return AudioClip::Create("tone", std::move(samples), 1, 1000);
}

// Turns about +Y. A positive angle swings the +Z facing direction towards +X, so at 90 degrees
// something on the +X axis lies straight ahead.
glm::quat Yaw(float degrees) {
    return glm::angleAxis(glm::radians(degrees), glm::vec3(0, 1, 0));
}

// Googletest constructs the fixture anew for each test, so objects, the listener finder and the
// listener volume do not carry over from one test to the next.
struct AudioSourceTest : ::testing::Test {
    Engine engine;  // headless by default

    // The tag is what makes this object a listener candidate. It may be called more than once in a
    // test, which then has several objects with the same name and tag.
    SceneObject* Camera(const glm::vec3& at, float yawDegrees = 0.0f) {
        SceneObject* o = engine.CreateObject("Main Camera");
        o->SetTag(kMainCameraTag);
        o->GetTransform().SetPositionAndRotation(at, Yaw(yawDegrees));
        return o;
    }
    // A fully positional, logarithmic source of a long clip, playing at `at`.
    AudioSource* Positional(const glm::vec3& at, Transform* parent = nullptr) {
        // The parent is set at creation and the position afterwards. The ten-second clip outlasts
        // the few short frames the tests run, so a source does not end in the middle of a check.
        SceneObject* o = engine.CreateObject("Emitter", parent);
        o->GetTransform().SetPosition(at);
        auto* s = o->AddComponent<AudioSource>();
        s->SetClip(Tone(10.0));
        s->SetSpatialBlend(1.0f);
        s->Play();
        return s;
    }
    // Ten milliseconds by default: enough to update positions while playback hardly moves. Tests
    // about time pass their own step.
    void Frame(float seconds = 0.01f) { engine.Step(seconds); }
};

TEST_F(AudioSourceTest, HeadlessEngineGetsTheNullDevice) {
    AudioSystem& audio = AudioSystem::Of(engine);
    EXPECT_TRUE(audio.Device().IsNull());
    // Compares addresses, so a second lookup has to return the same object and not an equal one.
    EXPECT_EQ(&AudioSystem::Of(engine), &audio) << "one system per engine";
}

TEST_F(AudioSourceTest, PlaysOnRealTimeWhateverTheTimeScale) {
    auto* s = engine.CreateObject("Emitter")->AddComponent<AudioSource>();
    s->SetClip(Tone(1.0));
    s->Play();
    engine.GetTime().timeScale = 0.0f;  // a paused game does not hold its sounds
    Frame(0.2f);
    Frame(0.2f);
    EXPECT_TRUE(s->IsPlaying());
    EXPECT_NEAR(s->Time(), 0.4, 1e-5);
    // These three steps bring the total to five times 0.2 s, or 1.0 s, which is the whole length
    // of the clip.
    for (int i = 0; i < 3; ++i) Frame(0.2f);
    EXPECT_FALSE(s->IsPlaying()) << "a one-shot ends after its length of real time";
}

TEST_F(AudioSourceTest, PositionalGainAndPanComeFromTheMainCamera) {
    // The yaw is in degrees. The expected pan runs from -1 at the left ear to 1 at the right, and
    // it follows direction alone: a source at 10 m and one at 0.5 m both give 1 when they are
    // directly to the right.
    struct Case {
        const char* what;
        glm::vec3 camera;
        float yaw;
        glm::vec3 source;
        float gain;
        float pan;
    };
    // Logarithmic fade from 1 m: gain = 1 / distance. The camera faces +Z, +X its right ear.
    const Case cases[] = {
        {"right of the camera", {0, 0, 0}, 0, {10, 0, 0}, 0.1f, 1.0f},
        {"left of the camera", {0, 0, 0}, 0, {-4, 0, 0}, 0.25f, -1.0f},
        {"ahead", {0, 0, 0}, 0, {0, 0, 5}, 0.2f, 0.0f},
        {"camera turned round", {0, 0, 0}, 180, {10, 0, 0}, 0.1f, -1.0f},
        {"camera turned right", {0, 0, 0}, 90, {10, 0, 0}, 0.1f, 0.0f},
        {"camera moved", {8, 0, 0}, 0, {10, 0, 0}, 0.5f, 1.0f},
        {"inside the minimum distance", {0, 0, 0}, 0, {0.5f, 0, 0}, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        // Each case has an engine of its own, so there is one tagged camera to find and no emitter
        // left over from the case before.
        Engine e;
        SceneObject* cam = e.CreateObject("Main Camera");
        cam->SetTag(kMainCameraTag);
        cam->GetTransform().SetPositionAndRotation(c.camera, Yaw(c.yaw));
        SceneObject* o = e.CreateObject("Emitter");
        o->GetTransform().SetPosition(c.source);
        auto* s = o->AddComponent<AudioSource>();
        s->SetClip(Tone(10.0));
        s->SetSpatialBlend(1.0f);
        s->Play();
        // Gain and pan are read after a step, once the camera and source positions have been taken
        // over. For the moved camera the distance is 10 - 8 = 2 m, so the gain is 0.5. At 0.5 m
        // the formula would give 2, but the gain is held at 1 inside the minimum distance.
        e.Step(0.01f);
        EXPECT_NEAR(s->EffectiveGain(), c.gain, 1e-4) << c.what;
        EXPECT_NEAR(s->EffectivePan(), c.pan, 1e-4) << c.what;
        EXPECT_NEAR(AudioSystem::Of(e).Listener().position.x, c.camera.x, 1e-5) << c.what;
    }
}

TEST_F(AudioSourceTest, FollowsItsObjectAndTheCameraEveryFrame) {
    SceneObject* cam = Camera({0, 0, 0});
    SceneObject* carrier = engine.CreateObject("Carrier");
    // The emitter hangs under the carrier, so later moves of the carrier must reach it through the
    // hierarchy without the source's own transform being set.
    AudioSource* s = Positional({4, 0, 0}, &carrier->GetTransform());
    Frame();
    EXPECT_NEAR(s->EffectiveGain(), 0.25f, 1e-4);
    carrier->GetTransform().SetPosition({-2, 0, 0});  // the source is now at 2 m on the right
    Frame();
    // The emitter has to hold the world position, 4 - 2 = 2, and not the source's offset from its
    // parent, which is still 4.
    EXPECT_NEAR(s->Emitter().Position().x, 2.0f, 1e-5);
    EXPECT_NEAR(s->EffectiveGain(), 0.5f, 1e-4);
    // The source stays at (2, 0, 0), so it is now straight ahead at 1 m: gain 1 / 1 and no pan.
    cam->GetTransform().SetPosition({2, 0, -1});  // 1 m behind it now
    Frame();
    EXPECT_NEAR(s->EffectiveGain(), 1.0f, 1e-4);
    EXPECT_NEAR(s->EffectivePan(), 0.0f, 1e-4);
}

// The order of precedence is an enabled SoundListener on an active object, then the finder, then
// the tagged camera. Most of the queries follow a change without a frame between, so the answer
// may not lag behind until the next step.
TEST_F(AudioSourceTest, ListenerRulesInOrder) {
    SceneObject* cam = Camera({1, 0, 0});
    AudioSystem& audio = AudioSystem::Of(engine);
    EXPECT_EQ(audio.ListenerTransform(), &cam->GetTransform());

    SceneObject* found = engine.CreateObject("Found");
    audio.SetListenerFinder([found] { return &found->GetTransform(); });
    EXPECT_EQ(audio.ListenerTransform(), &found->GetTransform()) << "the finder before the tag";

    SceneObject* ears = engine.CreateObject("Ears");
    auto* listener = ears->AddComponent<SoundListener>();
    EXPECT_EQ(audio.ListenerTransform(), &ears->GetTransform()) << "a SoundListener first";
    // Deactivating the object takes its listener out of the running, and the finder, which is
    // still set, takes over. Activating it again restores the first choice.
    ears->SetActive(false);
    EXPECT_EQ(audio.ListenerTransform(), &found->GetTransform());
    ears->SetActive(true);
    EXPECT_EQ(audio.ListenerTransform(), &ears->GetTransform());
    // From here on the component is disabled although its object is active. The checks below reach
    // the lower rules only because that is enough to rule it out.
    listener->SetEnabled(false);

    audio.SetListenerFinder([]() -> Transform* { return nullptr; });
    EXPECT_EQ(audio.ListenerTransform(), &cam->GetTransform()) << "a finder that finds nothing";
    // An empty function removes the finder. With the camera inactive as well, no rule yields a
    // transform and the result is null.
    audio.SetListenerFinder({});
    cam->SetActive(false);
    EXPECT_EQ(audio.ListenerTransform(), nullptr);
    SceneObject* other = Camera({0, 0, 0});
    EXPECT_EQ(audio.ListenerTransform(), &other->GetTransform()) << "found again when it changes";
    engine.Destroy(other);
    // The frame comes before the query, so the test does not demand that a destroyed camera vanish
    // within the Destroy call itself.
    Frame();
    EXPECT_EQ(audio.ListenerTransform(), nullptr);
}

TEST_F(AudioSourceTest, CameraDeepInTheHierarchyIsFound) {
    SceneObject* body = engine.CreateObject("MainCharacter");
    body->GetTransform().SetPosition({0, 0, 3});
    SceneObject* head = engine.CreateObject("Head", &body->GetTransform());
    SceneObject* cam = engine.CreateObject("Main Camera", &head->GetTransform());
    cam->SetTag(kMainCameraTag);
    // This is a local offset. With the body at z = 3 the camera's world position is (0, 1.6, 3),
    // which leaves the source 2 m ahead and its gain at 0.5.
    cam->GetTransform().SetLocalPosition({0, 1.6f, 0});
    AudioSource* s = Positional({0, 1.6f, 5});
    Frame();
    EXPECT_NEAR(AudioSystem::Of(engine).Listener().position.z, 3.0f, 1e-5);
    EXPECT_NEAR(s->EffectiveGain(), 0.5f, 1e-4);
}

TEST_F(AudioSourceTest, ListenerVolumeScalesEverySource) {
    auto* s = engine.CreateObject("Emitter")->AddComponent<AudioSource>();
    s->SetClip(Tone(1.0));
    s->SetVolume(0.8f);
    s->Play();
    AudioSystem::Of(engine).SetListenerVolume(0.5f);
    // 0.8 times 0.5 is 0.4, read without a frame after the change. The spatial blend is left alone
    // and there is no camera, so distance plays no part.
    EXPECT_NEAR(s->EffectiveGain(), 0.4f, 1e-5);
    // Values above 1 are clamped, so the listener volume can lower the sources but not boost them.
    AudioSystem::Of(engine).SetListenerVolume(3.0f);
    EXPECT_EQ(AudioSystem::Of(engine).ListenerVolume(), 1.0f);
}

TEST_F(AudioSourceTest, PlayOnAwakeStartsTemplateBuiltSources) {
    for (bool playOnAwake : {true, false}) {
        // The engine keeps this builder and runs it at Instantiate, so the flag is captured by
        // value. The two passes register under different names and do not replace each other.
        engine.RegisterTemplate({playOnAwake ? "Auto" : "Manual", [=](SceneObject& root) {
                                     auto* s = root.AddComponent<AudioSource>();
                                     // The flag and the clip are set after the component has been
                                     // added, so the decision to start must wait until the builder
                                     // has finished.
                                     s->SetPlayOnAwake(playOnAwake);
                                     s->SetClip(Tone(1.0));
                                 }});
        SceneObject* o = engine.Instantiate(playOnAwake ? "Auto" : "Manual");
        EXPECT_EQ(o->GetComponent<AudioSource>()->IsPlaying(), playOnAwake);
    }
}

TEST_F(AudioSourceTest, DeactivatingStopsAndAnInactiveSourceDoesNotPlay) {
    SceneObject* o = engine.CreateObject("Emitter");
    auto* s = o->AddComponent<AudioSource>();
    // Switched off so that activating the object again at the end cannot start the sound by
    // itself.
    s->SetPlayOnAwake(false);
    s->SetClip(Tone(1.0));
    s->Play();
    o->SetActive(false);
    EXPECT_FALSE(s->IsPlaying());
    LogCapture log;
    // Play on an inactive object does nothing except log a message that contains the object's
    // name.
    s->Play();
    EXPECT_FALSE(s->IsPlaying());
    EXPECT_TRUE(log.Contains("'Emitter'"));
    o->SetActive(true);
    EXPECT_FALSE(s->IsPlaying()) << "playOnAwake is off";
}

TEST_F(AudioSourceTest, PausedSourceHoldsItsTime) {
    auto* s = engine.CreateObject("Emitter")->AddComponent<AudioSource>();
    s->SetClip(Tone(1.0));
    s->Play();
    Frame(0.2f);
    s->Pause();
    // These 0.4 s pass while paused and must not count: 0.2 s before the pause plus 0.1 s after it
    // gives 0.3.
    Frame(0.2f);
    Frame(0.2f);
    EXPECT_TRUE(s->IsPaused());
    EXPECT_NEAR(s->Time(), 0.2, 1e-5);
    s->UnPause();
    Frame(0.1f);
    EXPECT_NEAR(s->Time(), 0.3, 1e-5);
}

TEST_F(AudioSourceTest, DestroyedSourceLeavesTheDevice) {
    AudioSystem& audio = AudioSystem::Of(engine);
    AudioSource* s = Positional({1, 0, 0});
    // The object is fetched while the source is still alive. After the destroy and the frame
    // neither is used again; only the counts are read.
    SceneObject& o = s->GetSceneObject();
    EXPECT_EQ(audio.Device().EmitterCount(), 1u);
    EXPECT_EQ(audio.SourceCount(), 1u);
    engine.Destroy(&o);
    Frame();
    EXPECT_EQ(audio.Device().EmitterCount(), 0u);
    EXPECT_EQ(audio.SourceCount(), 0u);
    Frame();  // the system no longer touches the source
}

// Out-of-range values are pulled to the nearest limit: volume 1.5 becomes 1, and a blend of -1 or
// a minimum distance of -3 becomes 0. The source has no clip and never plays, so settings have to
// reach the emitter without either.
TEST_F(AudioSourceTest, SettingsReachTheEmitterClamped) {
    auto* s = engine.CreateObject("Emitter")->AddComponent<AudioSource>();
    s->SetVolume(1.5f);
    s->SetPitch(100.0f);
    s->SetSpatialBlend(-1.0f);
    s->SetMinDistance(-3.0f);
    s->SetMaxDistance(40.0f);
    s->SetRolloff(AudioRolloff::Linear);
    s->SetLoop(true);
    EXPECT_EQ(s->Volume(), 1.0f);
    EXPECT_EQ(s->Pitch(), kMaxPitch);
    EXPECT_EQ(s->SpatialBlend(), 0.0f);
    EXPECT_EQ(s->MinDistance(), 0.0f);
    EXPECT_EQ(s->Emitter().MaxDistance(), 40.0f);
    EXPECT_EQ(s->Emitter().Rolloff(), AudioRolloff::Linear);
    EXPECT_TRUE(s->Emitter().Loop());
}

}  // namespace
}  // namespace engine
