#pragma once
// Private to engine/tween: the pooled slot every tween and sequence lives in, and the
// interface of what a tween animates (its body).

#include "engine/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace engine {
struct Life;
}

namespace engine::tween_detail {

constexpr uint32_t kNone = 0xffffffffu;

struct StartContext {
    bool relative = false;
    bool from = false;
};

// What a tween animates. Lives inside its slot (no heap block of its own).
class Body {
public:
    virtual ~Body() = default;
    // False once the target is gone (the tween is then killed silently).
    virtual bool Alive() const { return true; }
    // Captures the start values; false when the target is gone.
    virtual bool Start(const StartContext&) { return true; }
    // Applies the value at eased progress `eased`; `increment` is the number of loops
    // completed before this one for incremental loops, else 0.
    virtual void Apply(float /*eased*/, int64_t /*increment*/) {}
    // Length of the change after Start, for speed-based tweens; < 0 when it has none.
    virtual float Distance() const { return -1.0f; }
    // A callback the body itself runs at completion (delayed calls), or nullptr.
    virtual std::function<void()>* FinishCallback() { return nullptr; }
    virtual bool SupportsFrom() const { return true; }
};

// One entry of a sequence: a nested tween (slot) or a callback.
struct Child {
    uint32_t slot = kNone;  // kNone for a callback
    float at = 0;           // seconds from the sequence's start
    float span = 0;         // seconds the nested tween lasts (delay and loops included)
    float lastLocal = 0;    // local time last applied
    bool visited = false;   // applied at least once since the last rewind
    bool fired = false;     // callback fired in this forward pass
    std::function<void()> callback;
};

class SequenceBody final : public Body {
public:
    std::vector<Child> children;  // sorted by `at`, insertion order among equals
    float head = 0;               // the sequence time last played, seconds
    float lastInsert = 0;         // where Join adds, seconds
    bool SupportsFrom() const override { return false; }
};

enum class SlotState : uint8_t { Free, Alive, Dead };

constexpr size_t kBodyBytes = 192;

struct Slot {
    uint32_t generation = 0;  // 0 while free or dead; handles compare against it
    SlotState state = SlotState::Free;
    uint32_t parent = kNone;  // the sequence this tween belongs to
    bool isSequence = false;
    bool paused = false;
    bool delayDone = false;
    bool started = false;
    bool complete = false;
    bool busy = false;             // a root being advanced or completed right now
    bool pendingComplete = false;  // Complete asked while busy
    bool relative = false;
    bool from = false;
    bool speedBased = false;
    bool forceRealTime = false;  // the time-scale tween
    UpdateType update = UpdateType::GameTime;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::OutQuad;
    int loops = 1;  // -1: forever
    int64_t completedLoops = 0;
    float delay = 0;     // seconds
    float duration = 0;  // seconds per loop (the speed until start when speed based)
    double delayElapsed = 0;
    double elapsed = 0;  // seconds since the delay ended, all loops
    const void* target = nullptr;
    std::shared_ptr<Life> link;
    std::shared_ptr<const EaseCurve> curve;
    std::function<void()> onStart, onUpdate, onStepComplete, onComplete, onKill;
    Body* body = nullptr;
    alignas(16) unsigned char storage[kBodyBytes];

    Slot() = default;
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    ~Slot() { DestroyBody(); }

    template <class B, class... A>
    B& Emplace(A&&... args) {
        static_assert(sizeof(B) <= kBodyBytes, "tween body too large for its slot");
        static_assert(alignof(B) <= 16, "tween body alignment");
        DestroyBody();
        B* b = new (storage) B(std::forward<A>(args)...);
        body = b;
        return *b;
    }
    void DestroyBody() {
        if (body) body->~Body();
        body = nullptr;
    }
    SequenceBody& Seq() { return *static_cast<SequenceBody*>(body); }
};

// Loop arithmetic shared by the system and the handles' queries.
struct LoopPos {
    int64_t loop;
    double pos;  // seconds into the loop, 0..duration
};

inline double Full(const Slot& s) {
    return s.loops < 0 ? std::numeric_limits<double>::infinity()
                       : static_cast<double>(s.duration) * s.loops;
}

// The loop and position at `e` seconds; the end of a loop belongs to that loop.
inline LoopPos Split(const Slot& s, double e) {
    const double d = s.duration;
    if (d <= 0) return {s.loops > 0 ? s.loops - 1 : 0, 0.0};
    if (e <= 0) return {0, 0.0};
    int64_t loop = static_cast<int64_t>(std::ceil(e / d - 1e-9)) - 1;
    if (loop < 0) loop = 0;
    if (s.loops > 0 && loop > s.loops - 1) loop = s.loops - 1;
    return {loop, std::clamp(e - static_cast<double>(loop) * d, 0.0, d)};
}

inline int64_t CompletedAt(const Slot& s, double e) {
    if (s.duration <= 0) return s.loops > 0 ? s.loops : 1;
    int64_t n = static_cast<int64_t>(std::floor(e / s.duration + 1e-9));
    if (s.loops > 0) n = std::min<int64_t>(n, s.loops);
    return std::max<int64_t>(n, 0);
}

}  // namespace engine::tween_detail
