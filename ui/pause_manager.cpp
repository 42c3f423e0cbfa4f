/*
 * Stops, slows and restores the engine's global time scale from static state shared by all
 * callers. SetPause edits a set of keys and derives the scale from whether it is empty, while
 * StartSlowMotion keeps handles to the running tween and the sequence that owns it, so that a
 * pause can freeze the right one. SetPause, IsHeld and the slow-motion calls first run
 * FollowEngine, which drops what belonged to an earlier engine.
 */
#include "ui/pause_manager.h"

#include "engine/core/engine.h"

namespace fletch {

std::set<std::string, std::less<>> PauseManager::_pauseStates;
engine::Tween PauseManager::_currentSlowMotion;
engine::Sequence PauseManager::_currentSlowMotionSequence;
float PauseManager::_lastSlomotionValue = 1.0f;
const engine::Engine* PauseManager::_engine = nullptr;

void PauseManager::FollowEngine() {
    const engine::Engine* current = engine::Engine::CurrentOrNull();
    if (current == _engine) return;
    ResetForTests();
    _engine = current;
}

void PauseManager::ResetForTests() {
    _pauseStates.clear();
    // The handles are emptied, not killed: when FollowEngine calls this, their tweens belong to
    // the engine that is no longer current.
    _currentSlowMotion = {};
    _currentSlowMotionSequence = {};
    _lastSlomotionValue = 1.0f;
    _engine = engine::Engine::CurrentOrNull();
}

bool PauseManager::IsHeld(std::string_view state) {
    FollowEngine();
    return _pauseStates.find(state) != _pauseStates.end();
}

bool PauseManager::SlowMotionRunning() {
    return _currentSlowMotion.IsActive();
}

// A slow-motion tween inside a sequence answers only to its sequence.
void PauseManager::PauseSlowMotion() {
    if (_currentSlowMotionSequence.IsActive())
        _currentSlowMotionSequence.Pause();
    else
        _currentSlowMotion.Pause();
}

void PauseManager::PlaySlowMotion() {
    if (_currentSlowMotionSequence.IsActive())
        _currentSlowMotionSequence.Play();
    else
        _currentSlowMotion.Play();
}

void PauseManager::SetPause(bool isPause, std::string_view state) {
    FollowEngine();
    if (isPause) {
        _pauseStates.emplace(state);
    } else if (auto it = _pauseStates.find(state); it != _pauseStates.end()) {
        // Erased through the iterator because the lookup is by string_view: std::less<> lets find
        // compare it without building a std::string.
        _pauseStates.erase(it);
    }
    if (!_pauseStates.empty()) {
        if (SlowMotionRunning()) {
            _lastSlomotionValue = engine::Time::TimeScale();
            PauseSlowMotion();
        }
        engine::Time::SetTimeScale(0.0f);
    } else {
        if (SlowMotionRunning()) {
            engine::Time::SetTimeScale(_lastSlomotionValue);
            PlaySlowMotion();
        }
        engine::Time::SetTimeScale(1.0f);
    }
}

engine::Tween PauseManager::StartSlowMotion(float toValue, float duration,
                                            engine::Sequence sequence) {
    FollowEngine();
    // A slow motion that went into a sequence is the sequence's to stop.
    if (!_currentSlowMotionSequence.IsActive()) _currentSlowMotion.Kill();
    // Replaced on each call, by an empty handle for a standalone slow motion; the pause helpers
    // then fall back to the tween itself.
    _currentSlowMotionSequence = sequence;
    // Real time: the tween must keep moving while the game it slows is slowed.
    _currentSlowMotion = engine::Tweens::TimeScale(toValue < 0 ? 0.0f : toValue, duration);
    return _currentSlowMotion;
}

void PauseManager::ResetSlowMotion() {
    FollowEngine();
    if (!_currentSlowMotionSequence.IsActive()) _currentSlowMotion.Kill();
    engine::Time::SetTimeScale(_pauseStates.empty() ? 1.0f : 0.0f);
}

}  // namespace fletch
