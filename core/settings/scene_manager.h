#pragma once
// The game's scene service: changes between the scenes Init and Game, at once or over
// several frames, and reports the progress and the end of a load.

#include "core/helpers/action.h"
#include "core/settings/scenes_name.h"
#include "engine/core/object.h"

namespace fletch {

enum class LoadSceneResult { Success = 0, Failed = 1, Canceled = 2 };

class SceneManager : public engine::Behaviour {
public:
    static SceneManager* Instance() { return _instance.Get(); }

    // A load still running is canceled first (reported as Canceled with the new name).
    void ChangeScene(ScenesName sceneName, bool isAsync);
    bool IsLoading() const;

    Action<float> OnSceneLoadingProcess;                    // progress 0..1
    Action<LoadSceneResult, ScenesName> OnSceneLoadingEnded;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine LoadAsync(ScenesName sceneName);
    static engine::Ref<SceneManager> _instance;
    engine::RoutineHandle _loadingAsyncScene;
};

}  // namespace fletch
