/*
 * Runs the frame and keeps the scene objects, behaviours, routines, scene loads, time and input it
 * works on. Step drives it all: input, clocks, starts, updates, routines, fixed steps, late
 * updates and end-of-frame routines, then queued destruction, scene loads, compaction and
 * rendering. Destroy and LoadScene only leave a request, which Step carries out after the
 * callbacks, so that objects do not vanish under running code. The static facades for time, input,
 * screen and random numbers act on the engine in g_current, and asking for one when there is none
 * ends the process.
 */
#include "engine/core/engine.h"

#include "engine/core/log.h"

#include <glm/common.hpp>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <exception>

namespace engine {
namespace {
// The engine the facades read, not owned. The constructor, MakeCurrent and each Step set it.
Engine* g_current = nullptr;
// A routine id holds the slot index plus one in its low 20 bits and a generation number in the
// upper 12.
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;
}  // namespace

// One chain of nested routines. `top` is the innermost, the only one that gets resumed, and its
// callers hang off it through promise().parent. An empty `top` marks a free slot.
struct Engine::RoutineSlot {
    uint32_t id = 0;
    Behaviour* owner = nullptr;
    Routine::Handle top;
    WaitKind wait = WaitKind::None;
    // The first frame count at which the chain may be resumed.
    uint64_t readyFrame = 0;
    // A point on the game or real clock, unlike the promise's `until`, which is a length of time.
    double until = 0;
    // Set while the coroutine is on the call stack, when its frame must not be destroyed. A stop
    // asked for in that time only sets stopRequested.
    bool running = false;
    bool stopRequested = false;
};

// Routine promise ----------------------------------------------------------------------

void Routine::promise_type::unhandled_exception() {
    // Rethrowing recovers the type of the current exception. Returning normally sends the
    // coroutine on to its final suspend, so the exception does not travel up into Step.
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error("routine ended by an exception: {}", e.what());
    } catch (...) {
        Log::Error("routine ended by an unknown exception");
    }
}

// Each overload only notes in the promise what to wait for and suspends; AfterResume reads the
// note once control is back in the engine.
std::suspend_always Routine::promise_type::await_transform(WaitForFrame) {
    wait = WaitKind::Frame;
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForEndOfFrame) {
    wait = WaitKind::EndOfFrame;
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    wait = WaitKind::GameTime;
    // Still a length; AfterResume adds the clock to it.
    until = w.seconds;
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitForRealSeconds w) {
    wait = WaitKind::RealTime;
    until = w.seconds;
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitUntil w) {
    wait = WaitKind::Until;
    // Moved into the promise, so it lives as long as the coroutine frame; ResumeRoutines calls it
    // from there.
    condition = std::move(w.condition);
    return {};
}
std::suspend_always Routine::promise_type::await_transform(WaitWhile w) {
    wait = WaitKind::While;
    condition = std::move(w.condition);
    return {};
}
// Takes the child's handle over but does not run it. AfterResume starts it, so nested routines run
// from a loop there and not from inside the parent.
std::suspend_always Routine::promise_type::await_transform(Routine&& c) {
    wait = WaitKind::Child;
    child = c.Release();
    return {};
}

Routine& Routine::operator=(Routine&& o) noexcept {
    // Without this test a self-move would destroy the coroutine and keep its dead handle.
    if (this != &o) {
        if (_h) _h.destroy();
        _h = o._h;
        o._h = {};
    }
    return *this;
}

Routine::~Routine() {
    if (_h) _h.destroy();
}

// Facades ------------------------------------------------------------------------------

float Time::DeltaTime() {
    // Fixed-step code gets the fixed length from the same call, so a helper shared by Update and
    // FixedUpdate moves things correctly in both.
    const TimeState& t = Engine::Current().GetTime();
    return t.inFixedStep ? t.fixedDeltaTime : t.deltaTime;
}
float Time::UnscaledDeltaTime() {
    return Engine::Current().GetTime().unscaledDeltaTime;
}
float Time::FixedDeltaTime() {
    return Engine::Current().GetTime().fixedDeltaTime;
}
void Time::SetFixedDeltaTime(float s) {
    // Zero, negative and NaN values are ignored without a message: Step cuts time into pieces of
    // this length and takes a remainder by it.
    if (s > 0) Engine::Current().GetTime().fixedDeltaTime = s;
}
double Time::GameTime() {
    return Engine::Current().GetTime().gameTime;
}
double Time::RealTime() {
    return Engine::Current().GetTime().realTime;
}
float Time::TimeScale() {
    return Engine::Current().GetTime().timeScale;
}
void Time::SetTimeScale(float scale) {
    // Written as a negation so that NaN is refused as well. Zero is allowed and stops game time
    // while real time runs on.
    if (!(scale >= 0)) {
        Log::Error("Time: time scale {} refused; it must be 0 or more", scale);
        return;
    }
    Engine::Current().GetTime().timeScale = scale;
}
uint64_t Time::FrameCount() {
    return Engine::Current().GetTime().frameCount;
}
bool Time::InFixedStep() {
    return Engine::Current().GetTime().inFixedStep;
}

bool Input::PointerHeld() {
    return Engine::Current().GetInput().held;
}
bool Input::PointerPressed() {
    // Pressed and released can both be true in one frame, when a quick tap began and ended between
    // two steps.
    return Engine::Current().GetInput().pressedThisFrame;
}
bool Input::PointerReleased() {
    return Engine::Current().GetInput().releasedThisFrame;
}
glm::vec2 Input::PointerPosition() {
    return Engine::Current().GetInput().position;
}
bool Input::PointerOverUi() {
    return Engine::Current().GetInput().consumedByUi;
}
bool Input::GetKey(Key k) {
    // The key indexes the array directly, so it has to be a value below Key::Count.
    return Engine::Current().GetInput().keys[static_cast<int>(k)];
}
bool Input::GetKeyDown(Key k) {
    return Engine::Current().GetInput().keysDown[static_cast<int>(k)];
}
bool Input::GetKeyUp(Key k) {
    return Engine::Current().GetInput().keysUp[static_cast<int>(k)];
}
int Screen::Width() {
    return Engine::Current().ScreenWidth();
}
int Screen::Height() {
    return Engine::Current().ScreenHeight();
}

// Engine -------------------------------------------------------------------------------

Engine::Engine(const EngineConfig& config) : _config(config), _random(config.seed) {
    // Computed without window insets, which are not known yet; SetSafeInsets computes the layout
    // again.
    _layout =
        ScreenLayout::Compute(_config.screenWidth, _config.screenHeight, _config.maxPlayAspect);
    _time.fixedDeltaTime = config.fixedDeltaTime;
    _time.maxFixedStepsPerFrame = config.maxFixedStepsPerFrame;
    _time.maximumDeltaTime = config.maximumDeltaTime;
    // Remembered so that the destructor can hand the facades back to the engine that was current
    // before.
    _previousCurrent = g_current;
    g_current = this;
    _behaviours.reserve(1024);
    _startQueue.reserve(256);
    _startScratch.reserve(256);
}

Engine::~Engine() {
    Engine* saved = g_current;
    g_current = this;  // behaviours' OnDestroy may read the facades
    // Routines go first, so locals in their frames are destroyed while the scene objects still
    // exist.
    for (size_t i = 0; i < _routines.size(); ++i)
        if (_routines[i].top) FreeSlot(i);
    // OnDestroy may create new objects, hence the repeat; eight rounds stop callbacks that would
    // go on for ever.
    for (int guard = 0; guard < 8 && !_objects.empty(); ++guard) {
        for (SceneObject* root : RootObjects())
            if (root->IsAlive()) DestroyNow(root);
    }
    // Cleared after the objects, so the systems are still there for OnDestroy callbacks.
    _systems.clear();
    // If another engine was current when this one began to die, it stays current; otherwise the
    // earlier one returns.
    g_current = saved == this ? _previousCurrent : saved;
}

Engine& Engine::Current() {
    if (!g_current) {
        Log::Error("no engine is running");
        std::abort();
    }
    return *g_current;
}

Engine* Engine::CurrentOrNull() {
    return g_current;
}
void Engine::MakeCurrent() {
    g_current = this;
}

bool Engine::IsDebugBuild() {
#ifdef NDEBUG
    // NDEBUG is read where this source is compiled, so the answer does not depend on the caller's
    // build.
    return false;
#else
    return true;
#endif
}

void Engine::SetScreenSize(int width, int height) {
    // A minimised window can report 0, and the layout works with proportions, so each side is held
    // at 1 or more.
    _config.screenWidth = std::max(1, width);
    _config.screenHeight = std::max(1, height);
    _layout = ScreenLayout::Compute(_config.screenWidth, _config.screenHeight,
                                    _config.maxPlayAspect, _windowInsets);
}

void Engine::SetSafeInsets(const SafeInsets& windowInsets) {
    _windowInsets = windowInsets;
    // Passes the unchanged size only to have the layout computed again with the new insets.
    SetScreenSize(_config.screenWidth, _config.screenHeight);
}

void Engine::QueueWindowPointer(const PointerEvent& e) {
    const PixelRect& area = _layout.playArea;
    if (e.action == PointerAction::Down) {
        // Every press starts a gesture afresh: a release lost outside the window never
        // leaves the pointer stuck.
        _windowGestureHeld = true;
        // A press that starts on the bars drops its whole gesture, the release included. One that
        // starts in the play area keeps its moves and its release even outside.
        _windowGestureDropped = !_layout.InPlayArea(e.position);
        if (_windowGestureDropped) return;
    } else if (e.action == PointerAction::Up) {
        // Copied before the reset, since a release ends the gesture whether or not it is passed
        // on.
        const bool dropped = _windowGestureDropped;
        _windowGestureHeld = false;
        _windowGestureDropped = false;
        if (dropped) return;
    } else if (_windowGestureDropped) {
        return;
    } else if (!_windowGestureHeld && !_layout.InPlayArea(e.position)) {
        return;  // hovering over the bars
    }
    // In an 800 x 600 play area, a drag that maps to x = 900 ends up at 799.5, half a pixel inside
    // the edge.
    glm::vec2 p = _layout.WindowToPlay(e.position);
    // Kept inside the play area (a drag that runs off its edge stays on it).
    p = glm::clamp(p, glm::vec2(0.0f),
                   glm::vec2(static_cast<float>(area.width), static_cast<float>(area.height)) -
                       glm::vec2(0.5f));
    QueuePointer({e.action, p});
}

// Objects --------------------------------------------------------------------------------

SceneObject* Engine::CreateObject(std::string name, Transform* parent) {
    auto o = std::make_unique<SceneObject>(*this, std::move(name));
    SceneObject* raw = o.get();
    // The object's place in _objects. DestroyNow relies on it to remove in constant time and
    // updates it for the object it moves.
    raw->_index = _objects.size();
    _objects.push_back(std::move(o));
    if (parent) raw->_transform.SetParent(parent, false);
    return raw;
}

void Engine::Destroy(SceneObject* object) {
    // The pending test makes a second call, or a call on a descendant of something already queued,
    // do nothing.
    if (!object || !object->IsAlive() || object->_destroyPending) return;
    // Marks the whole subtree but queues only its top; DestroyNow takes the children down with it.
    std::vector<Transform*> stack{&object->_transform};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->_owner->_destroyPending = true;
        for (Transform* c : t->_children) stack.push_back(c);
    }
    _destroyQueue.push_back(object);
}

void Engine::Destroy(SceneObject* object, float seconds) {
    if (!object || !object->IsAlive()) return;
    if (seconds <= 0) {
        Destroy(object);
        return;
    }
    // Holds a Ref and not a raw pointer, so ProcessDestroys can tell that the object went earlier.
    // The deadline is in game time: a pause holds it back.
    _delayedDestroys.push_back({Ref<SceneObject>(object), _time.gameTime + seconds});
}

void Engine::Destroy(Component* component) {
    if (!component || !component->IsAlive() || component->_destroyPending) return;
    component->_destroyPending = true;
    _componentDestroyQueue.push_back(component);
}

void Engine::DontDestroyOnLoad(SceneObject* object) {
    if (!object) return;
    // Set on the root, because TearDownScene looks at roots alone.
    object->_transform.Root()._owner->_surviveSceneLoad = true;
}

bool Engine::SurvivesSceneLoad(const SceneObject& object) const {
    // Climbs the parents afresh at each call, so moving an object under another root can change
    // the answer.
    const Transform* t = &object.GetTransform();
    while (t->Parent()) t = t->Parent();
    return t->GetSceneObject()._surviveSceneLoad;
}

SceneObject* Engine::Find(std::string_view name) const {
    // With duplicate names the first in the list wins. That need not be the oldest, since
    // DestroyNow moves the last object into the gap it leaves.
    for (const auto& o : _objects)
        if (o->ActiveInHierarchy() && o->Name() == name) return o.get();
    return nullptr;
}

std::vector<SceneObject*> Engine::RootObjects() const {
    // Returns a separate list, because callers destroy objects while they walk it and _objects
    // changes under them.
    std::vector<SceneObject*> roots;
    for (const auto& o : _objects)
        if (!o->_transform.Parent()) roots.push_back(o.get());
    return roots;
}

void Engine::BeginBuild() {
    ++_buildDepth;
}

void Engine::EndBuild() {
    // An EndBuild without a matching BeginBuild is ignored.
    if (_buildDepth == 0) return;
    // Builds nest, and only the outermost end wakes: from depth 2 the first call leaves 1 and
    // returns, the second reaches 0 and goes on.
    if (--_buildDepth > 0) return;
    std::vector<Component*> wake;
    // Swapped out first, because an Awake may open a build of its own and queue more components
    // while this list is walked.
    wake.swap(_wakeQueue);
    for (Component* c : wake)
        if (c->IsAlive()) WakeComponent(c);
}

void Engine::QueueWake(Component* c) {
    // During a build the wake is put off, so that Awake finds the finished hierarchy and not half
    // of it.
    if (_buildDepth > 0)
        _wakeQueue.push_back(c);
    else
        WakeComponent(c);
}

void Engine::WakeComponent(Component* c) {
    // An inactive owner leaves the component unwoken, and a later call can still wake it.
    if (c->_awoken || !c->_owner->ActiveInHierarchy()) return;
    // Set before the callback, so that a call coming back here from inside Awake cannot run it
    // twice.
    c->_awoken = true;
    c->Awake();
    // The owner is checked again, because Awake may just have switched it off.
    if (auto* b = dynamic_cast<Behaviour*>(c); b && b->_enabled && b->_owner->ActiveInHierarchy())
        EnableBehaviour(b);
}

void Engine::EnableBehaviour(Behaviour* b) {
    // A repeated enable stops here, so OnEnable runs only on a real change; DisableBehaviour
    // guards OnDisable in the same way.
    if (b->_enabledAndActive || !b->IsAlive()) return;
    b->_enabledAndActive = true;
    SyncPhaseBits(b);
    // Start is queued at most once at a time and runs in RunStarts. Until then the behaviour has
    // no phase bit and gets no Update.
    if (!b->_started && !b->_startQueued) {
        b->_startQueued = true;
        _startQueue.push_back(b);
    }
    // Last, so that an OnEnable that disables the behaviour again finds flags and bits already in
    // step.
    b->OnEnable();
}

void Engine::DisableBehaviour(Behaviour* b) {
    if (!b->_enabledAndActive) return;
    b->_enabledAndActive = false;
    SyncPhaseBits(b);
    b->OnDisable();
}

void Engine::RegisterBehaviour(Behaviour* b) {
    b->_slot = static_cast<int>(_behaviours.size());
    _behaviours.push_back(b);
    // Rounds up to whole words: 64 behaviours need 1 word, 65 need 2.
    const size_t words = (_behaviours.size() + 63) / 64;
    for (std::vector<uint64_t>& bits : _phaseBits) bits.resize(words, 0);
    SyncPhaseBits(b);
}

void Engine::SyncPhaseBits(const Behaviour* b) {
    if (b->_slot < 0) return;
    // Slot 70 lives in word 1, bit 6.
    const size_t word = static_cast<size_t>(b->_slot) / 64;
    const uint64_t bit = uint64_t{1} << (b->_slot % 64);
    // The rule for a set bit: started, enabled on an active object, and not withdrawn from that
    // phase. Whoever changes one of these flags has to call this, or RunPhase works from a stale
    // bit.
    const bool live = b->_started && b->_enabledAndActive;
    for (int p = 0; p < 3; ++p) {
        if (live && !(b->_leftPhases & (1u << p)))
            _phaseBits[p][word] |= bit;
        else
            _phaseBits[p][word] &= ~bit;
    }
}

void Engine::LeavePhase(Behaviour* b, int phase) {
    // Phases are numbered as in RunPhase: 0 for Update, 1 for FixedUpdate, 2 for LateUpdate.
    b->_leftPhases |= static_cast<uint8_t>(1u << phase);
    SyncPhaseBits(b);
}

// Visits, in slot order, every slot whose bit is set when the walk reaches it, as a check of
// each behaviour's flags at its turn would: a behaviour switched on or off by an earlier one
// in the same pass is called or left out accordingly. Slots made during the pass (past `n`)
// wait for the next pass.
void Engine::RunPhase(int phase) {
    // Refers to the vector and not to its data, because a behaviour registered during a call may
    // make it reallocate.
    const std::vector<uint64_t>& bits = _phaseBits[phase];
    const size_t n = _behaviours.size();
    for (size_t base = 0; base < n; base += 64) {
        const size_t count = std::min<size_t>(64, n - base);
        // Shifting a 64-bit value by 64 is undefined, so a full word has its own case. With 70
        // behaviours the second word has count 6 and the mask 0x3F.
        const uint64_t inPass = count == 64 ? ~uint64_t{0} : (uint64_t{1} << count) - 1;
        uint64_t from = inPass;  // the bits of this word not yet passed
        for (;;) {
            const uint64_t due = bits[base / 64] & from;  // read again after every call
            if (!due) break;
            // The lowest due bit is the next slot in order.
            const int i = std::countr_zero(due);
            // For i = 3 the mask is (2 << 3) - 1 = 15, which clears bits 0 to 3.
            from &= ~((uint64_t{2} << i) - 1);  // i and below are passed (i = 63 clears all)
            // Not null, since UnregisterBehaviour clears a slot's bits when it empties the slot.
            Behaviour* b = _behaviours[base + i];
            switch (phase) {
                case 0:
                    b->Update();
                    break;
                case 1:
                    b->FixedUpdate();
                    break;
                default:
                    b->LateUpdate();
                    break;
            }
        }
    }
}

void Engine::UnregisterBehaviour(Behaviour* b) {
    if (b->_slot >= 0 && b->_slot < static_cast<int>(_behaviours.size()) &&
        _behaviours[b->_slot] == b) {
        for (std::vector<uint64_t>& bits : _phaseBits)
            bits[b->_slot / 64] &= ~(uint64_t{1} << (b->_slot % 64));
        // Leaves a hole and does not close the gap, because RunPhase may be walking the list right
        // now; CompactBehaviours closes it at the end of the frame.
        _behaviours[b->_slot] = nullptr;
        _behavioursHoles = true;
    }
    b->_slot = -1;
    if (b->_startQueued) {
        // Both lists are cleaned, as RunStarts may be in the middle of the scratch list. Entries
        // become null so its index still fits.
        std::replace(_startQueue.begin(), _startQueue.end(), b, static_cast<Behaviour*>(nullptr));
        std::replace(_startScratch.begin(), _startScratch.end(), b,
                     static_cast<Behaviour*>(nullptr));
        b->_startQueued = false;
    }
}

// Closes the holes and keeps the calling order. It changes slot numbers, so it must not run while
// a phase is being walked.
void Engine::CompactBehaviours() {
    if (!_behavioursHoles) return;
    size_t w = 0;
    for (size_t r = 0; r < _behaviours.size(); ++r) {
        if (Behaviour* b = _behaviours[r]) {
            // From A, null, C the result is A in slot 0 and C in slot 1.
            b->_slot = static_cast<int>(w);
            _behaviours[w++] = b;
        }
    }
    _behaviours.resize(w);
    _behavioursHoles = false;
    // The slots have moved, so the old bits belong to the wrong behaviours and are rebuilt from
    // the flags.
    for (std::vector<uint64_t>& bits : _phaseBits) bits.assign((w + 63) / 64, 0);
    for (const Behaviour* b : _behaviours) SyncPhaseBits(b);
}

void Engine::DestroyNow(SceneObject* object) {
    if (!object->IsAlive()) return;
    object->_destroyPending = true;
    // Children first; a callback may add children, so repeat until none is left.
    for (int guard = 0; guard < 4 && !object->_transform._children.empty(); ++guard) {
        // Walks a copy, because each destroyed child detaches itself from the real list.
        std::vector<Transform*> children = object->_transform._children;
        for (Transform* c : children) DestroyNow(c->_owner);
    }
    auto& comps = object->_components;
    // Every behaviour is disabled before any component is destroyed, so an OnDisable can still use
    // its neighbours.
    for (size_t i = 0; i < comps.size(); ++i) {
        if (auto* b = dynamic_cast<Behaviour*>(comps[i].get())) {
            DisableBehaviour(b);
            StopRoutinesOf(b);
        }
    }
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        // A component that never had Awake gets no OnDestroy either.
        if (c->_awoken && c->IsAlive()) c->OnDestroy();
        c->MarkDead();
        if (auto* b = dynamic_cast<Behaviour*>(c)) {
            // Repeated after the callback, because OnDestroy could still start a routine: the
            // component was alive until MarkDead.
            StopRoutinesOf(b);
            UnregisterBehaviour(b);
        }
    }
    object->MarkDead();
    for (Transform* c : object->_transform._children) c->_parent = nullptr;  // orphans
    object->_transform._children.clear();
    object->_transform.DetachFromParent();
    const size_t i = object->_index;
    if (i < _objects.size() && _objects[i].get() == object) {
        // Keeps the object alive until the list is whole again. The last object fills the gap:
        // removing index 1 of 5 moves index 4 to 1.
        std::unique_ptr<SceneObject> dying = std::move(_objects[i]);
        if (i + 1 != _objects.size()) {
            _objects[i] = std::move(_objects.back());
            _objects[i]->_index = i;
        }
        _objects.pop_back();
        // `dying` frees the object and its components here.
    }
}

void Engine::DestroyComponentNow(Component* c) {
    if (!c->IsAlive()) return;
    SceneObject* owner = c->_owner;
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        DisableBehaviour(b);
        StopRoutinesOf(b);
    }
    if (c->_awoken) c->OnDestroy();
    c->MarkDead();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
        StopRoutinesOf(b);
        UnregisterBehaviour(b);
    }
    auto& comps = owner->_components;
    // Searched for only now, because the callbacks above may have changed the list. Erasing the
    // entry frees the component.
    auto it = std::find_if(comps.begin(), comps.end(), [c](auto& p) { return p.get() == c; });
    if (it != comps.end()) comps.erase(it);
}

void Engine::ProcessDestroys() {
    // The index moves on only when nothing was erased, since an erase brings the next entry to the
    // same place.
    for (size_t i = 0; i < _delayedDestroys.size();) {
        auto& d = _delayedDestroys[i];
        if (!d.object) {
            _delayedDestroys.erase(_delayedDestroys.begin() + i);
        } else if (_time.gameTime >= d.at) {
            // Only queues the object; the loop below destroys it in this same call.
            Destroy(d.object.Get());
            _delayedDestroys.erase(_delayedDestroys.begin() + i);
        } else {
            ++i;
        }
    }
    // OnDestroy may destroy more; keep going until the queues are empty.
    for (int guard = 0; guard < 64; ++guard) {
        if (_destroyQueue.empty() && _componentDestroyQueue.empty()) break;
        // Swapped out so that callbacks can queue more for the next round. Components go before
        // objects, because an object frees its components and would leave their queued pointers
        // dangling.
        std::vector<Component*> comps;
        comps.swap(_componentDestroyQueue);
        for (Component* c : comps)
            if (c->IsAlive()) DestroyComponentNow(c);
        std::vector<SceneObject*> objs;
        objs.swap(_destroyQueue);
        // Objects whose parent is also queued go with the parent.
        for (SceneObject* o : objs)
            if (o->IsAlive()) DestroyNow(o);
    }
}

// Templates and scenes -------------------------------------------------------------------

void Engine::RegisterTemplate(Template t) {
    // Copied first, as the move on the next line empties the template. A template already
    // registered under the name is replaced.
    std::string name = t.name;
    _templates[name] = std::move(t);
}

const Template* Engine::FindTemplate(std::string_view name) const {
    auto it = _templates.find(std::string(name));
    return it == _templates.end() ? nullptr : &it->second;
}

SceneObject* Engine::Instantiate(std::string_view name, Transform* parent) {
    const Template* t = FindTemplate(name);
    if (!t) {
        Log::Error("Instantiate: no template named \"{}\"", name);
        return nullptr;
    }
    BuildScope scope(*this);
    SceneObject* root = CreateObject(t->name, parent);
    if (t->build) t->build(*root);
    return root;
}

SceneObject* Engine::Instantiate(std::string_view name, const glm::vec3& position,
                                 const glm::quat& rotation, Transform* parent) {
    const Template* t = FindTemplate(name);
    if (!t) {
        Log::Error("Instantiate: no template named \"{}\"", name);
        return nullptr;
    }
    return Instantiate(*t, position, rotation, parent);
}

SceneObject* Engine::Instantiate(const Template& t, const glm::vec3& position,
                                 const glm::quat& rotation, Transform* parent) {
    BuildScope scope(*this);
    SceneObject* root = CreateObject(t.name, parent);
    if (t.build) t.build(*root);
    // Set after the build function, so it overrides a root pose chosen there, and while the build
    // scope is still open.
    root->GetTransform().SetPositionAndRotation(position, rotation);
    return root;
}

void Engine::RegisterScene(SceneDefinition scene) {
    std::string name = scene.name;
    _scenes[name] = std::move(scene);
}

bool Engine::HasScene(std::string_view name) const {
    return _scenes.find(std::string(name)) != _scenes.end();
}

bool Engine::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("LoadScene: no scene named \"{}\"", name);
        return false;
    }
    // The newest request wins: a plain load cancels the one in progress, and LoadSceneAsync in
    // turn drops a pending plain load.
    if (_asyncLoad) {
        _asyncLoad->canceled = true;
        _asyncLoad.reset();
    }
    // Only noted here. ApplySceneLoads makes the change at the end of Step, so the caller goes on
    // in the old scene until then.
    _pendingScene = std::string(name);
    return true;
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("LoadSceneAsync: no scene named \"{}\"", name);
        return nullptr;
    }
    if (_asyncLoad) _asyncLoad->canceled = true;
    _pendingScene.clear();
    _asyncLoad = std::make_shared<SceneLoad>();
    _asyncLoad->sceneName = std::string(name);
    // Both start again with the new load, which makes ApplySceneLoads tear the current scene down
    // first.
    _asyncStep = 0;
    _asyncTornDown = false;
    return _asyncLoad;
}

void Engine::TearDownScene() {
    for (SceneObject* root : RootObjects())
        if (root->IsAlive() && !root->_surviveSceneLoad) DestroyNow(root);
    // Flushes what the OnDestroy callbacks queued, so that leftovers go before the new scene's
    // steps run.
    ProcessDestroys();
}

void Engine::ApplySceneLoads() {
    if (!_pendingScene.empty()) {
        const std::string name = std::move(_pendingScene);
        // A moved-from string has no promised content. Clearing it before the steps also lets one
        // of them ask for another scene, which is then loaded next frame.
        _pendingScene.clear();
        TearDownScene();
        _activeScene = name;
        BuildScope scope(*this);
        for (auto& step : _scenes[name].steps) step(*this);
        return;
    }
    if (!_asyncLoad) return;
    // A copy of the pointer, because a step may replace _asyncLoad while this load is still in use
    // below.
    std::shared_ptr<SceneLoad> load = _asyncLoad;
    const SceneDefinition& def = _scenes[load->sceneName];
    // The old scene goes once, in the same frame as the first step; after that each frame runs one
    // step.
    if (!_asyncTornDown) {
        TearDownScene();
        _asyncTornDown = true;
        _activeScene = load->sceneName;
    }
    if (_asyncStep < def.steps.size()) {
        BuildScope scope(*this);
        // The counter moves on before the step is called, so a step that starts another load
        // leaves it at that load's 0.
        def.steps[_asyncStep++](*this);
    }
    if (load->canceled) return;  // a step started another load
    // After 1 of 4 steps this is 0.25. A scene without steps counts as complete, which avoids 0 /
    // 0.
    load->progress = def.steps.empty() ? 1.0f : static_cast<float>(_asyncStep) / def.steps.size();
    if (_asyncStep >= def.steps.size()) {
        load->isDone = true;
        load->progress = 1.0f;
        if (_asyncLoad == load) _asyncLoad.reset();
    }
}

// Routines ---------------------------------------------------------------------------------

RoutineHandle Engine::StartRoutine(Behaviour* owner, Routine routine) {
    // From here on the engine owns the coroutine, so each way out has to destroy it or store it in
    // a slot.
    Routine::Handle h = routine.Release();
    if (!h) return {};
    // A routine without an owner is allowed; then no behaviour's end stops it.
    if (owner && (!owner->IsAlive() || !owner->GetSceneObject().ActiveInHierarchy())) {
        Log::Error("StartRoutine: \"{}\" is inactive; the routine was not started",
                   owner->GetSceneObject().Name());
        h.destroy();
        return {};
    }
    size_t index;
    if (!_freeRoutineSlots.empty()) {
        index = _freeRoutineSlots.back();
        _freeRoutineSlots.pop_back();
    } else {
        index = _routines.size();
        _routines.emplace_back();
    }
    // The generation has 12 bits and runs from 1 to 4095, then starts again at 1. It makes a
    // reused slot differ from the old handles to it.
    _routineGeneration = (_routineGeneration + 1) & ((1u << (32 - kSlotBits)) - 1);
    if (_routineGeneration == 0) _routineGeneration = 1;
    RoutineSlot& s = _routines[index];
    s = RoutineSlot{};
    // Generation 3 in slot 4 gives (3 << 20) | 5 = 3145733. The plus one keeps the low bits from
    // being 0.
    s.id = (_routineGeneration << kSlotBits) | static_cast<uint32_t>(index + 1);
    s.owner = owner;
    s.top = h;
    // Taken before the resume, which may finish the routine and clear the slot or grow the list
    // and leave `s` dangling.
    const RoutineHandle handle{s.id};
    // Runs the routine at once, up to its first wait, inside the caller's StartRoutine.
    ResumeSlot(index);
    return handle;
}

void Engine::ResumeSlot(size_t index) {
    _routines[index].running = true;
    Routine::Handle h = _routines[index].top;
    h.resume();
    AfterResume(index);
}

// Decides what follows each time a coroutine hands control back. It loops through finished
// children and newly awaited ones in the same frame, until the chain waits for something, ends or
// is stopped.
void Engine::AfterResume(size_t index) {
    for (;;) {
        RoutineSlot& s = _routines[index];  // re-read: resuming may grow the list
        s.running = false;
        // The coroutine is suspended now, so a stop asked for while it ran can be carried out.
        if (s.stopRequested) {
            FreeSlot(index);
            return;
        }
        Routine::Handle h = s.top;
        auto& p = h.promise();
        if (p.done) {
            // Read before destroy, which frees the promise holding it.
            Routine::Handle parent = p.parent;
            h.destroy();
            s.top = parent;
            if (!parent) {
                FreeSlot(index);
                return;
            }
            // That child has just been destroyed, so its handle must not be left behind.
            parent.promise().child = {};
            s.running = true;
            parent.resume();
            continue;
        }
        if (p.wait == WaitKind::Child) {
            Routine::Handle child = p.child;
            // The link turns round here: the child remembers its parent and becomes the top, and
            // the parent lets go of the child.
            p.child = {};
            p.wait = WaitKind::None;
            if (!child) continue;
            child.promise().parent = h;
            s.top = child;
            s.running = true;
            child.resume();
            continue;
        }
        s.wait = p.wait;
        // A wait cannot end in the frame it began in, even WaitForSeconds with 0.
        s.readyFrame = _time.frameCount + 1;
        switch (p.wait) {
            case WaitKind::GameTime:
                // Turns the length into a deadline: 0.5 s asked for at game time 10 ends at 10.5.
                s.until = _time.gameTime + p.until;
                break;
            case WaitKind::RealTime:
                s.until = _time.realTime + p.until;
                break;
            case WaitKind::EndOfFrame:
                // A wait begun earlier in frame 7 ends at the close of frame 7. One begun during
                // the end-of-frame pass has to wait for frame 8, or a loop could repeat within one
                // pass.
                s.readyFrame = _inEndOfFrame ? _time.frameCount + 1 : _time.frameCount;
                break;
            default:
                break;
        }
        return;
    }
}

void Engine::FreeSlot(size_t index) {
    RoutineSlot& s = _routines[index];
    Routine::Handle h = s.top;
    // Destroys the chain from the innermost routine outwards, reading each parent before its
    // child's frame is gone.
    while (h) {
        Routine::Handle parent = h.promise().parent;
        h.destroy();
        h = parent;
    }
    // Also sets the id to 0, so handles still held by callers no longer match.
    s = RoutineSlot{};
    _freeRoutineSlots.push_back(static_cast<uint32_t>(index));
}

void Engine::ResumeRoutines(bool endOfFrame) {
    // Slots added during the pass are left out: StartRoutine has already run them to their first
    // wait.
    const size_t n = _routines.size();
    for (size_t i = 0; i < n; ++i) {
        RoutineSlot& s = _routines[i];
        if (!s.top || s.running || _time.frameCount < s.readyFrame) continue;
        bool ready = false;
        if (endOfFrame) {
            ready = s.wait == WaitKind::EndOfFrame;
        } else {
            switch (s.wait) {
                case WaitKind::Frame:
                    ready = true;
                    break;
                case WaitKind::GameTime:
                    // The clock is a sum of many small steps and may stop just short. For a
                    // deadline of 10.5 anything from 10.49999 counts, which saves an extra frame.
                    ready = _time.gameTime >= s.until - 1e-5;
                    break;
                case WaitKind::RealTime:
                    ready = _time.realTime >= s.until - 1e-5;
                    break;
                case WaitKind::Until: {
                    auto& cond = s.top.promise().condition;
                    // An empty function counts as fulfilled, here and for WaitWhile, so it cannot
                    // hang the routine.
                    ready = !cond || cond();
                    break;
                }
                case WaitKind::While: {
                    auto& cond = s.top.promise().condition;
                    ready = !cond || !cond();
                    break;
                }
                default:
                    break;
            }
        }
        // The condition may have stopped this very routine.
        if (ready && _routines[i].top && !_routines[i].stopRequested) ResumeSlot(i);
    }
}

void Engine::StopRoutine(RoutineHandle& handle) {
    const uint32_t id = handle.id;
    // The caller's handle is cleared in any case, also when the routine had ended long ago.
    handle.id = 0;
    if (id == 0) return;
    const size_t index = (id & kSlotMask) - 1;
    // Comparing the whole id protects a newer routine that has taken over the slot.
    if (index >= _routines.size() || _routines[index].id != id) return;
    // A routine may stop itself. Its frame is in use then, so AfterResume frees it at the next
    // suspension.
    if (_routines[index].running)
        _routines[index].stopRequested = true;
    else
        FreeSlot(index);
}

void Engine::StopRoutinesOf(const Behaviour* owner) {
    for (size_t i = 0; i < _routines.size(); ++i) {
        RoutineSlot& s = _routines[i];
        if (!s.top || s.owner != owner) continue;
        if (s.running)
            s.stopRequested = true;
        else
            FreeSlot(i);
    }
}

// A routine asked to stop counts as ended, even if it has not yet suspended.
bool Engine::IsRoutineRunning(RoutineHandle handle) const {
    if (handle.id == 0) return false;
    const size_t index = (handle.id & kSlotMask) - 1;
    return index < _routines.size() && _routines[index].id == handle.id && _routines[index].top &&
           !_routines[index].stopRequested;
}

size_t Engine::RunningRoutineCount() const {
    size_t n = 0;
    for (const auto& s : _routines)
        if (s.top && !s.stopRequested) ++n;
    return n;
}

// The frame --------------------------------------------------------------------------------

void Engine::ApplyInput() {
    InputState& in = _input;
    // These flags last one frame; `held` and `keys` carry over.
    in.pressedThisFrame = in.releasedThisFrame = in.consumedByUi = false;
    std::fill(std::begin(in.keysDown), std::end(in.keysDown), false);
    std::fill(std::begin(in.keysUp), std::end(in.keysUp), false);
    for (const PointerEvent& e : _pointerQueue) {
        in.position = e.position;
        // Events are applied in order: Down then Up in one frame sets both flags and leaves `held`
        // false, so the tap is not lost. A second Down while held adds no new press.
        if (e.action == PointerAction::Down && !in.held) {
            in.held = true;
            in.pressedThisFrame = true;
        } else if (e.action == PointerAction::Up && in.held) {
            in.held = false;
            in.releasedThisFrame = true;
        }
    }
    _pointerQueue.clear();
    for (const KeyEvent& e : _keyQueue) {
        const int k = static_cast<int>(e.key);
        // Codes outside the table are dropped before they can index the arrays.
        if (k <= 0 || k >= static_cast<int>(Key::Count)) continue;
        // Compared with the stored state, so the repeated downs of a held key do not count as new
        // presses.
        if (e.down && !in.keys[k]) in.keysDown[k] = true;
        if (!e.down && in.keys[k]) in.keysUp[k] = true;
        in.keys[k] = e.down;
    }
    _keyQueue.clear();
}

void Engine::RunStarts() {
    _startScratch.clear();
    // A behaviour enabled by one of these Starts lands in the emptied queue and starts next frame.
    _startScratch.swap(_startQueue);
    for (size_t i = 0; i < _startScratch.size(); ++i) {
        Behaviour* b = _startScratch[i];
        // UnregisterBehaviour puts null here for one destroyed by an earlier Start.
        if (!b) continue;
        // Cleared even if Start is skipped below; otherwise EnableBehaviour would not queue it
        // again.
        b->_startQueued = false;
        if (b->_started) continue;
        if (!b->_enabledAndActive) continue;  // queued again when it is enabled
        // Set before the call, together with the bits, so the first Update follows in this same
        // frame.
        b->_started = true;
        SyncPhaseBits(b);
        b->Start();
    }
    _startScratch.clear();
}

void Engine::Step(float realSeconds) {
    g_current = this;
    ApplyInput();
    // Walked by index, so a system added during a call does not invalidate the loop.
    for (size_t si = 0; si < _systems.size(); ++si) _systems[si]->PreUpdate();

    // After a long stall the game goes on with a short step: with a maximum of 0.1, a gap of 2 s
    // counts as 0.1, on the real clock as well.
    const float real = std::clamp(realSeconds, 0.0f, _time.maximumDeltaTime);
    ++_time.frameCount;
    _time.unscaledDeltaTime = real;
    _time.realTime += real;
    _time.deltaTime = real * _time.timeScale;
    _time.gameTime += _time.deltaTime;

    RunStarts();
    RunPhase(0);
    ResumeRoutines(false);
    for (size_t si = 0; si < _systems.size(); ++si) _systems[si]->PostRoutines();

    // With a fixed step of 0.02 and a frame of 0.05, two steps run and 0.01 is carried over.
    _time.fixedAccumulator += _time.deltaTime;
    const double fixed = _time.fixedDeltaTime;
    int steps = 0;
    // The tolerance lets a sum that rounding left a hair below the step length still count.
    while (_time.fixedAccumulator + 1e-9 >= fixed) {
        if (steps == _time.maxFixedStepsPerFrame) {
            // At the limit whole steps are thrown away and only the fraction is kept, so a slow
            // frame does not pile up work for the next: 0.07 left at a step of 0.02 becomes 0.01.
            _time.fixedAccumulator = std::fmod(_time.fixedAccumulator, fixed);
            break;
        }
        _time.inFixedStep = true;
        RunPhase(1);
        for (size_t si = 0; si < _systems.size(); ++si)
            _systems[si]->FixedStep(_time.fixedDeltaTime);
        for (size_t si = 0; si < _systems.size(); ++si) _systems[si]->PostFixedStep();
        _time.inFixedStep = false;
        _time.fixedAccumulator -= fixed;
        ++steps;
    }
    // The tolerance above can leave a tiny negative rest.
    if (_time.fixedAccumulator < 0) _time.fixedAccumulator = 0;

    RunPhase(2);
    for (size_t si = 0; si < _systems.size(); ++si) _systems[si]->PostLateUpdate();

    // Tells AfterResume that a new end-of-frame wait belongs to the next frame.
    _inEndOfFrame = true;
    ResumeRoutines(true);
    _inEndOfFrame = false;

    // The order matters: destruction empties slots, a scene load empties and adds more, and
    // compaction then closes the gaps. Rendering follows, so it shows the scene as it now stands.
    ProcessDestroys();
    ApplySceneLoads();
    CompactBehaviours();

    for (size_t si = 0; si < _systems.size(); ++si) _systems[si]->Render();
}

// Random ---------------------------------------------------------------------------------

namespace {
uint32_t Rotl(uint32_t x, int k) {
    // k has to be 1 to 31, since a shift by 32 is undefined.
    return (x << k) | (x >> (32 - k));
}
uint64_t SplitMix(uint64_t& x) {
    // Advances the caller's x, so two calls in a row give different words from one seed.
    uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}
}  // namespace

void RandomGenerator::Seed(uint64_t seed) {
    const uint64_t a = SplitMix(seed), b = SplitMix(seed);
    _s[0] = static_cast<uint32_t>(a);
    _s[1] = static_cast<uint32_t>(a >> 32);
    _s[2] = static_cast<uint32_t>(b);
    _s[3] = static_cast<uint32_t>(b >> 32);
    // The generator only shifts, rotates and xors its state, so from all zeros it would return 0
    // for ever.
    if ((_s[0] | _s[1] | _s[2] | _s[3]) == 0) _s[0] = 1;
}

// One step of xoshiro128**. The result comes from the old state, and t must be taken before _s[1]
// changes.
uint32_t RandomGenerator::NextU32() {
    const uint32_t result = Rotl(_s[1] * 5, 7) * 9;
    const uint32_t t = _s[1] << 9;
    _s[2] ^= _s[0];
    _s[3] ^= _s[1];
    _s[1] ^= _s[2];
    _s[0] ^= _s[3];
    _s[2] ^= t;
    _s[3] = Rotl(_s[3], 11);
    return result;
}

float RandomGenerator::Value() {
    // A float holds 24 bits exactly, so the top 24 are used. Dividing by 2^24 keeps the result
    // below 1.
    return (NextU32() >> 8) * (1.0f / 16777216.0f);
}

int RandomGenerator::Range(int min, int max) {
    // An empty or reversed range gives min and draws no number; otherwise max itself is left out.
    if (max <= min) return min;
    // Widened first, because max - min can overflow an int.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
    // Scales the draw without a division: for a span of 6, a draw of 0x80000000 gives 3.
    return static_cast<int>(min + static_cast<int64_t>((uint64_t(NextU32()) * span) >> 32));
}

float RandomGenerator::Range(float min, float max) {
    // Dividing by 2^24 - 1, not 2^24, is what lets the result reach max.
    const float v = (NextU32() >> 8) * (1.0f / 16777215.0f);  // [0, 1]
    return min + (max - min) * v;
}

glm::vec2 RandomGenerator::InsideUnitCircle() {
    // Draws in the square until a point falls in the circle, which keeps the spread even. About 79
    // in 100 draws are kept, so the number of values used varies.
    for (;;) {
        glm::vec2 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.x * p.x + p.y * p.y <= 1.0f) return p;
    }
}

glm::vec3 RandomGenerator::InsideUnitSphere() {
    for (;;) {
        glm::vec3 p(Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f));
        if (p.x * p.x + p.y * p.y + p.z * p.z <= 1.0f) return p;
    }
}

glm::vec3 RandomGenerator::OnUnitSphere() {
    for (;;) {
        glm::vec3 p = InsideUnitSphere();
        const float l2 = p.x * p.x + p.y * p.y + p.z * p.z;
        // A point close to the centre is drawn again, since dividing by a length near zero would
        // give a poor direction.
        if (l2 > 1e-6f) return p / std::sqrt(l2);
    }
}

void Random::InitState(uint64_t seed) {
    // Reseeds the one generator these functions share, so it changes the sequence for every
    // caller.
    Engine::Current().GetRandom().Seed(seed);
}
float Random::Value() {
    return Engine::Current().GetRandom().Value();
}
int Random::Range(int min, int max) {
    return Engine::Current().GetRandom().Range(min, max);
}
float Random::Range(float min, float max) {
    return Engine::Current().GetRandom().Range(min, max);
}
glm::vec2 Random::InsideUnitCircle() {
    return Engine::Current().GetRandom().InsideUnitCircle();
}
glm::vec3 Random::InsideUnitSphere() {
    return Engine::Current().GetRandom().InsideUnitSphere();
}
glm::vec3 Random::OnUnitSphere() {
    return Engine::Current().GetRandom().OnUnitSphere();
}

}  // namespace engine
