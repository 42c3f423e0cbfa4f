#pragma once
// Keeps the hands camera's field of view equal to the world camera's, so a zoom on the
// world zooms the hands too. Runs in LateUpdate, after the frame's zoom tweens.

#include "engine/core/object.h"

namespace engine {
class SceneCamera;
}

namespace fletch {

class CopyCameraFields : public engine::Behaviour {
public:
    void SetCameras(engine::SceneCamera* from, engine::SceneCamera* to);
    // Copies now (LateUpdate does it every frame).
    void Copy();

protected:
    void LateUpdate() override { Copy(); }

private:
    engine::Ref<engine::SceneCamera> _fromCamera;
    engine::Ref<engine::SceneCamera> _toCamera;
};

}  // namespace fletch
