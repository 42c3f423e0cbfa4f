/*
 * Builds tweens and sequences and controls them through small handles, while the state itself sits
 * in slots owned by TweenSystem. A factory takes a new slot, places in it a body that knows the
 * animated value, and returns the slot's index and generation as a handle. The handle's calls look
 * the slot up again by that pair and do nothing when the lookup fails. Options go straight into
 * the slot, and several are refused once the tween has started or belongs to a sequence. Factories
 * add the system when the engine has none, while the handles use only one that already exists.
 */
#include "engine/tween/tween.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/tween/tween_bodies.h"
#include "engine/tween/tween_internal.h"
#include "engine/tween/tween_system.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

using namespace tween_detail;

namespace {

// Handles only look: a handle never makes a system (a stale handle stays a no-op).
TweenSystem* ExistingSystem() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->GetSystem<TweenSystem>() : nullptr;
}

// For the factories and the default-ease calls, which need a system to work on and so may add it.
// Unlike ExistingSystem it asks for the current engine without a null test.
TweenSystem& System() {
    return Engine::Current().GetOrAddSystem<TweenSystem>();
}

// The test is written so that NaN fails it as well: -0.5, NaN and infinity are each logged and
// become 0, and 0 itself passes.
float Seconds(float v, const char* what, const char* field) {
    if (v >= 0.0f && std::isfinite(v)) return v;
    Log::Error("{}: {} {} is not a number of seconds >= 0; 0 s is used", what, field, v);
    return 0.0f;
}

}  // namespace

// Handles ----------------------------------------------------------------------------------

template <class Self>
Slot* TweenHandle<Self>::Look() const {
    // The slot is found afresh on each call and the pointer is not kept in the handle, so a handle
    // may outlive its tween.
    TweenSystem* sys = ExistingSystem();
    return sys ? sys->Find(_index, _generation) : nullptr;
}

// The gate for the setters and for Pause and Play. It returns null silently for a tween that is
// gone, and with a warning for one that has a parent. Options therefore have to be set before a
// tween is handed to a sequence: Append(t.SetDelay(1)) takes the delay, while calling
// t.SetDelay(1) after the Append is refused.
template <class Self>
Slot* TweenHandle<Self>::Edit(const char* what) const {
    Slot* s = Look();
    if (s && s->parent != kNone) {
        Log::Warning("Tween::{}: the tween belongs to a sequence; control the sequence instead",
                     what);
        return nullptr;
    }
    return s;
}

template <class Self>
Self TweenHandle<Self>::SetEase(Ease ease) const {
    // Drops a curve set earlier, so the last SetEase call wins whichever overload it was.
    if (Slot* s = Edit("SetEase")) {
        s->ease = ease;
        s->curve.reset();
    }
    return Me();
}

// Leaves the named ease in the slot untouched, so passing a null pointer removes the curve and the
// named ease is still there.
template <class Self>
Self TweenHandle<Self>::SetEase(std::shared_ptr<const EaseCurve> curve) const {
    if (Slot* s = Edit("SetEase")) s->curve = std::move(curve);
    return Me();
}

// Copies the curve, so the caller's object may go away. Where many tweens use one curve, the
// shared_ptr overload avoids a copy for each.
template <class Self>
Self TweenHandle<Self>::SetEase(const EaseCurve& curve) const {
    if (Slot* s = Edit("SetEase")) s->curve = std::make_shared<const EaseCurve>(curve);
    return Me();
}

template <class Self>
Self TweenHandle<Self>::SetDelay(float seconds) const {
    // Tested against delayDone, not started as in SetRelative and From. A second call before that
    // replaces the delay and does not add to it.
    if (Slot* s = Edit("SetDelay")) {
        if (s->delayDone)
            Log::Warning("Tween::SetDelay: the tween has started; the delay has no effect");
        else
            s->delay = Seconds(seconds, "Tween::SetDelay", "delay");
    }
    return Me();
}

template <class Self>
Self TweenHandle<Self>::SetLoops(int loops, LoopType type) const {
    if (Slot* s = Edit("SetLoops")) {
        // Negative counts are all stored as -1 and 0 becomes 1: -5 gives -1, 0 gives 1, 3 stays 3.
        // There is no test of started, so the loops can be changed on a running tween.
        s->loops = loops < 0 ? -1 : std::max(1, loops);
        s->loopType = type;
    }
    return Me();
}

template <class Self>
Self TweenHandle<Self>::SetUpdate(bool realTime) const {
    return SetUpdate(realTime ? UpdateType::RealTime : UpdateType::GameTime);
}

template <class Self>
Self TweenHandle<Self>::SetUpdate(UpdateType type) const {
    if (Slot* s = Edit("SetUpdate")) {
        // forceRealTime is set by Tweens::TimeScale. On game time such a tween would be paced by
        // the very value it changes, and could stall at a scale of 0.
        if (s->forceRealTime && type == UpdateType::GameTime)
            Log::Warning("Tween::SetUpdate: a time-scale tween always runs on real time");
        else
            s->update = type;
    }
    return Me();
}

template <class Self>
Self TweenHandle<Self>::SetRelative(bool relative) const {
    if (Slot* s = Edit("SetRelative")) {
        if (s->started)
            Log::Warning("Tween::SetRelative: the tween has started; it has no effect");
        else
            s->relative = relative;
    }
    return Me();
}

template <class Self>
Self TweenHandle<Self>::From() const {
    // From takes no argument, so no handle call takes it back. The sequence test comes first, and
    // the body is asked only for plain tweens.
    if (Slot* s = Edit("From")) {
        if (s->started)
            Log::Warning("Tween::From: the tween has started; it has no effect");
        else if (s->isSequence || !s->body->SupportsFrom())
            Log::Warning("Tween::From: this kind of tween cannot play from its end value");
        else
            s->from = true;
    }
    return Me();
}

template <class Self>
Self TweenHandle<Self>::SetSpeedBased(bool speedBased) const {
    if (Slot* s = Edit("SetSpeedBased")) {
        // A body with a finish callback is how a delayed call is recognised here. Passing false is
        // accepted for those kinds too, as it leaves them as they are.
        if (s->started)
            Log::Warning("Tween::SetSpeedBased: the tween has started; it has no effect");
        else if (speedBased && (s->isSequence || s->body->FinishCallback()))
            Log::Warning("Tween::SetSpeedBased: sequences and delayed calls have no speed");
        else
            s->speedBased = speedBased;
    }
    return Me();
}

// Replaces the target given at creation, which is the Transform for the transform factories and
// null for the getter and setter ones. It is stored as a bare address and not followed here.
template <class Self>
Self TweenHandle<Self>::SetTarget(const void* target) const {
    if (Slot* s = Edit("SetTarget")) s->target = target;
    return Me();
}

template <class Self>
Self TweenHandle<Self>::SetLink(SceneObject* object) const {
    // Holds the object's life token and not its address. Null removes a link made earlier.
    if (Slot* s = Edit("SetLink")) {
        if (object)
            s->link = object->LifeToken();
        else
            s->link.reset();
    }
    return Me();
}

// Each event has room for one callback: a second call replaces the first, and an empty function
// clears it. The same holds for the four setters that follow.
template <class Self>
Self TweenHandle<Self>::OnStart(std::function<void()> callback) const {
    if (Slot* s = Edit("OnStart")) s->onStart = std::move(callback);
    return Me();
}

template <class Self>
Self TweenHandle<Self>::OnUpdate(std::function<void()> callback) const {
    if (Slot* s = Edit("OnUpdate")) s->onUpdate = std::move(callback);
    return Me();
}

template <class Self>
Self TweenHandle<Self>::OnStepComplete(std::function<void()> callback) const {
    if (Slot* s = Edit("OnStepComplete")) s->onStepComplete = std::move(callback);
    return Me();
}

template <class Self>
Self TweenHandle<Self>::OnComplete(std::function<void()> callback) const {
    if (Slot* s = Edit("OnComplete")) s->onComplete = std::move(callback);
    return Me();
}

template <class Self>
Self TweenHandle<Self>::OnKill(std::function<void()> callback) const {
    if (Slot* s = Edit("OnKill")) s->onKill = std::move(callback);
    return Me();
}

// Passes index and generation straight to the system without going through Edit, so the warning
// for sequence members given there does not apply. The text names the call for the system;
// Complete does the same work as Kill(true) under its own name.
template <class Self>
void TweenHandle<Self>::Kill(bool complete) const {
    if (TweenSystem* sys = ExistingSystem())
        sys->KillHandle(_index, _generation, complete, complete ? "Kill(true)" : "Kill");
}

template <class Self>
void TweenHandle<Self>::Complete() const {
    if (TweenSystem* sys = ExistingSystem()) sys->KillHandle(_index, _generation, true, "Complete");
}

// Only flips a flag in the slot, so pausing twice needs just one Play. Being behind Edit, it
// cannot pause one member of a sequence by itself.
template <class Self>
void TweenHandle<Self>::Pause() const {
    if (Slot* s = Edit("Pause")) s->paused = true;
}

template <class Self>
void TweenHandle<Self>::Play() const {
    if (Slot* s = Edit("Play")) s->paused = false;
}

template <class Self>
bool TweenHandle<Self>::IsActive() const {
    return Look() != nullptr;
}

template <class Self>
bool TweenHandle<Self>::IsPlaying() const {
    const Slot* s = Look();
    // The flag is read from the root because a sequence member cannot be paused through its own
    // handle. A tween still waiting out its delay counts as playing. ExistingSystem is not null
    // here, since Look has just found a slot through it.
    return s && !ExistingSystem()->RootOf(*s).paused;
}

template <class Self>
float TweenHandle<Self>::Elapsed(bool includeLoops) const {
    const Slot* s = Look();
    if (!s) return 0.0f;
    // With includeLoops this is the running total; without it, Split reduces the total to the
    // position inside the current loop. A tween that is gone reports 0, so 0 alone does not mean
    // it has yet to begin.
    return static_cast<float>(includeLoops ? s->elapsed : Split(*s, s->elapsed).pos);
}

template <class Self>
float TweenHandle<Self>::Duration(bool includeLoops) const {
    const Slot* s = Look();
    if (!s) return 0.0f;
    return includeLoops ? static_cast<float>(Full(*s)) : s->duration;
}

template <class Self>
int TweenHandle<Self>::CompletedLoops() const {
    const Slot* s = Look();
    // The count is 64 bits wide and is capped at 2147483647 before the cast, so a very long run of
    // short loops cannot turn negative.
    return s ? static_cast<int>(std::min<int64_t>(s->completedLoops, 0x7fffffff)) : 0;
}

// The handle's members are defined in this source file, so other files can link only against the
// types instantiated here. A further handle type needs its own line.
template class TweenHandle<Tween>;
template class TweenHandle<Sequence>;

// Sequence building --------------------------------------------------------------------------

Sequence Sequence::Append(Tween tween) const {
    // Starts the tween at the sequence's present end. EditSequence returning null skips the
    // change, yet the handle is still returned so a chain of calls carries on.
    if (TweenSystem* sys = ExistingSystem())
        if (Slot* q = sys->EditSequence(_index, _generation, "Append"))
            sys->AddChild(_index, tween, q->duration, TweenSystem::AddMode::At, "Append");
    return *this;
}

Sequence Sequence::Prepend(Tween tween) const {
    // Differs from Insert(0, tween) in the mode: Prepend instead of At, with the same start time
    // of 0.
    if (TweenSystem* sys = ExistingSystem())
        if (sys->EditSequence(_index, _generation, "Prepend"))
            sys->AddChild(_index, tween, 0.0f, TweenSystem::AddMode::Prepend, "Prepend");
    return *this;
}

// Starts together with the latest addition, whose start time is kept in lastInsert, and not at the
// sequence's end.
Sequence Sequence::Join(Tween tween) const {
    if (TweenSystem* sys = ExistingSystem())
        if (Slot* q = sys->EditSequence(_index, _generation, "Join"))
            sys->AddChild(_index, tween, q->Seq().lastInsert, TweenSystem::AddMode::At, "Join");
    return *this;
}

Sequence Sequence::Insert(float atSeconds, Tween tween) const {
    if (TweenSystem* sys = ExistingSystem())
        if (sys->EditSequence(_index, _generation, "Insert"))
            sys->AddChild(_index, tween, atSeconds, TweenSystem::AddMode::At, "Insert");
    return *this;
}

Sequence Sequence::AppendInterval(float seconds) const {
    if (TweenSystem* sys = ExistingSystem()) {
        if (Slot* q = sys->EditSequence(_index, _generation, "AppendInterval")) {
            // lastInsert has to take the old end before the duration grows. With a duration of 2,
            // AppendInterval(1) leaves lastInsert at 2 and the duration at 3: a Join made next
            // starts with the interval at 2, an Append after it at 3.
            q->Seq().lastInsert = q->duration;
            q->duration += Seconds(seconds, "Sequence::AppendInterval", "interval");
        }
    }
    return *this;
}

Sequence Sequence::PrependInterval(float seconds) const {
    if (TweenSystem* sys = ExistingSystem())
        if (Slot* q = sys->EditSequence(_index, _generation, "PrependInterval"))
            sys->ShiftChildren(*q, Seconds(seconds, "Sequence::PrependInterval", "interval"));
    return *this;
}

Sequence Sequence::AppendCallback(std::function<void()> callback) const {
    if (TweenSystem* sys = ExistingSystem())
        if (Slot* q = sys->EditSequence(_index, _generation, "AppendCallback"))
            sys->AddCallback(_index, q->duration, std::move(callback));
    return *this;
}

// The time is handed on as given, unlike the interval lengths above, which go through Seconds
// first.
Sequence Sequence::InsertCallback(float atSeconds, std::function<void()> callback) const {
    if (TweenSystem* sys = ExistingSystem())
        if (sys->EditSequence(_index, _generation, "InsertCallback"))
            sys->AddCallback(_index, atSeconds, std::move(callback));
    return *this;
}

// Making tweens ------------------------------------------------------------------------------

template <class B, class... A>
Tween Tweens::Make(const char* what, float duration, const void* target, A&&... args) {
    // The common path of the tween factories. The slot must exist before the body can be built in
    // it, and the generation is read from that slot so the handle matches this use of it. The name
    // in what goes along for messages, and target may be null.
    TweenSystem& sys = System();
    const uint32_t index = sys.NewSlot(what, duration, target);
    Slot& s = sys.At(index);
    s.Emplace<B>(std::forward<A>(args)...);
    return Tween(index, s.generation);
}

Tween Tweens::DelayedCall(float seconds, std::function<void()> callback, bool realTime) {
    // The wait is the tween's duration and not its delay, so Duration reports it and SetDelay is
    // still free for use. Linear replaces whatever ease the slot came with.
    Tween t = Make<CallBody>("Tweens::DelayedCall", seconds, nullptr, std::move(callback));
    Slot& s = System().At(t._index);
    s.ease = Ease::Linear;
    if (realTime) s.update = UpdateType::RealTime;
    return t;
}

Sequence Tweens::Sequence() {
    TweenSystem& sys = System();
    // A sequence starts with no length and grows as things are added. Its ease is set to linear
    // below so that the children's times are not bent by another curve.
    const uint32_t index = sys.NewSlot("Tweens::Sequence", 0.0f, nullptr);
    Slot& s = sys.At(index);
    s.isSequence = true;
    s.ease = Ease::Linear;
    SequenceBody& body = s.Emplace<SequenceBody>();
    // Takes over a used list to save an allocation. The swap leaves the body's own empty list in
    // the pool, where pop_back drops it. Swap brings contents as well as capacity, so lists must
    // be emptied before they go into the pool.
    if (!sys._spareChildren.empty()) {
        body.children.swap(sys._spareChildren.back());
        sys._spareChildren.pop_back();
    }
    // Qualified because inside Tweens the plain name finds this member function and not the handle
    // class.
    return engine::Sequence(index, s.generation);
}

Tween Tweens::Float(std::function<float()> getter, std::function<void(float)> setter, float to,
                    float duration) {
    // Calling an empty std::function throws, and that would happen far from here while the tween
    // runs, so it is refused at once. The target is null because there is no object to name;
    // SetTarget can supply one. The next four factories follow the same pattern.
    if (!getter || !setter) {
        Log::Error("Tweens::Float: the getter or the setter is empty; no tween is made");
        return {};
    }
    return Make<ValueBody<float, FunctionAccess<float>>>(
        "Tweens::Float", duration, nullptr,
        FunctionAccess<float>{std::move(getter), std::move(setter)}, to);
}

Tween Tweens::Vec2(std::function<glm::vec2()> getter, std::function<void(glm::vec2)> setter,
                   glm::vec2 to, float duration) {
    if (!getter || !setter) {
        Log::Error("Tweens::Vec2: the getter or the setter is empty; no tween is made");
        return {};
    }
    return Make<ValueBody<glm::vec2, FunctionAccess<glm::vec2>>>(
        "Tweens::Vec2", duration, nullptr,
        FunctionAccess<glm::vec2>{std::move(getter), std::move(setter)}, to);
}

Tween Tweens::Vec3(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter,
                   glm::vec3 to, float duration) {
    if (!getter || !setter) {
        Log::Error("Tweens::Vec3: the getter or the setter is empty; no tween is made");
        return {};
    }
    return Make<ValueBody<glm::vec3, FunctionAccess<glm::vec3>>>(
        "Tweens::Vec3", duration, nullptr,
        FunctionAccess<glm::vec3>{std::move(getter), std::move(setter)}, to);
}

Tween Tweens::Color(std::function<glm::vec4()> getter, std::function<void(glm::vec4)> setter,
                    glm::vec4 to, float duration) {
    if (!getter || !setter) {
        Log::Error("Tweens::Color: the getter or the setter is empty; no tween is made");
        return {};
    }
    return Make<ValueBody<glm::vec4, FunctionAccess<glm::vec4>>>(
        "Tweens::Color", duration, nullptr,
        FunctionAccess<glm::vec4>{std::move(getter), std::move(setter)}, to);
}

Tween Tweens::Quat(std::function<glm::quat()> getter, std::function<void(glm::quat)> setter,
                   glm::quat to, float duration) {
    if (!getter || !setter) {
        Log::Error("Tweens::Quat: the getter or the setter is empty; no tween is made");
        return {};
    }
    // The end value is brought to unit length because only unit quaternions stand for pure
    // rotations. The getter's value is not normalised here.
    return Make<ValueBody<glm::quat, FunctionAccess<glm::quat>>>(
        "Tweens::Quat", duration, nullptr,
        FunctionAccess<glm::quat>{std::move(getter), std::move(setter)}, glm::normalize(to));
}

// The address of t doubles as the target, so the tween can be found by its Transform. The
// transform factories built on ValueBody differ mainly in the access type, which picks the
// property to read and write.
Tween Tweens::Move(Transform& t, glm::vec3 to, float duration) {
    return Make<ValueBody<glm::vec3, PositionAccess>>("Tweens::Move", duration, &t,
                                                      PositionAccess(t), to);
}

Tween Tweens::LocalMove(Transform& t, glm::vec3 to, float duration) {
    return Make<ValueBody<glm::vec3, LocalPositionAccess>>("Tweens::LocalMove", duration, &t,
                                                           LocalPositionAccess(t), to);
}

Tween Tweens::Rotate(Transform& t, glm::vec3 euler, float duration, RotateMode mode) {
    // Beyond360 tweens the three angles as plain numbers, so going from 0 to 720 passes through
    // 360 and makes two turns. The other branch turns the angles into a quaternion, where whole
    // turns vanish: 450 degrees about one axis ends up the same as 90.
    if (mode == RotateMode::Beyond360)
        return Make<ValueBody<glm::vec3, EulerAccess>>("Tweens::Rotate", duration, &t,
                                                       EulerAccess(t), euler);
    return Make<ValueBody<glm::quat, RotationAccess>>("Tweens::Rotate", duration, &t,
                                                      RotationAccess(t), EulerToQuat(euler));
}

Tween Tweens::Rotate(Transform& t, glm::quat to, float duration) {
    return Make<ValueBody<glm::quat, RotationAccess>>("Tweens::Rotate", duration, &t,
                                                      RotationAccess(t), glm::normalize(to));
}

Tween Tweens::LocalRotate(Transform& t, glm::vec3 euler, float duration, RotateMode mode) {
    if (mode == RotateMode::Beyond360)
        return Make<ValueBody<glm::vec3, LocalEulerAccess>>("Tweens::LocalRotate", duration, &t,
                                                            LocalEulerAccess(t), euler);
    return Make<ValueBody<glm::quat, LocalRotationAccess>>(
        "Tweens::LocalRotate", duration, &t, LocalRotationAccess(t), EulerToQuat(euler));
}

Tween Tweens::LocalRotate(Transform& t, glm::quat to, float duration) {
    return Make<ValueBody<glm::quat, LocalRotationAccess>>(
        "Tweens::LocalRotate", duration, &t, LocalRotationAccess(t), glm::normalize(to));
}

Tween Tweens::LookAt(Transform& t, glm::vec3 worldPoint, float duration, glm::vec3 up) {
    // The Transform is passed twice: its address as the target, and the object itself for the body
    // to work on.
    return Make<LookAtBody>("Tweens::LookAt", duration, &t, t, worldPoint, up);
}

Tween Tweens::Scale(Transform& t, glm::vec3 to, float duration) {
    return Make<ValueBody<glm::vec3, LocalScaleAccess>>("Tweens::Scale", duration, &t,
                                                        LocalScaleAccess(t), to);
}

Tween Tweens::Scale(Transform& t, float to, float duration) {
    return Scale(t, glm::vec3(to), duration);
}

Tween Tweens::ShakePosition(Transform& t, float duration, glm::vec3 strength, int vibrato,
                            float randomness, bool fadeOut) {
    constexpr const char* what = "Tweens::ShakePosition";
    // Checked here because both the slot and ShakeBody receive the duration, and the two must
    // agree.
    duration = Seconds(duration, what, "duration");
    if (vibrato < 1 || vibrato > 100) {
        Log::Error("{}: vibrato {} is outside 1..100 direction changes per second; clamped", what,
                   vibrato);
        vibrato = std::clamp(vibrato, 1, 100);
    }
    // Written as a negated range so that NaN is caught as well. 200 is clamped to 180, while NaN
    // and the infinities become 90, because clamping cannot mend a NaN.
    if (!(randomness >= 0.0f && randomness <= 180.0f)) {
        Log::Error("{}: randomness {} is outside 0..180 degrees; clamped", what, randomness);
        randomness = std::isfinite(randomness) ? std::clamp(randomness, 0.0f, 180.0f) : 90.0f;
    }
    // Unlike the settings above, strength has no sensible substitute, so the call returns an empty
    // handle.
    if (!std::isfinite(strength.x) || !std::isfinite(strength.y) || !std::isfinite(strength.z)) {
        Log::Error("{}: strength is not a finite vector; no tween is made", what);
        return {};
    }
    Tween shake =
        Make<ShakeBody>(what, duration, &t, t, duration, strength, vibrato, randomness, fadeOut);
    System().At(shake._index).ease = Ease::Linear;  // vibrato is per second of real progress
    return shake;
}

Tween Tweens::ShakePosition(Transform& t, float duration, float strength, int vibrato,
                            float randomness, bool fadeOut) {
    return ShakePosition(t, duration, glm::vec3(strength), vibrato, randomness, fadeOut);
}

Tween Tweens::Path(Transform& t, std::vector<glm::vec3> points, float duration,
                   const PathOptions& options) {
    constexpr const char* what = "Tweens::Path";
    // Only an empty list is refused here; a single point goes on to PathBody.
    if (points.empty()) {
        Log::Error("{}: no points; no tween is made", what);
        return {};
    }
    // Works on a copy, since the caller's options are const and may be shared between calls.
    PathOptions o = options;
    if (o.resolution < 1 || o.resolution > 200) {
        Log::Error("{}: resolution {} is outside 1..200 samples per segment; clamped", what,
                   o.resolution);
        o.resolution = std::clamp(o.resolution, 1, 200);
    }
    if (!(o.lookAhead >= 0.0001f && o.lookAhead <= 0.5f)) {
        Log::Error("{}: lookAhead {} is outside 0.0001..0.5 of the path length; clamped", what,
                   o.lookAhead);
        // 0 becomes 0.0001 and 2 becomes 0.5; NaN or an infinity falls back to 0.01.
        o.lookAhead = std::isfinite(o.lookAhead) ? std::clamp(o.lookAhead, 0.0001f, 0.5f) : 0.01f;
    }
    return Make<PathBody>(what, duration, &t, t, std::move(points), o);
}

Tween Tweens::Jump(Transform& t, glm::vec3 to, float jumpHeight, int jumps, float duration) {
    constexpr const char* what = "Tweens::Jump";
    // Bad counts and heights are replaced and the tween is still made. A negative height is finite
    // and passes unchanged.
    if (jumps < 1) {
        Log::Error("{}: {} jumps; at least 1 is made", what, jumps);
        jumps = 1;
    }
    if (!std::isfinite(jumpHeight)) {
        Log::Error("{}: jump height {} is not a finite number of units; 0 is used", what,
                   jumpHeight);
        jumpHeight = 0.0f;
    }
    return Make<JumpBody>(what, duration, &t, t, to, jumpHeight, jumps);
}

Tween Tweens::TimeScale(float to, float duration) {
    if (!(to >= 0.0f) || !std::isfinite(to)) {
        Log::Error("Tweens::TimeScale: time scale {} is not a finite number >= 0; 0 is used", to);
        to = 0.0f;
    }
    Tween t = Make<ValueBody<float, TimeScaleAccess>>("Tweens::TimeScale", duration, nullptr,
                                                      TimeScaleAccess{}, to);
    Slot& s = System().At(t._index);
    // Both writes matter: the flag makes SetUpdate refuse game time later, and update selects real
    // time now. They go directly into the slot that Make has just filled.
    s.forceRealTime = true;
    s.update = UpdateType::RealTime;
    return t;
}

// Control ------------------------------------------------------------------------------------

int Tweens::Kill(const void* target, bool complete) {
    // With no system there is nothing to kill, so the answer is 0 and none is created. KillAll,
    // IsTweening and ActiveCount work the same way.
    TweenSystem* sys = ExistingSystem();
    return sys ? sys->Kill(target, complete) : 0;
}

int Tweens::KillAll(bool complete) {
    TweenSystem* sys = ExistingSystem();
    return sys ? sys->KillAll(complete) : 0;
}

bool Tweens::IsTweening(const void* target) {
    TweenSystem* sys = ExistingSystem();
    return sys && sys->IsTweening(target);
}

int Tweens::ActiveCount() {
    TweenSystem* sys = ExistingSystem();
    return sys ? static_cast<int>(sys->ActiveCount()) : 0;
}

// The default is kept in the system, so setting it adds one if needed, and so does merely reading
// it through DefaultEase.
void Tweens::SetDefaultEase(Ease ease) {
    System().SetDefaultEase(ease);
}

Ease Tweens::DefaultEase() {
    return System().DefaultEase();
}

}  // namespace engine
