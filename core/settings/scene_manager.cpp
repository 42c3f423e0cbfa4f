/*
 * Runs one scene change at a time and reports how it ends. `ChangeScene` first stops a running
 * load, then loads at once or starts `LoadAsync`, which polls the engine's load each frame. The
 * handle `_loadingAsyncScene` ties the two together and also answers `IsLoading`.
 */
#include "core/settings/scene_manager.h"

#include "core/settings/service_instance.h"
#include "core/settings/core_log.h"
#include "engine/core/engine.h"

namespace fletch {

engine::Ref<SceneManager> SceneManager::_instance;

void SceneManager::Awake() { ClaimServiceInstance(_instance, this); }

void SceneManager::OnDestroy() { ReleaseServiceInstance(_instance, this); }

bool SceneManager::IsLoading() const { return GetEngine().IsRoutineRunning(_loadingAsyncScene); }

void SceneManager::ChangeScene(ScenesName sceneName, bool isAsync) {
    // Only a load that is still running is canceled: a finished one has nothing to report.
    if (GetEngine().IsRoutineRunning(_loadingAsyncScene)) {
        StopRoutine(_loadingAsyncScene);
        OnSceneLoadingEnded.Invoke(LoadSceneResult::Canceled, sceneName);
    }
    // Cleared so that a direct load below does not leave the old routine's handle behind.
    _loadingAsyncScene = {};
    if (isAsync) {
        _loadingAsyncScene = StartRoutine(LoadAsync(sceneName));
        return;
    }
    const std::string_view name = ScenesNameText(sceneName);
    if (GetEngine().LoadScene(name)) {
        OnSceneLoadingEnded.Invoke(LoadSceneResult::Success, sceneName);
    } else {
        CoreErrorLog("SceneManager: scene \"{}\" could not be loaded", name);
        OnSceneLoadingEnded.Invoke(LoadSceneResult::Failed, sceneName);
    }
}

engine::Routine SceneManager::LoadAsync(ScenesName sceneName) {
    const std::string_view name = ScenesNameText(sceneName);
    auto load = GetEngine().LoadSceneAsync(name);
    if (!load) {
        CoreErrorLog("SceneManager: scene \"{}\" could not be loaded", name);
        OnSceneLoadingEnded.Invoke(LoadSceneResult::Failed, sceneName);
        co_return;
    }
    for (;;) {
        // Completion is tested before cancellation, and progress is sent only while neither holds.
        // A load the engine canceled ends the routine without an `OnSceneLoadingEnded` event.
        if (load->isDone) {
            OnSceneLoadingEnded.Invoke(LoadSceneResult::Success, sceneName);
            co_return;
        }
        if (load->canceled) co_return;  // the engine started another load
        OnSceneLoadingProcess.Invoke(load->progress);
        co_await engine::WaitForFrame{};
    }
}

}  // namespace fletch
