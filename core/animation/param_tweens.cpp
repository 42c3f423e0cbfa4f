/*
 * Runs timed callbacks from a system attached to the current engine. Start puts a record in the
 * system's list, which owns it, and returns a handle that only watches it through a weak pointer.
 * Killing and natural completion merely set a flag; records leave the list in the sweep that ends
 * PostRoutines, so callbacks may start or kill timers while the list is being walked.
 */
#include "core/animation/param_tweens.h"

#include "engine/core/engine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace fletch {
namespace detail {

struct ParamTween {
    float duration = 0;
    float elapsed = 0;
    bool unscaled = false;
    bool killed = false;
    std::function<void(float)> onUpdate;
    std::function<void()> onComplete;
};

namespace {

class ParamTweenSystem final : public engine::EngineSystem {
public:
    explicit ParamTweenSystem(engine::Engine& e) : _engine(e) {}
    static ParamTweenSystem& Of(engine::Engine& e) {
        if (auto* s = e.GetSystem<ParamTweenSystem>()) return *s;
        return e.AddSystem<ParamTweenSystem>(e);
    }

    void Add(std::shared_ptr<ParamTween> t) { _tweens.push_back(std::move(t)); }
    size_t Count() const {
        return static_cast<size_t>(std::count_if(_tweens.begin(), _tweens.end(),
                                                 [](const auto& t) { return !t->killed; }));
    }

    void PostRoutines() override {
        const engine::TimeState& time = _engine.GetTime();
        // Timers started by callbacks wait for the next tick.
        const size_t n = _tweens.size();
        // By index and with a copied pointer, since a Start inside a callback may reallocate the
        // vector. Nothing is erased during the loop, so the first n positions stay valid.
        for (size_t i = 0; i < n; ++i) {
            const std::shared_ptr<ParamTween> t = _tweens[i];  // a callback may kill it
            if (t->killed) continue;
            t->elapsed += t->unscaled ? time.unscaledDeltaTime : time.deltaTime;
            // With a duration of 0.4, an elapsed 0.1 gives 0.25 and an elapsed 0.5 is cut to 1, so
            // the last update lands on the target.
            const float p = t->duration > 0 ? std::min(t->elapsed / t->duration, 1.0f) : 1.0f;
            if (t->onUpdate) t->onUpdate(p);
            // onUpdate may have killed this timer, and its completion must then not run.
            if (t->killed || p < 1.0f) continue;
            // Set before the completion runs, so IsActive is already false inside it.
            t->killed = true;
            if (t->onComplete) t->onComplete();
        }
        std::erase_if(_tweens, [](const auto& t) { return t->killed; });
    }

private:
    engine::Engine& _engine;
    std::vector<std::shared_ptr<ParamTween>> _tweens;
};

}  // namespace
}  // namespace detail

void ParamTweenHandle::Kill() {
    if (auto t = _tween.lock()) t->killed = true;
    _tween.reset();
}

bool ParamTweenHandle::IsActive() const {
    const auto t = _tween.lock();
    return t && !t->killed;
}

ParamTweenHandle ParamTweens::Start(float seconds, bool unscaledTime,
                                    std::function<void(float)> onUpdate,
                                    std::function<void()> onComplete) {
    engine::Engine* e = engine::Engine::CurrentOrNull();
    if (!e) return {};
    auto t = std::make_shared<detail::ParamTween>();
    t->duration = seconds;
    t->unscaled = unscaledTime;
    t->onUpdate = std::move(onUpdate);
    t->onComplete = std::move(onComplete);
    detail::ParamTweenSystem::Of(*e).Add(t);
    return ParamTweenHandle(t);
}

size_t ParamTweens::ActiveCount() {
    engine::Engine* e = engine::Engine::CurrentOrNull();
    if (!e) return 0;
    auto* s = e->GetSystem<detail::ParamTweenSystem>();
    return s ? s->Count() : 0;
}

// 0.25 gives about 0.146 and 0.5 gives 0.5: slow at both ends.
float EaseInOutSine(float t) {
    constexpr float kPi = 3.14159265358979f;
    return -(std::cos(kPi * std::clamp(t, 0.0f, 1.0f)) - 1.0f) / 2.0f;
}

// 0.5 gives 1 - 0.25 = 0.75: fast first, then slowing.
float EaseOutQuad(float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    return 1.0f - (1.0f - t) * (1.0f - t);
}

}  // namespace fletch
