/*
 * Keeps a screen marker over a point in the 3D world and fades it in and out. Enable stores the
 * target, starts the fade-in and places the marker; LateUpdate then calls Follow, which projects
 * the target through the camera into canvas units. Disable, called from outside or by LateUpdate
 * when the target is gone, fades the marker out, and the end of that fade calls Return, which
 * hands the element back to its pool. Both directions share the one _fade tween, so each kills the
 * old fade before starting its own.
 */
#include "game/flow/target_shoot.h"

#include "core/pools/pool.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/scene/scene_camera.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builders.h"

namespace fletch {
namespace {

constexpr glm::vec4 kMarkerRed{1.0f, 0.22f, 0.16f, 1.0f};
constexpr glm::vec2 kMarkerSize{96.0f, 96.0f};  // canvas units (1080 wide layout)

}  // namespace

void TargetShoot::SetParts(engine::CanvasGroup* group, engine::RectTransform* rect) {
    _canvasGroup = group;
    _rectTransform = rect;
}

// _target tracks whether the object is alive; _targetTransform is a raw pointer that would dangle
// after the object's destruction, so it is handed out only while _target holds.
engine::Transform* TargetShoot::Target() const {
    return _target ? _targetTransform : nullptr;
}

float TargetShoot::Alpha() const {
    const engine::CanvasGroup* group = _canvasGroup.Get();
    return group ? group->alpha : 0.0f;
}

glm::vec2 TargetShoot::CanvasPosition() const {
    const engine::RectTransform* rect = _rectTransform.Get();
    return rect ? rect->anchoredPosition : glm::vec2(0.0f);
}

// Sets every field a previous use may have left behind, because pooled markers are reused. A null
// target is accepted here, but the next LateUpdate then makes the marker leave.
void TargetShoot::Enable(engine::Transform* target, const glm::vec3& offsetPosition,
                         engine::SceneCamera* camera) {
    _target = target ? &target->GetSceneObject() : nullptr;
    _targetTransform = target;
    _offsetPosition = offsetPosition;
    _camera = camera;
    _isLeaving = false;
    // A fade-out still running would end in Return and take the marker away from its new target.
    _fade.Kill();
    if (engine::CanvasGroup* group = _canvasGroup.Get()) {
        group->alpha = 0.0f;
        engine::Ref<engine::CanvasGroup> ref(group);
        _fade = engine::Tweens::Float([ref] { return ref ? ref.Get()->alpha : 1.0f; },
                                      [ref](float a) {
                                          if (ref) ref.Get()->alpha = a;
                                      },
                                      1.0f, kFadeTime)
                    .SetUpdate(true)
                    .SetTarget(this);
    }
    // Places the marker now, so it does not first show where its last use left it.
    Follow();
}

// The fade-out starts from the current alpha: disabled at 0.5 during the fade-in, the marker goes
// from 0.5 to 0. A second call while leaving does nothing, so the fade is not restarted.
void TargetShoot::Disable() {
    if (_isLeaving) return;
    _isLeaving = true;
    _fade.Kill();
    engine::CanvasGroup* group = _canvasGroup.Get();
    // With no group there is nothing to fade, so the marker goes back within this call.
    if (!group) {
        Return();
        return;
    }
    engine::Ref<engine::CanvasGroup> ref(group);
    _fade = engine::Tweens::Float([ref] { return ref ? ref.Get()->alpha : 0.0f; },
                                  [ref](float a) {
                                      if (ref) ref.Get()->alpha = a;
                                  },
                                  0.0f, kFadeTime)
                .SetUpdate(true)
                .SetTarget(this)
                .OnComplete([this] { Return(); });
}

// Drops the target first, so an idle marker no longer reports one through Target(). A marker that
// has no pool is switched off instead.
void TargetShoot::Return() {
    _isLeaving = false;
    _target = nullptr;
    _targetTransform = nullptr;
    if (auto* element = GetSceneObject().GetComponent<PoolableElement>();
        element && element->GetPool())
        element->Return();
    else
        GetSceneObject().SetActive(false);
}

void TargetShoot::OnDestroy() {
    // The fade-out's completion holds a raw this, so it must not outlive the marker.
    _fade.Kill();
}

void TargetShoot::LateUpdate() {
    if (!_target) {
        // The followed thing went with its level: leave by ourselves.
        if (!_isLeaving) {
            // The callback runs before Disable so that the owner forgets the marker first: without
            // a canvas group, Disable returns it to the pool at once. During this fade the marker
            // stays at its last position, as Follow is not reached.
            if (_onLeave) _onLeave(this);
            Disable();
        }
        return;
    }
    Follow();
}

const engine::Canvas* TargetShoot::FindCanvas() {
    const engine::Transform* parent = GetTransform().Parent();
    // Besides a first call and a new parent, this catches a destroyed canvas: the raw pointer is
    // still set but the reference tests false. A search that found nothing is remembered too,
    // through _canvasKnown, and is not repeated each frame.
    if (!_canvasKnown || parent != _canvasParent || (_canvas.Raw() && !_canvas)) {
        _canvas = GetSceneObject().GetComponentInParent<engine::Canvas>();
        _canvasParent = parent;
        _canvasKnown = true;
    }
    return _canvas.Get();
}

void TargetShoot::Follow() {
    engine::RectTransform* rect = _rectTransform.Get();
    // The main camera is looked up on each call, so a change of main camera is followed when none
    // was given.
    engine::SceneCamera* camera = _camera ? _camera : engine::SceneCamera::Main();
    if (!rect || !camera || !_target) return;
    const engine::Canvas* canvas = FindCanvas();
    const float scale = canvas ? canvas->ScaleFactor() : 1.0f;
    const glm::vec3 p = camera->WorldToScreenPoint(_targetTransform->Position() + _offsetPosition);
    // Worked example: on a screen 1920 pixels high with a canvas scale of 2, a point at pixel
    // (540, 480) lands at ((540, 1920 - 480) / 2) = (270, 720) canvas units.
    const float height = static_cast<float>(GetEngine().ScreenHeight());
    // Screen pixels grow down from the top; canvas units up from the bottom.
    rect->anchoredPosition = glm::vec2(p.x, height - p.y) / (scale > 0.0f ? scale : 1.0f);
    // Behind the camera there is nothing to point at.
    const glm::vec3 scale3 = p.z > 0.0f ? glm::vec3(1.0f) : glm::vec3(0.0f);
    // A zero scale hides the marker while leaving it active, so LateUpdate keeps running and can
    // show it again. The comparison avoids writing the transform when nothing changed.
    if (GetTransform().LocalScale() != scale3) GetTransform().SetLocalScale(scale3);
}

TargetShoot* BuildTargetShoot(engine::SceneObject& root) {
    auto* rect = root.GetComponent<engine::RectTransform>();
    if (!rect) rect = root.AddComponent<engine::RectTransform>();
    // Anchored to the parent's lower-left corner, because Follow writes positions measured from
    // there.
    rect->SetAnchor({0.0f, 0.0f});
    rect->pivot = {0.5f, 0.5f};
    rect->sizeDelta = kMarkerSize;
    auto* group = root.AddComponent<engine::CanvasGroup>();
    group->interactable = false;
    // Neither the group nor its images take touches, so a marker does not block shooting at what
    // it covers.
    group->blocksRaycasts = false;
    engine::Transform& t = root.GetTransform();
    engine::Image* ring =
        engine::CreateImage(t, "Ring", kMarkerRed, {0.5f, 0.5f}, {0.0f, 0.0f}, kMarkerSize);
    ring->shape = engine::ImageShape::Ring;
    ring->thickness = 10.0f;
    ring->raycastTarget = false;
    ring->shadowColor = {0.0f, 0.0f, 0.0f, 0.35f};
    engine::Image* dot =
        engine::CreateImage(t, "Dot", kMarkerRed, {0.5f, 0.5f}, {0.0f, 0.0f}, {16.0f, 16.0f});
    dot->shape = engine::ImageShape::Ellipse;
    dot->raycastTarget = false;
    // An arrow above the ring pointing down at the target.
    engine::Image* arrow = engine::CreateImage(
        t, "Arrow", kMarkerRed, {0.5f, 0.5f}, {0.0f, kMarkerSize.y * 0.5f + 34.0f}, {44.0f, 48.0f});
    // The arrow's centre is 96 * 0.5 + 34 = 82 units above the ring's centre. At 48 high it spans
    // 58 to 106, leaving a gap of 10 above the ring's edge at 48.
    arrow->shape = engine::ImageShape::Triangle;
    arrow->raycastTarget = false;
    arrow->outlineWidth = 3.0f;
    arrow->outlineColor = {1.0f, 1.0f, 1.0f, 1.0f};
    arrow->GetTransform().SetLocalRotation(engine::EulerToQuat({0.0f, 0.0f, 180.0f}));
    auto* marker = root.AddComponent<TargetShoot>();
    marker->SetParts(group, rect);
    return marker;
}

}  // namespace fletch
