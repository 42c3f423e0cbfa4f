/*
 * Copies one camera's field of view to another at pairing and on each later Copy, if both are set.
 */
#include "game/player/copy_camera_fields.h"

#include "engine/scene/scene_camera.h"

namespace fletch {

void CopyCameraFields::SetCameras(engine::SceneCamera* from, engine::SceneCamera* to) {
    _fromCamera = from;
    _toCamera = to;
    Copy();
}

void CopyCameraFields::Copy() {
    if (_fromCamera && _toCamera) _toCamera.Get()->fieldOfView = _fromCamera.Get()->fieldOfView;
}

}  // namespace fletch
