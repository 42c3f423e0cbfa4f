#pragma once
// The engine system that owns and advances every tween (see engine/tween/tween.h). Game
// code uses the Tweens facade and the handles; this is for the engine and for tests.

#include "engine/core/engine.h"
#include "engine/tween/tween.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

namespace tween_detail {
struct Chunk;
struct Child;
}  // namespace tween_detail

class TweenSystem final : public EngineSystem {
public:
    TweenSystem();
    ~TweenSystem() override;
    TweenSystem(const TweenSystem&) = delete;
    TweenSystem& operator=(const TweenSystem&) = delete;

    // Advances every root tween and sequence once: game-time ones by the frame's game
    // delta, real-time ones by the unscaled delta.
    void PostRoutines() override;

    // Live tweens and sequences, not counting tweens inside sequences.
    size_t ActiveCount() const;
    // Pooled slots made so far (the pool grows and never shrinks).
    size_t SlotCount() const { return _slotCount; }

    Ease DefaultEase() const { return _defaultEase; }
    void SetDefaultEase(Ease ease) { _defaultEase = ease; }

    int Kill(const void* target, bool complete);
    int KillAll(bool complete);
    bool IsTweening(const void* target) const;

private:
    // Kills (or completes) every root tween, or only those of `target` when it is set.
    int KillRoots(const void* target, bool complete);
    template <class>
    friend class TweenHandle;
    friend class Tweens;
    friend class Sequence;

    struct Root {
        uint32_t index;
        uint32_t generation;
    };
    struct ActiveEntry {
        uint32_t index;
        uint32_t generation;
    };

    tween_detail::Slot& At(uint32_t index) const;
    // The slot when (index, generation) names a live tween, else nullptr.
    tween_detail::Slot* Find(uint32_t index, uint32_t generation) const;
    // A fresh slot for a new root tween; `duration` in seconds (checked, `what` names the
    // caller in errors).
    uint32_t NewSlot(const char* what, float duration, const void* target);
    bool RootOk(Root r) const;
    const tween_detail::Slot& RootOf(const tween_detail::Slot& s) const;

    // Controls from handles.
    void KillHandle(uint32_t index, uint32_t generation, bool complete, const char* what);
    // The sequence to add to, or nullptr (logged) when it may not take additions.
    tween_detail::Slot* EditSequence(uint32_t index, uint32_t generation, const char* what);
    // Makes the tween a child of the sequence at `at` seconds (Prepend: at 0, moving the
    // rest); false (logged) when the tween cannot join.
    enum class AddMode { At, Prepend };
    bool AddChild(uint32_t seqIndex, Tween tween, float at, AddMode mode, const char* what);
    void AddCallback(uint32_t seqIndex, float at, std::function<void()> callback);
    void ShiftChildren(tween_detail::Slot& seq, float seconds);

    // Playing.
    void AdvanceRoot(uint32_t index, double dt);
    void CompleteRoot(uint32_t index);
    bool StartSlot(uint32_t index, Root root);
    // Moves a tween or sequence to `elapsed` seconds (clamped to its length). Callbacks fire
    // only when `callbacks`. False when the root died on the way.
    bool MoveTo(uint32_t index, double elapsed, bool callbacks, Root root);
    bool PlaySequence(uint32_t index, double from, double to, bool callbacks, Root root);
    bool Playhead(uint32_t index, float to, bool callbacks, Root root);
    bool Rewind(uint32_t index, Root root);
    bool FireComplete(uint32_t index, Root root);
    // Runs a callback kept in a slot; false when the root died meanwhile.
    bool Fire(std::function<void()>& callback, Root root);
    float EaseAt(const tween_detail::Slot& s, float t) const;

    void KillSlot(uint32_t index, bool silent);
    void Recycle();
    void Compact();

    std::vector<std::unique_ptr<tween_detail::Chunk>> _chunks;
    size_t _slotCount = 0;
    std::vector<uint32_t> _free;
    std::vector<uint32_t> _dead;  // killed, to be recycled when no callback runs
    std::vector<uint32_t> _recycling;
    // Emptied children lists of finished sequences, for the next sequences made.
    static constexpr size_t kMaxSpareChildLists = 64;
    std::vector<std::vector<tween_detail::Child>> _spareChildren;
    std::vector<ActiveEntry> _active;
    int _callDepth = 0;
    bool _updating = false;
    Ease _defaultEase = Ease::OutQuad;
};

}  // namespace engine
