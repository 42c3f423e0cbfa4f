#pragma once
// Tweens and sequences: values that move over time with an ease, driven once per frame by
// the TweenSystem (frame phase "systems", after routines and before physics).
//
//   _handle.Kill();
//   _handle = Tweens::Move(t, target, 0.4f).SetEase(Ease::OutQuad).OnComplete([this] { ... });
//
// Timing
//   A tween advances in every frame after it is made, including the frame it is made in
//   when that happens before the tween phase (in Update or in a routine). Tweens made by
//   tween callbacks start advancing the next frame. Game-time tweens advance by the game
//   delta (a time scale of 0 freezes them); real-time ones (SetUpdate(true)) by the
//   unscaled delta. The delay runs first, once (not repeated by loops); then the start
//   values are captured (the transform's position when the move begins, not when it was
//   made), OnStart fires and the tween plays. Completion is exact: a 1 s tween stepped
//   ten times by 0.1 s completes on the tenth step with its end value.
//   A tween always ends when it completes (there is no keep-alive): it is then killed and
//   its handle goes stale.
//
// Handles
//   Tween and Sequence are small value handles into pooled storage, checked by a
//   generation number: a handle stays safe to use after its tween ended (every call is a
//   no-op, IsActive() is false), and a default-constructed handle is such a stale handle.
//   Setters return the handle, so calls chain.
//
// Sequences
//   Tweens added to a sequence belong to it: their own handles' setters and controls
//   (Kill, Pause, ...) do nothing but log a warning; their delay and loops (finite only)
//   are kept and count towards their length; their own update type and pause are ignored.
//   A nested tween captures its start values when the sequence reaches it. Add to a
//   sequence before it plays (a sequence that has started refuses additions).
//   Callbacks of nested tweens and InsertCallback callbacks fire while the sequence plays
//   forward; while it plays backward (yoyo loops) only values are applied. Incremental
//   loops on a sequence behave like Restart. A time-scale tween inside a sequence makes
//   the sequence run on real time. Killing a sequence kills its tweens (their OnKill fire
//   before the sequence's).
//
// Targets and liveness
//   Transform tweens have their transform as target; any tween can be given one with
//   SetTarget, and Tweens::Kill(target) kills the tweens with that target (sequences by
//   their own target, not their children's). A transform tween whose object has been
//   destroyed is killed silently (no OnComplete, no OnKill) the next time the tween system
//   runs; so is a tween linked with SetLink(object) to an object that has been destroyed.
//   Inside a sequence, a destroyed target kills the whole sequence silently when the
//   sequence reaches that tween (its callbacks may well refer to the same object).
//
// Field of view and fades
//   Cameras' field of view and canvas groups' alpha are tweened as floats through their
//   getter and setter: Tweens::Float([cam] { return cam->FieldOfView(); },
//   [cam](float v) { cam->SetFieldOfView(v); }, 40.0f, 0.3f). Give the owner as SetTarget
//   or SetLink so the tween dies with it.
//
// Cost
//   Making a tween takes a pooled slot (the pool grows and never shrinks); callbacks are
//   std::function, so a lambda capturing more than 16 bytes allocates once when it is set.
//   Running tweens allocate nothing per frame.

#include "engine/tween/ease.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

class SceneObject;
class Transform;
class TweenSystem;
class Tweens;
class Tween;
class Sequence;
namespace tween_detail {
struct Slot;
}

enum class LoopType : uint8_t {
    Restart,      // every loop plays from the start value to the end value
    Yoyo,         // odd loops play backward (the ease mirrored in time)
    Incremental,  // every loop continues from where the last ended (end - start added)
};

// Which clock advances a tween.
enum class UpdateType : uint8_t {
    GameTime,  // scaled by the time scale; stops at a time scale of 0
    RealTime,  // unscaled: menus, pauses, the time-scale tween itself
};

// How a rotation to Euler angles travels.
enum class RotateMode : uint8_t {
    Fast,       // the shortest way to the end rotation (slerp); never more than 180 degrees
    Beyond360,  // the Euler angles are interpolated as numbers: 0 -> 720 spins twice
};

struct PathOptions {
    // Arc-length samples per segment between two points (1..200). More gives a steadier
    // speed on sharply curved paths; 10 keeps it within about 2 % on tight corners.
    int resolution = 10;
    // Turns the transform to face along the path as it moves.
    bool orientToPath = false;
    // How far ahead the transform looks when orienting, as a fraction of the whole path
    // length (0.0001..0.5).
    float lookAhead = 0.01f;
    glm::vec3 up{0.0f, 1.0f, 0.0f};
    // Points (and orientation) in the parent's space instead of the world.
    bool local = false;
};

// Options and controls shared by Tween and Sequence. Setters return the handle itself.
template <class Self>
class TweenHandle {
public:
    // Options --------------------------------------------------------------------------
    // Default: Tweens::DefaultEase() (OutQuad) for tweens; Linear for sequences, delayed
    // calls and shakes.
    Self SetEase(Ease ease) const;
    // A sampled curve; one shared curve may serve many tweens.
    Self SetEase(std::shared_ptr<const EaseCurve> curve) const;
    Self SetEase(const EaseCurve& curve) const;
    // Seconds (>= 0) before the tween starts, once; on the tween's own clock.
    Self SetDelay(float seconds) const;
    // Number of plays (1 = once, the default); -1 loops forever. 0 counts as 1.
    Self SetLoops(int loops, LoopType type = LoopType::Restart) const;
    // true = real (unscaled) time, false = game time (the default).
    Self SetUpdate(bool realTime) const;
    Self SetUpdate(UpdateType type) const;
    // The end value is an offset from the start value (vectors and floats are added;
    // rotations are applied on top of the start rotation, in the object's own axes; a path
    // is offset by the start position). Set before the tween starts.
    Self SetRelative(bool relative = true) const;
    // Plays from the given value to the current one instead. The from value is applied when
    // the tween starts (after its delay). Value, move, rotate, look-at, scale and jump
    // tweens; not shakes, paths or sequences. Set before the tween starts.
    Self From() const;
    // The duration given at creation is read as a speed (units per second; degrees per
    // second for rotations; the path's arc length for paths) and the duration is
    // computed when the tween starts. Root tweens only, not shakes or delayed calls.
    Self SetSpeedBased(bool speedBased = true) const;
    // Any pointer to kill the tween by (Tweens::Kill(target)); transform tweens already
    // have their transform.
    Self SetTarget(const void* target) const;
    // Kills the tween silently once the object has been destroyed.
    Self SetLink(SceneObject* object) const;

    // Callbacks (each replaces the one set before) ----------------------------------------
    // When the tween starts, after its delay and the capture of its start values.
    Self OnStart(std::function<void()> callback) const;
    // Every frame the tween advances, after its value was applied.
    Self OnUpdate(std::function<void()> callback) const;
    // Each time one loop completes (the last one too).
    Self OnStepComplete(std::function<void()> callback) const;
    // Once, when the tween reaches its end (also through Complete and Kill(true)).
    Self OnComplete(std::function<void()> callback) const;
    // When the tween goes: completed or killed (not when its target was destroyed).
    Self OnKill(std::function<void()> callback) const;

    // Controls (no-ops on a stale handle; warnings on a tween inside a sequence) -----------
    // Ends the tween; with complete = true it first jumps to its end value and fires
    // OnStepComplete and OnComplete. An infinitely looping tween completes its current loop.
    void Kill(bool complete = false) const;
    // Same as Kill(true).
    void Complete() const;
    void Pause() const;
    void Play() const;

    // Queries (also on tweens inside a sequence) ------------------------------------------
    // True until the tween completes or is killed.
    bool IsActive() const;
    // Active and not paused (true during the delay too). A nested tween follows its sequence.
    bool IsPlaying() const;
    // Seconds played since the delay ended; with includeLoops = false, within the current loop.
    float Elapsed(bool includeLoops = true) const;
    // Seconds of one loop, or of all loops (infinity for infinite loops). A speed-based tween
    // reports its speed until it starts.
    float Duration(bool includeLoops = true) const;
    int CompletedLoops() const;

    // Same tween (both stale counts as different unless they were the same handle).
    bool operator==(const TweenHandle& o) const {
        return _index == o._index && _generation == o._generation;
    }

protected:
    TweenHandle() = default;
    TweenHandle(uint32_t index, uint32_t generation) : _index(index), _generation(generation) {}
    Self Me() const { return static_cast<const Self&>(*this); }
    // The slot when the handle is live and the tween not nested; logs for nested tweens.
    tween_detail::Slot* Edit(const char* what) const;
    // The slot when the handle is live.
    tween_detail::Slot* Look() const;

    friend class TweenSystem;
    uint32_t _index = 0;
    uint32_t _generation = 0;  // 0: no tween
};

class Tween : public TweenHandle<Tween> {
public:
    Tween() = default;

private:
    friend class TweenSystem;
    friend class Tweens;
    friend class Sequence;
    Tween(uint32_t index, uint32_t generation) : TweenHandle(index, generation) {}
};

// A timeline of tweens, intervals and callbacks. Times are seconds from the sequence's start.
class Sequence : public TweenHandle<Sequence> {
public:
    Sequence() = default;

    // Adds the tween at the end of the sequence.
    Sequence Append(Tween tween) const;
    // Adds the tween at the start, moving everything else later by its length.
    Sequence Prepend(Tween tween) const;
    // Adds the tween at the time of the last tween, interval or callback added (so it plays
    // together with the last appended one).
    Sequence Join(Tween tween) const;
    // Adds the tween at a time (seconds >= 0); later Joins join it.
    Sequence Insert(float atSeconds, Tween tween) const;
    // Seconds (>= 0) of nothing at the end, or at the start (moving everything later).
    Sequence AppendInterval(float seconds) const;
    Sequence PrependInterval(float seconds) const;
    // A callback at the end of the sequence so far, or at a time (seconds >= 0).
    Sequence AppendCallback(std::function<void()> callback) const;
    Sequence InsertCallback(float atSeconds, std::function<void()> callback) const;

    // A sequence can be kept in, or appended as, a Tween handle.
    operator Tween() const { return Tween(_index, _generation); }

private:
    friend class TweenSystem;
    friend class Tweens;
    Sequence(uint32_t index, uint32_t generation) : TweenHandle(index, generation) {}
};

extern template class TweenHandle<Tween>;
extern template class TweenHandle<Sequence>;

// Makes tweens on the current engine's TweenSystem (added on first use).
class Tweens {
public:
    // Calls `callback` after `seconds` (game seconds unless realTime).
    static Tween DelayedCall(float seconds, std::function<void()> callback, bool realTime = false);
    static engine::Sequence Sequence();

    // Values through a getter and a setter; durations in seconds (>= 0).
    static Tween Float(std::function<float()> getter, std::function<void(float)> setter, float to,
                       float duration);
    static Tween Vec2(std::function<glm::vec2()> getter, std::function<void(glm::vec2)> setter,
                      glm::vec2 to, float duration);
    static Tween Vec3(std::function<glm::vec3()> getter, std::function<void(glm::vec3)> setter,
                      glm::vec3 to, float duration);
    // Colours (or any vec4), channel by channel.
    static Tween Color(std::function<glm::vec4()> getter, std::function<void(glm::vec4)> setter,
                       glm::vec4 to, float duration);
    // Rotations, by slerp (the shortest way).
    static Tween Quat(std::function<glm::quat()> getter, std::function<void(glm::quat)> setter,
                      glm::quat to, float duration);

    // Transforms (the transform is the target) -------------------------------------------
    static Tween Move(Transform& transform, glm::vec3 to, float duration);
    static Tween LocalMove(Transform& transform, glm::vec3 to, float duration);
    // To world Euler angles (degrees, Z then X then Y) or a world rotation.
    static Tween Rotate(Transform& transform, glm::vec3 eulerDegrees, float duration,
                        RotateMode mode = RotateMode::Fast);
    static Tween Rotate(Transform& transform, glm::quat to, float duration);
    static Tween LocalRotate(Transform& transform, glm::vec3 eulerDegrees, float duration,
                             RotateMode mode = RotateMode::Fast);
    static Tween LocalRotate(Transform& transform, glm::quat to, float duration);
    // Turns the forward axis (+Z) towards a world point (taken when the tween starts).
    static Tween LookAt(Transform& transform, glm::vec3 worldPoint, float duration,
                        glm::vec3 up = glm::vec3(0.0f, 1.0f, 0.0f));
    // Local scale.
    static Tween Scale(Transform& transform, glm::vec3 to, float duration);
    static Tween Scale(Transform& transform, float to, float duration);
    // Shakes the local position around where it was when the shake started and returns
    // there. strength: largest offset per axis (units; 0 on an axis keeps it still);
    // vibrato: direction changes per second (1..100); randomness: how far (degrees, 0..180)
    // each new direction may turn away from the opposite of the last; fadeOut: the
    // offsets shrink to 0 over the duration. Uses the engine's seeded random generator.
    static Tween ShakePosition(Transform& transform, float duration, glm::vec3 strength,
                               int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);
    static Tween ShakePosition(Transform& transform, float duration, float strength = 1.0f,
                               int vibrato = 10, float randomness = 90.0f, bool fadeOut = true);
    // Moves through the points along a Catmull-Rom curve that starts at the transform's
    // position when the tween starts and ends at the last point, at an even speed along
    // the curve (with a Linear ease). At least one point.
    static Tween Path(Transform& transform, std::vector<glm::vec3> points, float duration,
                      const PathOptions& options = {});
    // Hops `jumps` times (>= 1) to a world position; jumpHeight (units) above the straight
    // line from start to end at the top of each hop. Ends exactly at the target.
    static Tween Jump(Transform& transform, glm::vec3 to, float jumpHeight, int jumps,
                      float duration);

    // The engine's time scale (Time::SetTimeScale), to a value >= 0. Always runs on real
    // time (SetUpdate(false) is refused), so it keeps moving while the game is slowed.
    static Tween TimeScale(float to, float duration);

    // Control ----------------------------------------------------------------------------
    // Kills the tweens and sequences whose target is `target`; the number killed.
    static int Kill(const void* target, bool complete = false);
    static int KillAll(bool complete = false);
    // Whether an active tween or sequence has the target (tweens inside sequences do not
    // count, as for Kill).
    static bool IsTweening(const void* target);
    // Active tweens and sequences (tweens inside sequences not counted).
    static int ActiveCount();
    // The ease of tweens made from now on in the current engine (not sequences, delayed
    // calls or shakes). OutQuad at first.
    static void SetDefaultEase(Ease ease);
    static Ease DefaultEase();

private:
    template <class B, class... A>
    static Tween Make(const char* what, float duration, const void* target, A&&... args);
};

}  // namespace engine
