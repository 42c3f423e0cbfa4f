/*
 * Builds the running game from the settings assets, once per process. `Initialize` checks the
 * required assets, applies engine options, creates the services and hands over to `LoadRoutine`.
 * That routine instantiates the configured initialisers, polls them once per frame until none is
 * pending, and asks `SceneManager` for the first scene. The static `_isInitialized` guards the
 * sequence, so a second `Initializer` does nothing.
 */
#include "core/settings/initializer.h"

#include "core/audio/audio_manager.h"
#include "core/input/input_controller.h"
#include "core/pools/pools_manager.h"
#include "core/settings/scene_manager.h"
#include "core/settings/service_initializer.h"
#include "core/settings/settings.h"
#include "core/settings/settings_assets.h"
#include "core/settings/taptic_manager.h"
#include "core/update/mono_updator.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace fletch {

bool Initializer::_isInitialized = false;

namespace {

template <class T>
T* CreateService(engine::Engine& e, const char* name) {
    return e.CreateObject(name)->AddComponent<T>();
}

}  // namespace

void Initializer::Initialize() {
    if (_isInitialized) return;
    const OtherSettings* other = Settings::GetSettingsObject<OtherSettings>();
    const InitializeSettingsManager* init =
        Settings::GetSettingsObject<InitializeSettingsManager>();
    if (!other || !init) {
        engine::Log::Error(
            "Initializer: the settings assets OtherSettings and "
            "InitializeSettingsManager are required in data/Core");
        return;
    }
    // Set only after the check above, so a start without the assets leaves the flag false and a
    // later call can try again.
    _isInitialized = true;
    engine::Engine& e = GetEngine();
    if (other->IsSetTargetFrameRate) e.SetTargetFrameRate(other->TargetFrameRate);
    e.SetMultiTouch(other->IsMultiTouch);

    // Created whatever the settings say: `LoadRoutine` needs its instance to change the scene.
    CreateService<SceneManager>(e, "SceneManager");
    CreateService<AudioManager>(e, "AudioManager");
    if (init->InputController) CreateService<InputController>(e, "InputController");
    if (init->MonoUpdator) CreateService<MonoUpdator>(e, "MonoUpdator");
    // The connectivity monitor belongs to the services layer, which registers its template.
    if (init->NetworkConnection) {
        if (e.FindTemplate("NetworkConnection"))
            e.Instantiate("NetworkConnection");
        else
            engine::Log::Error("Initializer: no template named \"NetworkConnection\"");
    }
    if (init->TapticManager) CreateService<TapticManager>(e, "TapticManager");
    CreateService<PoolsManager>(e, "PoolsManager")
        ->Init(Settings::GetSettingsObject<PoolSettingsManager>());
    // The cheat menu only in debug builds, unless the settings force it into every build.
    if (init->CheatManager &&
        (init->IsIncludeCheatManagerInBuild || engine::Engine::IsDebugBuild()))
        e.Instantiate(init->CheatManagerTemplate);

    // Comes last, so the services exist before any initialiser starts loading.
    StartRoutine(LoadRoutine());
}

engine::Routine Initializer::LoadRoutine() {
    // Not tested for null, because `Initialize` starts this routine only after finding the asset.
    const InitializeSettingsManager* init =
        Settings::GetSettingsObject<InitializeSettingsManager>();
    const SceneSettingsManager* scenes = Settings::GetSettingsObject<SceneSettingsManager>();
    engine::Engine& e = GetEngine();

    std::vector<engine::Ref<ServiceInitializer>> running;
    int count = 0;
    for (const std::string& name : init->ServiceInitializers) {
        // An empty name is skipped silently; an unknown one is logged and skipped, so one bad
        // entry does not stop start-up.
        if (name.empty() || !e.FindTemplate(name)) {
            if (!name.empty()) engine::Log::Error("Initializer: no template named \"{}\"", name);
            continue;
        }
        engine::SceneObject* o = e.Instantiate(name);
        ServiceInitializer* s = o ? o->GetComponent<ServiceInitializer>() : nullptr;
        if (!s) {
            engine::Log::Error("Initializer: template \"{}\" has no service initialiser", name);
            continue;
        }
        running.emplace_back(s);
        s->StartLoad();
        ++count;
    }
    // With initialisers, the first check is followed by a wait for the end of the frame
    // even when all reported loaded at once; with none, the scene change starts at once.
    while (count > 0) {
        for (int i = 0; i < count;) {
            ServiceInitializer* s = running[i].Get();
            // A vanished initialiser counts as loaded, otherwise the wait would never end. After
            // an erase `i` stays, as the next element has moved into its place.
            if (!s || s->IsLoaded()) {
                running.erase(running.begin() + i);
                --count;
            } else {
                ++i;
            }
        }
        co_await engine::WaitForEndOfFrame{};
    }
    // Without a `SceneSettingsManager` asset the game scene is the target.
    const ScenesName target = scenes ? scenes->LoadSceneAfterInitialize : ScenesName::Game;
    if (SceneManager* sm = SceneManager::Instance()) sm->ChangeScene(target, true);
}

}  // namespace fletch
