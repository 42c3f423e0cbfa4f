/*
 * Runs subscriber lists from the engine's callbacks and builds the countdown timer on them. A
 * playing Timer holds one subscription in the update list; Step lowers its time, reports it and,
 * at zero, completes and unsubscribes.
 */
#include "core/update/mono_updator.h"

#include "core/settings/service_instance.h"
#include "core/update/timer.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <algorithm>

namespace fletch {

engine::Ref<MonoUpdator> MonoUpdator::_instance;

UpdateList::Id UpdateList::Add(std::function<void()> fn) {
    const Id id = _next++;
    _entries.push_back({id, std::move(fn)});
    ++_live;
    return id;
}

void UpdateList::Remove(Id id) {
    for (auto& e : _entries) {
        if (e.id == id) {
            // Id 0 marks a dead entry, as ids start at 1. The entry itself stays until no Invoke
            // is running, because its function may be the one executing.
            e.id = 0;
            --_live;
            _holes = true;
            break;
        }
    }
    if (_depth == 0 && _holes) {
        std::erase_if(_entries, [](const Entry& e) { return e.id == 0; });
        _holes = false;
    }
}

void UpdateList::Invoke() {
    ++_depth;
    // Taken once, so entries added by a callback wait for the next run.
    const size_t n = _entries.size();
    for (size_t i = 0; i < n; ++i) {
        if (_entries[i].id == 0) continue;
        auto& fn = _entries[i].fn;
        if (fn) fn();
    }
    // Only the outermost run erases; an outer loop still counts on its indices.
    if (--_depth == 0 && _holes) {
        std::erase_if(_entries, [](const Entry& e) { return e.id == 0; });
        _holes = false;
    }
}

void MonoUpdator::Awake() { ClaimServiceInstance(_instance, this); }

void MonoUpdator::Update() {
    if (!_onUpdate.Empty()) _onUpdate.Invoke();
}
void MonoUpdator::LateUpdate() {
    if (!_onLate.Empty()) _onLate.Invoke();
}
void MonoUpdator::FixedUpdate() {
    if (!_onFixed.Empty()) _onFixed.Invoke();
}
void MonoUpdator::OnDestroy() { ReleaseServiceInstance(_instance, this); }

void Timer::PlayTimer(float time) {
    Time = time;
    // While playing, a new call only resets the time.
    if (_isPlayed) return;
    MonoUpdator* u = MonoUpdator::Instance();
    if (!u) {
        engine::Log::Error("Timer: no MonoUpdator is running; the timer cannot play");
        return;
    }
    _subscription = u->AddUpdate([this] { Step(); });
    _isPlayed = true;
}

void Timer::StopTimer() {
    if (!_isPlayed) return;
    if (MonoUpdator* u = MonoUpdator::Instance()) u->RemoveUpdate(_subscription);
    _subscription = 0;
    _isPlayed = false;
}

void Timer::Step() {
    Time -= engine::Time::DeltaTime();
    // The last report can be negative: 0.01 left and a 0.016 frame give -0.006.
    for (size_t i = 0; i < _onUpdate.size(); ++i) _onUpdate[i](Time);
    if (Time <= 0) {
        for (size_t i = 0; i < _onComplete.size(); ++i) _onComplete[i]();
        StopTimer();
    }
}

}  // namespace fletch
