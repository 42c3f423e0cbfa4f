#pragma once
// Private to engine/audio: the SDL_mixer side of AudioDevice. It makes emitters' state
// audible and holds no state of its own that game logic could observe, apart from which
// emitters have a channel.

#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioEmitter;
struct AudioDeviceSettings;

class MixerOutput {
public:
    // nullptr (and `error` set) when the output cannot be opened.
    static std::unique_ptr<MixerOutput> Open(const AudioDeviceSettings& settings,
                                             std::string& error);
    ~MixerOutput();
    MixerOutput(const MixerOutput&) = delete;
    MixerOutput& operator=(const MixerOutput&) = delete;

    std::string DriverName() const;
    // Starts (or restarts) the emitter's clip at its time, pitch and loop. With `mayTakeBusy`
    // a channel that is finishing a stopped clip, or one of a quieter emitter, is taken when
    // none is free; otherwise the emitter waits for a free one.
    void Start(AudioEmitter& emitter, bool mayTakeBusy);
    // Silences the emitter now.
    void Halt(AudioEmitter& emitter);
    // The emitter stopped by itself: its channel plays out what is already queued.
    void Release(AudioEmitter& emitter);
    void ApplyMix(AudioEmitter& emitter);
    // Frees channels whose sound ended, gives free channels to emitters that wait for one and
    // refreshes gains and pans.
    void Update(const std::vector<AudioEmitter*>& emitters);
    int ActiveVoices() const;

private:
    struct Impl;
    explicit MixerOutput(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine
