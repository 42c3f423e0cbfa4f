#pragma once
// Keyed pauses of game time and the game's slow motions, for the whole process.
//
// The pause keys form a set: game time runs only while the set is empty, so an
// advertisement ("AD_PAUSE") shown while the reward-ticket popup ("USE_REWARD_TICKET") is
// open keeps the game stopped until both have let go. A slow motion is a real-time tween of
// the time scale; a pause freezes it where it is and a release lets it go on.

#include "engine/tween/tween.h"

#include <set>
#include <string>
#include <string_view>

namespace engine {
class Engine;
}

namespace fletch {

class PauseManager {
public:
    static constexpr std::string_view kAdPause = "AD_PAUSE";
    static constexpr std::string_view kUseRewardTicket = "USE_REWARD_TICKET";

    // Holds (isPause) or lets go of a key. Holding a held key or letting go of one that is not
    // held changes nothing in the set; the time scale is set again either way: 0 while any key
    // is held, else 1 (a running slow motion resumes from its next update).
    static void SetPause(bool isPause, std::string_view state);
    // Tweens the time scale from where it is to toValue (>= 0) over duration real seconds.
    // Pass the sequence the tween is going to be appended to: it is then controlled through
    // that sequence, and a later slow motion leaves it alone.
    static engine::Tween StartSlowMotion(float toValue, float duration,
                                         engine::Sequence sequence = {});
    // Stops a standalone slow motion; time scale 0 while a key is held, else 1.
    static void ResetSlowMotion();

    static bool IsPaused() { return !_pauseStates.empty(); }
    static bool IsHeld(std::string_view state);
    static const std::set<std::string, std::less<>>& PauseStates() { return _pauseStates; }

    // Forgets every key and slow motion (a new engine, or a test).
    static void ResetForTests();

private:
    // Tween handles belong to one engine; a new engine starts with nothing held.
    static void FollowEngine();
    static bool SlowMotionRunning();
    static void PauseSlowMotion();
    static void PlaySlowMotion();

    static std::set<std::string, std::less<>> _pauseStates;
    static engine::Tween _currentSlowMotion;
    static engine::Sequence _currentSlowMotionSequence;
    static float _lastSlomotionValue;
    static const engine::Engine* _engine;
};

}  // namespace fletch
