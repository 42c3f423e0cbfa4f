#pragma once
// The engine: owns the scene objects, runs one frame at a time from injected input and a
// given time step, so the whole game runs the same with or without a window.
//
// A frame, in order:
//   1. input      queued pointer and key events are applied; systems' PreUpdate
//   2. time       real and game time advance (the real step is capped)
//   3. start      Start of behaviours that have not started
//   4. update     Update of every started, active and enabled behaviour
//   5. routines   routines whose wait is over resume
//   6. systems    PostRoutines (tweens)
//   7. physics    zero or more fixed steps: FixedUpdate, systems' FixedStep and then
//                 PostFixedStep (contact callbacks, never inside the physics step)
//   8. late       LateUpdate; systems' PostLateUpdate
//   9. end        routines waiting for the end of the frame resume
//  10. destroy    objects and components destroyed this frame go; scene loads apply
//  11. render     systems' Render (reads the scene only)

#include "engine/core/input.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/screen_layout.h"
#include "engine/core/time.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

// A part of the engine that takes part in the frame (tweens, physics, rendering, ...).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void PreUpdate() {}
    virtual void PostRoutines() {}
    virtual void FixedStep(float dt) {}
    virtual void PostFixedStep() {}
    virtual void PostLateUpdate() {}
    virtual void Render() {}
};

struct EngineConfig {
    uint64_t seed = 1;
    float fixedDeltaTime = 0.02f;  // seconds
    int maxFixedStepsPerFrame = 8;
    float maximumDeltaTime = 0.25f;  // seconds; longer frames are counted as this long
    int screenWidth = 540;           // pixels: the window (the play area is inside it)
    int screenHeight = 960;
    // The play area's widest shape, width over height; a wider window gets bars beside it.
    // 0 = the play area is the whole window.
    float maxPlayAspect = ScreenLayout::kPortraitAspect;
    bool headless = true;
};

// A named factory that builds an object tree under a root it is given.
struct Template {
    std::string name;
    std::function<void(SceneObject& root)> build;
};

// A scene is built by its steps, run in order (one per frame when loaded asynchronously).
struct SceneDefinition {
    std::string name;
    std::vector<std::function<void(Engine&)>> steps;
};

// Progress of an asynchronous scene load.
struct SceneLoad {
    std::string sceneName;
    float progress = 0;  // 0..1
    bool isDone = false;
    bool canceled = false;
};

class Engine {
public:
    explicit Engine(const EngineConfig& config = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that the static facades (Time, Input, Random, Tweens, ...) read.
    static Engine& Current();
    static Engine* CurrentOrNull();
    void MakeCurrent();

    const EngineConfig& Config() const { return _config; }
    TimeState& GetTime() { return _time; }
    InputState& GetInput() { return _input; }
    RandomGenerator& GetRandom() { return _random; }
    // The window's drawable size in pixels; the play area follows.
    void SetScreenSize(int width, int height);
    // The window's unsafe edges in pixels (a notch, rounded corners); the interface keeps
    // clear of what reaches into the play area.
    void SetSafeInsets(const SafeInsets& windowInsets);
    const ScreenLayout& GetScreenLayout() const { return _layout; }
    // Frames per second the front end aims for when vsync does not pace it; 0 = no cap.
    void SetTargetFrameRate(int fps) { _targetFrameRate = fps < 0 ? 0 : fps; }
    int TargetFrameRate() const { return _targetFrameRate; }
    // Whether fingers beyond the first are reported (the game uses only the first).
    void SetMultiTouch(bool on) { _multiTouch = on; }
    bool MultiTouch() const { return _multiTouch; }
    // True in builds without NDEBUG (the cheat menu appears only there by default).
    static bool IsDebugBuild();
    // The play area in pixels: the "screen" that the pointer, the interface and cameras use.
    int ScreenWidth() const { return _layout.playArea.width; }
    int ScreenHeight() const { return _layout.playArea.height; }

    // Objects ---------------------------------------------------------------------------
    SceneObject* CreateObject(std::string name = "Object", Transform* parent = nullptr);
    // Takes effect at the end of the frame; the object and its children stay alive until then.
    void Destroy(SceneObject* object);
    // Takes effect once `seconds` of game time have passed.
    void Destroy(SceneObject* object, float seconds);
    void Destroy(Component* component);
    // Keeps the object's root (and so the object) alive across scene loads.
    void DontDestroyOnLoad(SceneObject* object);
    bool SurvivesSceneLoad(const SceneObject& object) const;
    // The first object with the name that is active in the hierarchy, or nullptr.
    SceneObject* Find(std::string_view name) const;
    std::vector<SceneObject*> RootObjects() const;
    size_t ObjectCount() const { return _objects.size(); }
    template <class T>
    T* FindObjectOfType() const;
    template <class T>
    void FindObjectsOfType(std::vector<T*>& out) const;

    // While a build is open, Awake and OnEnable wait until the outermost build ends, so that
    // a whole tree's components exist before any of them wakes (templates and scenes).
    void BeginBuild();
    void EndBuild();

    // Templates -------------------------------------------------------------------------
    void RegisterTemplate(Template t);
    const Template* FindTemplate(std::string_view name) const;
    // Clones a template: a root object named like the template, posed, then built.
    // Returns nullptr (and logs) for an unknown name.
    SceneObject* Instantiate(std::string_view templateName, Transform* parent = nullptr);
    SceneObject* Instantiate(std::string_view templateName, const glm::vec3& position,
                             const glm::quat& rotation, Transform* parent = nullptr);
    SceneObject* Instantiate(const Template& t, const glm::vec3& position,
                             const glm::quat& rotation, Transform* parent = nullptr);

    // Scenes ----------------------------------------------------------------------------
    void RegisterScene(SceneDefinition scene);
    bool HasScene(std::string_view name) const;
    const std::string& ActiveSceneName() const { return _activeScene; }
    // Replaces the current scene at the end of this frame. False for an unknown name.
    bool LoadScene(std::string_view name);
    // Replaces the current scene over several frames: the old scene goes at the end of
    // this frame, then one build step runs at the end of each frame. Returns nullptr for an
    // unknown name. A later load cancels this one.
    std::shared_ptr<SceneLoad> LoadSceneAsync(std::string_view name);

    // The loop --------------------------------------------------------------------------
    // A pointer event in play-area pixels (tests, the autoplayer, a replay).
    void QueuePointer(const PointerEvent& e) {
        if (onPointerQueued) onPointerQueued(e);
        _pointerQueue.push_back(e);
    }
    // A pointer event in window pixels (the front end): mapped into the play area. A press
    // outside it (on the bars beside it) is dropped with the rest of its gesture; a drag that
    // leaves the play area stays on its edge.
    void QueueWindowPointer(const PointerEvent& e);
    void QueueKey(const KeyEvent& e) {
        if (onKeyQueued) onKeyQueued(e);
        _keyQueue.push_back(e);
    }
    // See every input event as it is queued, in play-area pixels, before the frame that
    // applies it (recording a session: the event belongs to frame GetTime().frameCount + 1).
    std::function<void(const PointerEvent&)> onPointerQueued;
    std::function<void(const KeyEvent&)> onKeyQueued;
    // Drops the events queued for the next frame (a replay ignores the real pointer).
    void DropQueuedInput() {
        _pointerQueue.clear();
        _keyQueue.clear();
    }
    // Runs one frame of `realSeconds` (clamped to the maximum frame step).
    void Step(float realSeconds);
    void Run(int frames, float realSeconds) {
        for (int i = 0; i < frames; ++i) Step(realSeconds);
    }

    // Systems ---------------------------------------------------------------------------
    template <class T>
    T* GetSystem() const {
        auto it = _systemIndex.find(std::type_index(typeid(T)));
        return it == _systemIndex.end() ? nullptr : static_cast<T*>(it->second);
    }
    template <class T, class... A>
    T& AddSystem(A&&... args) {
        auto s = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *s;
        _systemIndex[std::type_index(typeid(T))] = s.get();
        _systems.push_back(std::move(s));
        return ref;
    }
    template <class T>
    T& GetOrAddSystem() {
        if (T* s = GetSystem<T>()) return *s;
        return AddSystem<T>();
    }

    // Routines (used through Behaviour) ---------------------------------------------------
    RoutineHandle StartRoutine(Behaviour* owner, Routine routine);
    void StopRoutine(RoutineHandle& handle);
    void StopRoutinesOf(const Behaviour* owner);
    bool IsRoutineRunning(RoutineHandle handle) const;
    size_t RunningRoutineCount() const;

private:
    friend class SceneObject;
    friend class Behaviour;
    struct RoutineSlot;

    void RegisterBehaviour(Behaviour* b);
    void UnregisterBehaviour(Behaviour* b);
    void QueueWake(Component* c);
    void WakeComponent(Component* c);
    void EnableBehaviour(Behaviour* b);
    void DisableBehaviour(Behaviour* b);
    void ApplyInput();
    void RunStarts();
    void ResumeRoutines(bool endOfFrame);
    void ResumeSlot(size_t index);
    void AfterResume(size_t index);
    void FreeSlot(size_t index);
    void ProcessDestroys();
    void DestroyNow(SceneObject* object);
    void DestroyComponentNow(Component* component);
    void ApplySceneLoads();
    void TearDownScene();
    void CompactBehaviours();
    void LeavePhase(Behaviour* b, int phase);
    void SyncPhaseBits(const Behaviour* b);
    void RunPhase(int phase);

    EngineConfig _config;
    ScreenLayout _layout;
    SafeInsets _windowInsets;
    bool _windowGestureDropped = false;  // the current press began outside the play area
    bool _windowGestureHeld = false;
    TimeState _time;
    InputState _input;
    RandomGenerator _random;
    std::vector<PointerEvent> _pointerQueue;
    std::vector<KeyEvent> _keyQueue;

    std::vector<std::unique_ptr<SceneObject>> _objects;
    std::vector<Behaviour*> _behaviours;  // creation order; null where removed
    bool _behavioursHoles = false;
    // Per call (Update, FixedUpdate, LateUpdate), one bit per slot of _behaviours: set while
    // the behaviour there is started, enabled and active, and its class has that call. A
    // frame walks the set bits, not the hundreds of ragdoll colliders and switched-off pool
    // instances between them.
    std::vector<uint64_t> _phaseBits[3];
    std::vector<Behaviour*> _startQueue;
    std::vector<Behaviour*> _startScratch;
    std::vector<SceneObject*> _destroyQueue;
    std::vector<Component*> _componentDestroyQueue;
    struct DelayedDestroy {
        Ref<SceneObject> object;
        double at;
    };
    std::vector<DelayedDestroy> _delayedDestroys;
    int _buildDepth = 0;
    std::vector<Component*> _wakeQueue;

    std::unordered_map<std::string, Template> _templates;
    std::unordered_map<std::string, SceneDefinition> _scenes;
    std::string _activeScene;
    int _sceneId = 1;
    std::string _pendingScene;  // immediate load requested this frame
    std::shared_ptr<SceneLoad> _asyncLoad;
    size_t _asyncStep = 0;
    bool _asyncTornDown = false;

    std::vector<RoutineSlot> _routines;
    std::vector<uint32_t> _freeRoutineSlots;
    uint32_t _routineGeneration = 1;
    bool _inEndOfFrame = false;

    std::vector<std::unique_ptr<EngineSystem>> _systems;
    std::unordered_map<std::type_index, EngineSystem*> _systemIndex;

    Engine* _previousCurrent = nullptr;
    int _targetFrameRate = 0;
    bool _multiTouch = false;
};

template <class T>
T* Engine::FindObjectOfType() const {
    for (const auto& o : _objects)
        if (o->ActiveInHierarchy())
            if (T* c = o->GetComponent<T>()) return c;
    return nullptr;
}

template <class T>
void Engine::FindObjectsOfType(std::vector<T*>& out) const {
    for (const auto& o : _objects)
        if (o->ActiveInHierarchy()) o->GetComponents(out);
}

// RAII build scope (see Engine::BeginBuild).
class BuildScope {
public:
    explicit BuildScope(Engine& e) : _e(e) { _e.BeginBuild(); }
    ~BuildScope() { _e.EndBuild(); }

private:
    Engine& _e;
};

}  // namespace engine
