/*
 * Keeps raw pointers to the sources and listeners and, once a frame, brings sound in line with the
 * scene. PostLateUpdate passes the unscaled step to Update, which takes the pose from
 * ListenerTransform, moves the emitters that are playing or paused, and then updates the device,
 * so the mix sees this frame's positions. The lists own nothing, so a component has to be removed
 * before it dies.
 */
#include "engine/audio/audio_system.h"

#include "engine/audio/audio_source.h"

#include <algorithm>
#include <utility>

namespace engine {
namespace {

// Keeps the order of what remains, which the listener list depends on; an absent pointer changes
// nothing.
template <class T>
void Erase(std::vector<T*>& v, T* x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

}  // namespace

AudioSystem& AudioSystem::Of(Engine& engine) {
    if (AudioSystem* s = engine.GetSystem<AudioSystem>()) return *s;
    return engine.AddSystem<AudioSystem>(engine);
}

AudioSystem::AudioSystem(Engine& engine, const AudioDeviceSettings& settings) : _engine(engine) {
    _device.Open(engine.Config().headless, settings);
}

AudioSystem::~AudioSystem() {
    // Sources that outlive the system keep their settings but no longer reach it.
    for (AudioSource* s : _sources) s->_system = nullptr;
}

void AudioSystem::Add(AudioSource* source) {
    if (std::find(_sources.begin(), _sources.end(), source) == _sources.end())
        _sources.push_back(source);
}

void AudioSystem::Remove(AudioSource* source) {
    Erase(_sources, source);
}

void AudioSystem::Add(SoundListener* listener) {
    // Erasing first makes a repeated add move the listener to the back, where ListenerTransform
    // looks first.
    Erase(_listeners, listener);
    _listeners.push_back(listener);
}

void AudioSystem::Remove(SoundListener* listener) {
    Erase(_listeners, listener);
}

SceneObject* AudioSystem::FindMainCamera() {
    if (SceneObject* cached = _mainCamera.Get();
        cached && cached->ActiveInHierarchy() && cached->CompareTag(kMainCameraTag))
        return cached;
    _mainCamera.Reset();
    // Depth first over the active hierarchy, roots in engine order.
    _searchStack.clear();
    const std::vector<SceneObject*> roots = _engine.RootObjects();
    // Pushed in reverse because the stack pops from the back, so the first root is searched first.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        _searchStack.push_back(&(*it)->GetTransform());
    while (!_searchStack.empty()) {
        Transform* t = _searchStack.back();
        _searchStack.pop_back();
        SceneObject& o = t->GetSceneObject();
        // Its children are not pushed either, so the whole subtree of an inactive object is
        // skipped.
        if (!o.IsAlive() || !o.ActiveInHierarchy()) continue;
        if (o.CompareTag(kMainCameraTag)) {
            _mainCamera = &o;
            return &o;
        }
        const auto& children = t->Children();
        for (auto c = children.rbegin(); c != children.rend(); ++c) _searchStack.push_back(*c);
    }
    return nullptr;
}

Transform* AudioSystem::ListenerTransform() {
    for (auto it = _listeners.rbegin(); it != _listeners.rend(); ++it)
        if ((*it)->IsActiveAndEnabled()) return &(*it)->GetTransform();
    if (_finder)
        if (Transform* t = _finder()) return t;
    SceneObject* camera = FindMainCamera();
    return camera ? &camera->GetTransform() : nullptr;
}

void AudioSystem::Update(float dt) {
    AudioListener listener;
    if (Transform* t = ListenerTransform()) {
        listener.position = t->Position();
        listener.rotation = t->Rotation();
    }
    for (AudioSource* s : _sources)
        if (s->_emitter && (s->_emitter->IsPlaying() || s->_emitter->IsPaused()))
            s->FollowTransform();
    _device.Update(dt, listener);
}

void AudioSystem::PostLateUpdate() {
    Update(_engine.GetTime().unscaledDeltaTime);
}

}  // namespace engine
