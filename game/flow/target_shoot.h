#pragma once
// One on-screen target marker: a red ring with an arrow pointing down at the thing to
// shoot. It follows a world transform every frame (after the other updates, so it sits
// where the thing is drawn), fades in when it appears and out before it goes back to its
// pool, both over 0.3 real seconds: a slow motion does not slow the fades.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <functional>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace engine {
class Canvas;
class CanvasGroup;
class Transform;
class RectTransform;
class SceneCamera;
}  // namespace engine

namespace fletch {

class TargetShoot : public engine::Behaviour {
public:
    static constexpr float kFadeTime = 0.3f;  // real seconds, in and out

    // Starts following `target` (+ `offsetPosition`, world metres) as seen by `camera`,
    // fading in from nothing.
    void Enable(engine::Transform* target, const glm::vec3& offsetPosition,
                engine::SceneCamera* camera);
    // Fades out, then goes back to its pool; it keeps following while it fades.
    void Disable();

    engine::Transform* Target() const;
    bool IsLeaving() const { return _isLeaving; }
    float Alpha() const;
    // Where it sits, canvas units from the canvas's lower-left corner.
    glm::vec2 CanvasPosition() const;

    // Called once when the marker starts leaving by itself (its target went).
    void SetOnLeave(std::function<void(TargetShoot*)> onLeave) { _onLeave = std::move(onLeave); }

    // Authoring: the marker's canvas group and rectangle.
    void SetParts(engine::CanvasGroup* group, engine::RectTransform* rect);

protected:
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void Follow();
    void Return();

    const engine::Canvas* FindCanvas();

    engine::Ref<engine::CanvasGroup> _canvasGroup;
    // The canvas above the marker, looked up again only when the marker's parent changes or
    // the canvas went (a search up the tree every frame was a third of the marker's cost).
    engine::Ref<engine::Canvas> _canvas;
    const engine::Transform* _canvasParent = nullptr;
    bool _canvasKnown = false;
    engine::Ref<engine::RectTransform> _rectTransform;
    engine::Ref<engine::SceneObject> _target;  // by its transform
    engine::Transform* _targetTransform = nullptr;
    engine::SceneCamera* _camera = nullptr;
    glm::vec3 _offsetPosition{0.0f};
    engine::Tween _fade;
    bool _isLeaving = false;
    std::function<void(TargetShoot*)> _onLeave;
};

// Builds the marker template's content on `root` (an element of a screen canvas).
TargetShoot* BuildTargetShoot(engine::SceneObject& root);

}  // namespace fletch
