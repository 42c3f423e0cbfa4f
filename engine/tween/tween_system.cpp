/*
 * Keeps tweens and sequences in pooled slots and moves them forward each time PostRoutines runs.
 * PostRoutines hands each live, unpaused root to AdvanceRoot, which spends the delay and calls
 * MoveTo; MoveTo starts the slot if needed, then applies a plain tween's value or plays a
 * sequence, whose children go through MoveTo in turn. User code runs at many of these steps and
 * may kill the root, so the helpers return false once the root is gone and their callers must stop
 * at once. KillSlot just marks slots dead; Recycle destroys and reuses them later, outside the
 * frame loop and user callbacks.
 */
#include "engine/tween/tween_system.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/tween/tween_internal.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

namespace engine {

namespace tween_detail {
constexpr uint32_t kChunkBits = 6;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
// Slots live in fixed chunks so that their addresses never change while callbacks run.
struct Chunk {
    Slot slots[kChunkSize];
};
}  // namespace tween_detail

using namespace tween_detail;

namespace {

// Seconds. Frame steps are floats summed over a tween's life; this much short of an end
// (of a loop, of the delay, of the whole tween) counts as having reached it.
constexpr double kEpsilon = 1e-5;
// Loops crossed in one frame that are played one by one (callbacks included); beyond it
// the loops in between are skipped (a sequence far shorter than a frame).
constexpr int64_t kMaxLoopsPerFrame = 64;

// Process-wide, so that a handle kept from one engine never matches a tween of another.
uint32_t g_generation = 0;
// Skips 0 when the counter wraps, because generation 0 marks a free or dead slot and Find refuses
// it.
uint32_t NextGeneration() {
    if (++g_generation == 0) ++g_generation;
    return g_generation;
}

// Pulls a time within kEpsilon of the full length or of a loop boundary exactly onto it, so that
// rounding in the summed steps cannot leave a tween just short of its end. With three loops of 1
// s, 2.999995 becomes 3 and 1.000004 becomes 1. An endless tween has an infinite full length, so
// for it just the loop boundaries matter.
double Snap(const Slot& s, double e) {
    const double full = Full(s);
    if (e >= full - kEpsilon) return full;
    if (s.duration > 0 && e > kEpsilon) {
        const double k = std::round(e / s.duration);
        if (std::abs(e - k * s.duration) < kEpsilon) return k * s.duration;
    }
    return std::max(e, 0.0);
}

bool LinkAlive(const Slot& s) {
    return !s.link || s.link->alive;
}

// A sequence has no target of its own to ask; the targets of its nested tweens are checked in
// MoveTo when each is played.
bool RootAlive(const Slot& s) {
    return LinkAlive(s) && (s.isSequence || s.body->Alive());
}

// Counts user code on the stack: slots are recycled only when none runs.
struct DepthGuard {
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
    int& depth;
};

// NewSlot sets just a few fields and relies on the rest holding their defaults, so a field added
// to Slot must be reset here too. Clearing the callbacks also releases whatever they captured.
void ResetSlot(Slot& s) {
    s.DestroyBody();
    s.generation = 0;
    s.state = SlotState::Free;
    s.parent = kNone;
    s.isSequence = s.paused = s.delayDone = s.started = s.complete = false;
    s.busy = s.pendingComplete = s.relative = s.from = s.speedBased = s.forceRealTime = false;
    s.update = UpdateType::GameTime;
    s.loopType = LoopType::Restart;
    s.ease = Ease::OutQuad;
    s.loops = 1;
    s.completedLoops = 0;
    s.delay = s.duration = 0;
    s.delayElapsed = s.elapsed = 0;
    s.target = nullptr;
    s.link.reset();
    s.curve.reset();
    s.onStart = nullptr;
    s.onUpdate = nullptr;
    s.onStepComplete = nullptr;
    s.onComplete = nullptr;
    s.onKill = nullptr;
}

}  // namespace

// The spare lists get their full capacity here, so Recycle can store one without reallocating; the
// other lists start with room for one chunk of slots and may grow.
TweenSystem::TweenSystem() {
    _spareChildren.reserve(kMaxSpareChildLists);
    _free.reserve(kChunkSize);
    _dead.reserve(kChunkSize);
    _recycling.reserve(kChunkSize);
    _active.reserve(kChunkSize);
}

// Defaulted here, where Chunk is a complete type. Destroying the slots destroys their bodies but
// fires no onKill.
TweenSystem::~TweenSystem() = default;

// The high bits pick the chunk and the low six bits the slot in it: index 130 is slot 2 of chunk
// 2. The index is not checked, so it must come from a slot already handed out.
Slot& TweenSystem::At(uint32_t index) const {
    return _chunks[index >> kChunkBits]->slots[index & (kChunkSize - 1)];
}

// Turns a handle's index and generation into a slot, or nullptr when the tween has died, even if
// its slot now holds another tween.
Slot* TweenSystem::Find(uint32_t index, uint32_t generation) const {
    if (generation == 0 || index >= _slotCount) return nullptr;
    Slot& s = At(index);
    return s.generation == generation && s.state == SlotState::Alive ? &s : nullptr;
}

// KillSlot takes the nested tweens down with their root, so this single check after user code
// covers the whole tree being played.
bool TweenSystem::RootOk(Root r) const {
    return Find(r.index, r.generation) != nullptr;
}

const Slot& TweenSystem::RootOf(const Slot& s) const {
    const Slot* r = &s;
    while (r->parent != kNone) r = &At(r->parent);
    return *r;
}

// Recycling first lets the new tween reuse a slot that died earlier. The caller still has to place
// a body in the slot, since advancing it uses the body.
uint32_t TweenSystem::NewSlot(const char* what, float duration, const void* target) {
    Recycle();
    // Written as a negated >= so that NaN, which fails every ordering comparison, is caught along
    // with negative values.
    if (!(duration >= 0.0f) || !std::isfinite(duration)) {
        Log::Error("{}: duration {} is not a number of seconds >= 0; 0 s is used", what, duration);
        duration = 0.0f;
    }
    uint32_t index;
    if (!_free.empty()) {
        index = _free.back();
        _free.pop_back();
    } else {
        // The slot count is a multiple of the chunk size exactly when the existing chunks are
        // full, or when there are none yet.
        if ((_slotCount & (kChunkSize - 1)) == 0) _chunks.push_back(std::make_unique<Chunk>());
        index = static_cast<uint32_t>(_slotCount++);
    }
    Slot& s = At(index);
    s.state = SlotState::Alive;
    s.generation = NextGeneration();
    s.duration = duration;
    s.target = target;
    s.ease = _defaultEase;
    // Without frames (tools, tests) dead entries would pile up: drop them before growing.
    if (_active.size() == _active.capacity() && !_updating && _callDepth == 0) Compact();
    _active.push_back({index, s.generation});
    return index;
}

// The frame ---------------------------------------------------------------------------------

void TweenSystem::PostRoutines() {
    const TimeState& time = Engine::Current().GetTime();
    const float game = time.deltaTime;
    const float real = time.unscaledDeltaTime;
    _updating = true;
    // Tweens made by callbacks during this loop are appended and wait for the next frame.
    const size_t n = _active.size();
    for (size_t k = 0; k < n; ++k) {
        // A copy, not a reference: a callback that makes a tween appends to _active, which may
        // move its storage.
        const ActiveEntry e = _active[k];
        Slot* s = Find(e.index, e.generation);
        if (!s || s->parent != kNone) continue;
        // Comes before the pause test, so a paused tween whose link or target has gone is removed
        // as well.
        if (!RootAlive(*s)) {
            KillSlot(e.index, true);
            continue;
        }
        if (s->paused) continue;
        const bool realTime = s->forceRealTime || s->update == UpdateType::RealTime;
        AdvanceRoot(e.index, realTime ? real : game);
    }
    // Has to be cleared before Recycle, which does nothing while the flag is set.
    _updating = false;
    Compact();
    Recycle();
}

// Takes one root forward by dt seconds. Nested tweens do not come through here; Playhead works out
// their time, delay included.
void TweenSystem::AdvanceRoot(uint32_t index, double dt) {
    Slot& s = At(index);
    const Root root{index, s.generation};
    if (!s.delayDone) {
        s.delayElapsed += dt;
        if (s.delayElapsed + kEpsilon < s.delay) return;
        // Time left over after the delay goes into the tween: with a delay of 0.5 s, 0.48 s
        // already waited and a step of 0.04 s, the tween moves by 0.02 s. A first step of 0 s
        // without a delay still gets through, so the tween starts even while game time stands
        // still.
        dt = std::max(0.0, s.delayElapsed - s.delay);
        s.delayDone = true;
    } else if (dt <= 0 && s.started) {
        return;
    }
    s.busy = true;
    // False means the root was killed on the way and KillSlot has already dealt with it, so the
    // slot is left alone.
    if (!MoveTo(index, s.elapsed + dt, true, root)) return;
    s.busy = false;
    if (s.pendingComplete) {
        s.pendingComplete = false;
        CompleteRoot(index);
    } else if (s.complete) {
        KillSlot(index, false);
    }
}

// Jumps to the end whether or not the tween is paused or still in its delay, fires the callbacks
// on the way and then kills it.
void TweenSystem::CompleteRoot(uint32_t index) {
    Slot& s = At(index);
    if (s.busy) {
        s.pendingComplete = true;  // finished by the advance that is running
        return;
    }
    const Root root{index, s.generation};
    if (!RootAlive(s)) {
        KillSlot(index, true);
        return;
    }
    s.busy = true;
    s.delayDone = true;
    // Must precede the target time below, because starting turns a speed into a duration and may
    // cut endless loops down to one.
    if (!s.started && !StartSlot(index, root)) return;
    // An endless tween ends with its current loop.
    const double target = s.loops < 0 ? static_cast<double>(Split(s, s.elapsed).loop + 1) *
                                            static_cast<double>(s.duration)
                                      : Full(s);
    // An endless tween with 2 s loops at 5 s is in loop 2, so it moves to 6 s. MoveTo does not
    // mark endless tweens complete, which is why FireComplete is called separately after it.
    if (!MoveTo(index, target, true, root)) return;
    if (!s.complete && !FireComplete(index, root)) return;
    s.busy = false;
    // A callback may have asked for completion again while the slot was busy; that request is
    // already met.
    s.pendingComplete = false;
    KillSlot(index, false);
}

// Runs once per slot, on its first move. The body captures its start values first, since Distance
// needs them; the speed is converted next, and the endless-loop check follows because that
// conversion can yield 0 s. A distance of 10 at speed 4 lasts 2.5 s.
bool TweenSystem::StartSlot(uint32_t index, Root root) {
    Slot& s = At(index);
    s.started = true;
    if (!LinkAlive(s)) {
        KillSlot(root.index, true);
        return false;
    }
    if (!s.isSequence) {
        bool ok;
        {
            DepthGuard guard(_callDepth);
            ok = s.body->Start({s.relative, s.from && s.body->SupportsFrom()});
        }
        if (!ok) {
            KillSlot(root.index, true);
            return false;
        }
        // Reading the start value can call a user's getter, which may have killed the root.
        if (!RootOk(root)) return false;
    }
    if (s.speedBased) {
        const float speed = s.duration;
        const float distance = s.body->Distance();
        if (distance < 0)
            Log::Warning("Tween: this kind of tween cannot be speed based; {} is used as seconds",
                         speed);
        else
            s.duration = speed > 0 ? distance / speed : 0.0f;
    }
    if (s.loops < 0 && s.duration <= 0) {
        Log::Warning("Tween: endless loops of something that lasts 0 s; it plays once");
        s.loops = 1;
    }
    return Fire(s.onStart, root);
}

// Puts a slot at an absolute time, counted over its loops after the delay. The value is applied
// first, then come onUpdate, one onStepComplete per loop finished and last the completion
// callbacks. For a nested tween, root is the outermost sequence, and a lost target kills that
// whole sequence silently.
bool TweenSystem::MoveTo(uint32_t index, double elapsed, bool callbacks, Root root) {
    Slot& s = At(index);
    if (!s.started && !StartSlot(index, root)) return false;
    const double full = Full(s);
    const double e = Snap(s, std::clamp(elapsed, 0.0, full));
    const double old = s.elapsed;
    s.elapsed = e;
    if (s.isSequence) {
        if (!PlaySequence(index, old, e, callbacks, root)) return false;
    } else {
        if (!LinkAlive(s) || !s.body->Alive()) {
            KillSlot(root.index, true);
            return false;
        }
        const LoopPos lp = Split(s, e);
        // Something that lasts 0 s counts as finished, so its end value is applied on the first
        // move.
        float t = s.duration > 0 ? static_cast<float>(lp.pos / s.duration) : 1.0f;
        if (s.loopType == LoopType::Yoyo && (lp.loop & 1)) t = 1.0f - t;
        const int64_t increment = s.loopType == LoopType::Incremental ? lp.loop : 0;
        {
            DepthGuard guard(_callDepth);
            s.body->Apply(EaseAt(s, t), increment);
        }
        if (!RootOk(root)) return false;
    }
    if (!callbacks) {
        // A silent move sets the counters straight from the time, so going back to 0 lowers them
        // and a tween with a real duration can report its loops and completion again on the next
        // pass.
        s.completedLoops = CompletedAt(s, e);
        s.complete = s.loops > 0 && e >= full;
        return true;
    }
    if (!Fire(s.onUpdate, root)) return false;
    const int64_t done = CompletedAt(s, e);
    // A long step may cross several loops: with 0.1 s loops, going from 0 to 0.35 s applies the
    // value once but fires onStepComplete three times.
    while (s.completedLoops < done) {
        ++s.completedLoops;
        if (!Fire(s.onStepComplete, root)) return false;
    }
    if (s.loops > 0 && e >= full && !s.complete) return FireComplete(index, root);
    return true;
}

// Does not kill the slot: AdvanceRoot or CompleteRoot does that for a root, while a nested tween
// stays alive so that its sequence can rewind it.
bool TweenSystem::FireComplete(uint32_t index, Root root) {
    Slot& s = At(index);
    s.complete = true;
    if (std::function<void()>* finish = s.body->FinishCallback())
        if (!Fire(*finish, root)) return false;
    return Fire(s.onComplete, root);
}

float TweenSystem::EaseAt(const Slot& s, float t) const {
    return s.curve ? s.curve->Evaluate(t) : EaseValue(s.ease, t);
}

bool TweenSystem::Fire(std::function<void()>& callback, Root root) {
    if (callback) {
        // Moved out while it runs, so that the callback may replace itself or kill its tween.
        std::function<void()> f = std::move(callback);
        // A moved-from std::function is in an unspecified state, so it is emptied explicitly; the
        // test after the call can then tell whether the callback installed a replacement.
        callback = nullptr;
        {
            DepthGuard guard(_callDepth);
            try {
                f();
            } catch (const std::exception& e) {
                Log::Error("tween callback threw: {}", e.what());
            } catch (...) {
                Log::Error("tween callback threw an unknown exception");
            }
        }
        // Put back because onUpdate, onStepComplete and the callbacks of a looping sequence fire
        // more than once. The slot is still in place even if it was killed, as recycling waits.
        if (!callback) callback = std::move(f);
    }
    return RootOk(root);
}

// Sequences ---------------------------------------------------------------------------------

bool TweenSystem::PlaySequence(uint32_t index, double from, double to, bool callbacks, Root root) {
    Slot& s = At(index);
    const double d = s.duration;
    // Maps a place in a loop to the playhead, with the sequence's own ease and the Yoyo reversal
    // applied to the time its children see.
    auto head = [&](LoopPos lp) {
        float t = d > 0 ? static_cast<float>(lp.pos / d) : 1.0f;
        if (s.loopType == LoopType::Yoyo && (lp.loop & 1)) t = 1.0f - t;
        return static_cast<float>(d * EaseAt(s, t));
    };
    if (to < from) return Playhead(index, head(Split(s, to)), false, root);
    const LoopPos a = Split(s, from);
    const LoopPos b = Split(s, to);
    for (int64_t loop = a.loop;; ++loop) {
        const bool last = loop == b.loop;
        if (!Playhead(index, head({loop, last ? b.pos : d}), callbacks, root)) return false;
        if (last) break;
        // A new loop: Restart and Incremental play again from the start; Yoyo plays on
        // from where it is (backward after an even loop).
        if (s.loopType != LoopType::Yoyo && !Rewind(index, root)) return false;
        // Skips an even number of loops so that Yoyo keeps its direction. With b.loop at 100 and
        // loop 0 just played, loop becomes 98 and the increment makes it 99, odd like the loop 1
        // it replaces; with 101 it also goes on at 99 and then plays 100 and 101.
        if (b.loop - loop > kMaxLoopsPerFrame) loop = b.loop - 2 - ((b.loop - loop) & 1);
    }
    return true;
}

// Moves the children to sequence time `to`, in time order going forward and in reverse going
// backward, so that where several touch the same value the one latest in that direction wins.
bool TweenSystem::Playhead(uint32_t index, float to, bool callbacks, Root root) {
    SequenceBody& q = At(index).Seq();
    const bool forward = to >= q.head;
    q.head = to;
    const size_t n = q.children.size();
    for (size_t k = 0; k < n; ++k) {
        Child& c = q.children[forward ? k : n - 1 - k];
        if (c.slot == kNone) {
            if (!forward) {
                // Passing back over a callback does not fire it but arms it for the next forward
                // pass.
                if (to <= c.at) c.fired = false;
            } else if (to >= c.at && !c.fired) {
                // Marked even on a silent move, which therefore uses the callback up until it is
                // armed again.
                c.fired = true;
                if (callbacks && !Fire(c.callback, root)) return false;
            }
            continue;
        }
        Slot& cs = At(c.slot);
        // A tween not yet reached must not start, because starting captures the value it begins
        // from.
        if (!cs.started && to < c.at) continue;
        // Clamping lands a child exactly on its end or start when the playhead jumps past it: a
        // child at 1 s lasting 2 s gets 2 when the head is at 4 s.
        const float local = std::clamp(to - c.at, 0.0f, c.span);
        // A child that has not moved is not applied again; otherwise a finished tween would keep
        // overwriting later changes to the same value.
        if (c.visited && local == c.lastLocal) continue;
        c.visited = true;
        c.lastLocal = local;
        const double own = static_cast<double>(local) - cs.delay;
        if (!cs.started && own < -kEpsilon) continue;  // still in its own delay
        // Callbacks of nested tweens run just on forward moves, and the outer root is passed down
        // so that its death stops every level.
        if (!MoveTo(c.slot, std::max(own, 0.0), callbacks && forward, root)) return false;
    }
    return true;
}

// Takes the started children back to their beginnings without callbacks; their captured start
// values are kept, not read anew.
bool TweenSystem::Rewind(uint32_t index, Root root) {
    SequenceBody& q = At(index).Seq();
    // Latest first, so that the earliest tween's start value is what remains.
    for (size_t k = q.children.size(); k-- > 0;) {
        Child& c = q.children[k];
        c.fired = false;
        if (c.slot == kNone) continue;
        // If one tween moves x from 0 to 5 and a later one from 5 to 10, the later sets 5 first
        // and the earlier then leaves 0.
        if (At(c.slot).started && !MoveTo(c.slot, 0.0, false, root)) return false;
        // Recorded as already applied at 0, so Playhead leaves a started tween alone until its
        // time comes and it does not disturb the earlier ones.
        c.visited = At(c.slot).started;
        c.lastLocal = 0;
    }
    q.head = 0;
    return true;
}

// Returns the sequence if it may still be changed. A stale handle gives nullptr without a message;
// the other refusals are logged.
Slot* TweenSystem::EditSequence(uint32_t index, uint32_t generation, const char* what) {
    Slot* s = Find(index, generation);
    if (!s) return nullptr;
    // The parent stored this sequence's span when it was nested, so a later addition would not be
    // counted there.
    if (s->parent != kNone) {
        Log::Warning(
            "Sequence::{}: the sequence is inside another sequence; build it before "
            "nesting it",
            what);
        return nullptr;
    }
    if (s->started || s->delayElapsed > 0) {
        Log::Warning("Sequence::{}: the sequence has started playing; add to it before it plays",
                     what);
        return nullptr;
    }
    return s;
}

// Moves a tween into a sequence, which from then on controls it. Returns false and leaves both
// unchanged when the tween cannot be taken.
bool TweenSystem::AddChild(uint32_t seqIndex, Tween tween, float at, AddMode mode,
                           const char* what) {
    Slot& q = At(seqIndex);
    Slot* c = Find(tween._index, tween._generation);
    const char* problem = nullptr;
    if (!c)
        problem = "the tween is not active (completed, killed or never made)";
    else if (c == &q)
        problem = "a sequence cannot contain itself";
    else if (c->parent != kNone)
        problem = "the tween already belongs to a sequence";
    else if (c->started || c->delayElapsed > 0)
        problem = "the tween has already started playing";
    if (problem) {
        Log::Warning("Sequence::{}: {}; it is not added", what, problem);
        return false;
    }
    if (c->loops < 0) {
        Log::Warning("Sequence::{}: endless loops cannot play inside a sequence; it plays once",
                     what);
        // The span below has to be finite, or the sequence could not place its end.
        c->loops = 1;
    }
    if (c->speedBased) {
        Log::Warning(
            "Sequence::{}: a speed-based tween cannot play inside a sequence; its speed "
            "{} is used as seconds",
            what, c->duration);
        // The distance is not known until the tween starts, whereas the span is needed now;
        // clearing the flag stops StartSlot from converting the number.
        c->speedBased = false;
    }
    if (!(at >= 0.0f) || !std::isfinite(at)) {
        Log::Error("Sequence::{}: time {} is not a number of seconds >= 0; 0 s is used", what, at);
        at = 0.0f;
    }
    // From here on the tween is no root: the frame loop passes over it and Compact drops its entry
    // from the active list.
    c->parent = seqIndex;
    if (c->forceRealTime) q.forceRealTime = true;  // a time-scale tween keeps real time
    // A delay of 0.5 s and three loops of 1 s give a span of 3.5 s.
    const float span = c->delay + c->duration * static_cast<float>(std::max(1, c->loops));
    if (mode == AddMode::Prepend) {
        ShiftChildren(q, span);
        at = 0.0f;
    }
    SequenceBody& body = q.Seq();
    Child child;
    child.slot = tween._index;
    child.at = at;
    child.span = span;
    // upper_bound places the new child after those with an equal time, which keeps insertion order
    // among them.
    auto it = std::upper_bound(body.children.begin(), body.children.end(), at,
                               [](float t, const Child& ch) { return t < ch.at; });
    body.children.insert(it, std::move(child));
    // Lengthens the sequence only if this child ends later than the rest: in a 3 s sequence, a 1 s
    // tween inserted at 1 s changes nothing.
    q.duration = std::max(q.duration, at + span);
    body.lastInsert = at;
    return true;
}

void TweenSystem::AddCallback(uint32_t seqIndex, float at, std::function<void()> callback) {
    Slot& q = At(seqIndex);
    if (!(at >= 0.0f) || !std::isfinite(at)) {
        Log::Error("Sequence::InsertCallback: time {} is not a number of seconds >= 0; 0 s is used",
                   at);
        at = 0.0f;
    }
    SequenceBody& body = q.Seq();
    Child child;
    // The slot stays kNone, which is how Playhead recognises a callback.
    child.at = at;
    child.callback = std::move(callback);
    auto it = std::upper_bound(body.children.begin(), body.children.end(), at,
                               [](float t, const Child& ch) { return t < ch.at; });
    body.children.insert(it, std::move(child));
    // A callback beyond the last tween extends the sequence, as the playhead would otherwise stop
    // before reaching it.
    q.duration = std::max(q.duration, at);
    body.lastInsert = at;
}

// Makes room at the front: prepending 2 s to a 3 s sequence moves every child 2 s later and gives
// a duration of 5 s.
void TweenSystem::ShiftChildren(Slot& seq, float seconds) {
    SequenceBody& body = seq.Seq();
    for (Child& c : body.children) c.at += seconds;
    seq.duration += seconds;
    body.lastInsert += seconds;
}

// Killing and recycling --------------------------------------------------------------------

void TweenSystem::KillHandle(uint32_t index, uint32_t generation, bool complete, const char* what) {
    Slot* s = Find(index, generation);
    if (!s) return;
    if (s->parent != kNone) {
        Log::Warning("Tween::{}: the tween belongs to a sequence; control the sequence instead",
                     what);
        return;
    }
    if (complete)
        CompleteRoot(index);
    else
        KillSlot(index, false);
}

// The slot is marked dead before any callback runs, so a second kill from inside onKill returns
// early and old handles no longer match. The body is left intact because this may be called from
// one of its own callbacks. Nested tweens are killed before the parent's onKill fires.
void TweenSystem::KillSlot(uint32_t index, bool silent) {
    Slot& s = At(index);
    if (s.state != SlotState::Alive) return;
    s.state = SlotState::Dead;
    s.generation = 0;
    _dead.push_back(index);
    if (s.isSequence)
        for (Child& c : s.Seq().children)
            if (c.slot != kNone) KillSlot(c.slot, silent);
    // The empty root makes Fire return false, which is ignored here: nothing is left to continue.
    if (!silent) Fire(s.onKill, Root{kNone, 0});
}

void TweenSystem::Recycle() {
    if (_callDepth > 0 || _updating || _dead.empty()) return;
    // Resetting runs destructors of captured state, which may kill more tweens.
    DepthGuard guard(_callDepth);
    // Tweens killed by those destructors land in the emptied _dead and wait for a later call, so
    // the list being walked does not change.
    _recycling.swap(_dead);
    for (uint32_t index : _recycling) {
        Slot& s = At(index);
        // A finished sequence's children list, emptied, goes to the next sequence made: a
        // guard's turn cycle makes a new sequence every turn without allocating.
        if (s.isSequence && s.body && _spareChildren.size() < kMaxSpareChildLists) {
            std::vector<Child>& children = s.Seq().children;
            children.clear();
            _spareChildren.push_back(std::move(children));
        }
        ResetSlot(s);
        // Offered for reuse once the reset is done, since a destructor running in this loop might
        // itself make a tween.
        _free.push_back(index);
    }
    _recycling.clear();
}

// Shifts the entries that remain, so it must not run while PostRoutines or KillRoots walks the
// list by index; NewSlot checks _updating and _callDepth for that reason.
void TweenSystem::Compact() {
    auto gone = [this](const ActiveEntry& e) {
        const Slot* s = Find(e.index, e.generation);
        return !s || s->parent != kNone;
    };
    _active.erase(std::remove_if(_active.begin(), _active.end(), gone), _active.end());
}

// Queries and bulk control ---------------------------------------------------------------------

size_t TweenSystem::ActiveCount() const {
    size_t n = 0;
    for (const ActiveEntry& e : _active)
        if (const Slot* s = Find(e.index, e.generation); s && s->parent == kNone) ++n;
    return n;
}

// A null target matches every root. The result counts the roots asked to end, including a busy one
// whose completion is carried out when its running advance finishes.
int TweenSystem::KillRoots(const void* target, bool complete) {
    int killed = 0;
    const size_t n = _active.size();  // tweens made by callbacks meanwhile are spared
    for (size_t k = 0; k < n; ++k) {
        const ActiveEntry e = _active[k];
        const Slot* s = Find(e.index, e.generation);
        if (!s || s->parent != kNone || (target && s->target != target)) continue;
        ++killed;
        if (complete)
            CompleteRoot(e.index);
        else
            KillSlot(e.index, false);
    }
    return killed;
}

// A null target must not reach KillRoots, where it would mean every tween.
int TweenSystem::Kill(const void* target, bool complete) {
    return target ? KillRoots(target, complete) : 0;
}

int TweenSystem::KillAll(bool complete) {
    return KillRoots(nullptr, complete);
}

bool TweenSystem::IsTweening(const void* target) const {
    if (!target) return false;
    for (const ActiveEntry& e : _active)
        if (const Slot* s = Find(e.index, e.generation);
            s && s->parent == kNone && s->target == target)
            return true;
    return false;
}

}  // namespace engine
