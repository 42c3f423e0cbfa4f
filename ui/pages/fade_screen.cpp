/*
 * Builds and drives two full-screen layers whose opacity lives in a CanvasGroup on each layer's
 * root object. Create leaves a layer at alpha 0, and a later Fade or Show tweens that alpha. Each
 * of those calls kills the tween still held before it starts another, so two animations don't
 * write to one group. Both layers activate their object before they become visible and deactivate
 * it once they are transparent. They share the helpers GroupOn and FadeAlpha.
 */
#include "ui/pages/fade_screen.h"

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "ui/ui_style.h"

#include <algorithm>
#include <vector>

namespace fletch {
namespace {

engine::CanvasGroup* GroupOn(engine::Component& c, engine::CanvasGroup*& cached) {
    // The caller's member is passed by reference and filled on first use: a CanvasGroup already on
    // the object wins, and one is added only when there is none.
    if (!cached) {
        cached = c.GetComponent<engine::CanvasGroup>();
        if (!cached) cached = c.GetSceneObject().AddComponent<engine::CanvasGroup>();
    }
    return cached;
}

// The getter supplies the start value, so a fade begun halfway carries on from the alpha it finds.
// Both lambdas hold the raw group pointer, so the tween must not outlive the group; the screens
// link it to their object and kill it in OnDestroy.
engine::Tween FadeAlpha(engine::CanvasGroup* group, float to, float seconds) {
    return engine::Tweens::Float([group] { return group->alpha; },
                                 [group](float a) { group->alpha = a; }, to, seconds)
        .SetEase(engine::Ease::Linear);
}

}  // namespace

FadeScreen* FadeScreen::Create(engine::Transform& parent) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::RectTransform* root = ui_style::CreatePage(parent, "FadeScreen");
    engine::Image* black =
        engine::CreateImage(root->GetTransform(), "Black", {0.0f, 0.0f, 0.0f, 1.0f});
    black->GetRectTransform().Stretch();
    black->GetRectTransform().coverScreen = true;  // nothing of the game shows beside a notch
    auto* screen = root->GetSceneObject().AddComponent<FadeScreen>();
    screen->_canvasGroup = root->GetSceneObject().AddComponent<engine::CanvasGroup>();
    screen->_canvasGroup->alpha = 0.0f;
    return screen;
}

engine::CanvasGroup* FadeScreen::Group() {
    return GroupOn(*this, _canvasGroup);
}

float FadeScreen::Alpha() const {
    return _canvasGroup ? _canvasGroup->alpha : 0.0f;
}

void FadeScreen::Fade(bool isVisible, float fadeTime, std::function<void()> onComplete) {
    // Killed first, because a running fade-out would deactivate the object in the middle of the
    // new fade-in.
    _fade.Kill();
    engine::CanvasGroup* group = Group();
    engine::SceneObject* object = &GetSceneObject();
    if (isVisible) object->SetActive(true);
    const float to = isVisible ? 1.0f : 0.0f;
    // The object is deactivated before `done` runs, so a callback that calls Fade(true) again is
    // not undone afterwards.
    auto finish = [object, isVisible, done = std::move(onComplete)] {
        if (!isVisible) object->SetActive(false);
        if (done) done();
    };
    // With zero or negative time the callback runs inside this call, before Fade returns to its
    // caller.
    if (fadeTime <= 0.0f) {
        group->alpha = to;
        finish();
        return;
    }
    _fade = FadeAlpha(group, to, fadeTime).SetLink(object).OnComplete(std::move(finish));
}

void FadeScreen::OnDestroy() {
    _fade.Kill();
}

BloodScreen* BloodScreen::Create(engine::Transform& parent) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::RectTransform* root = ui_style::CreatePage(parent, "BloodScreen");
    engine::Transform& t = root->GetTransform();
    // A light wash over the whole screen, heavier towards the top and bottom edges.
    engine::Image* wash = engine::CreateImage(t, "Wash", {0.75f, 0.0f, 0.02f, 0.22f});
    wash->GetRectTransform().Stretch();
    wash->GetRectTransform().coverScreen = true;
    const struct {
        const char* name;
        float anchorY;
        glm::vec4 top, bottom;
    } edges[] = {
        {"Top", 1.0f, {0.65f, 0.0f, 0.0f, 0.7f}, {0.75f, 0.0f, 0.0f, 0.0f}},
        {"Bottom", 0.0f, {0.75f, 0.0f, 0.0f, 0.0f}, {0.65f, 0.0f, 0.0f, 0.7f}},
    };
    // anchorY serves as anchor and pivot at once: 1 hangs the band 520 units down from the top
    // edge, 0 raises it from the bottom edge. The zero width with anchors from 0 to 1 means the
    // full width of the parent.
    for (const auto& e : edges) {
        engine::Image* edge = engine::CreateImage(t, e.name, e.top);
        edge->GetRectTransform().SetAnchors({0.0f, e.anchorY}, {1.0f, e.anchorY});
        edge->GetRectTransform().pivot = {0.5f, e.anchorY};
        edge->GetRectTransform().sizeDelta = {0.0f, 520.0f};
        edge->gradient = true;
        edge->gradientColor = e.bottom;
    }
    std::vector<engine::Image*> images;
    // Must stay after the last CreateImage, or an image added later would miss this sweep and
    // could catch presses.
    root->GetSceneObject().GetComponentsInChildren(images, true);
    for (engine::Image* i : images) i->raycastTarget = false;
    auto* screen = root->GetSceneObject().AddComponent<BloodScreen>();
    screen->_canvasGroup = root->GetSceneObject().AddComponent<engine::CanvasGroup>();
    screen->_canvasGroup->alpha = 0.0f;
    screen->_canvasGroup->blocksRaycasts = false;  // the player keeps aiming through it
    screen->_canvasGroup->interactable = false;
    return screen;
}

engine::CanvasGroup* BloodScreen::Group() {
    return GroupOn(*this, _canvasGroup);
}

float BloodScreen::Alpha() const {
    return _canvasGroup ? _canvasGroup->alpha : 0.0f;
}

void BloodScreen::Show(float fadeTime, float stayOnScreen) {
    _bloodSequence.Kill();
    engine::CanvasGroup* group = Group();
    engine::SceneObject* object = &GetSceneObject();
    object->SetActive(true);
    // Negative times count as 0. With fadeTime 0.2 and stayOnScreen 0.5 the flash lasts 0.9
    // seconds. A second hit during the hold starts from the current alpha of 1, so the screen
    // doesn't blink.
    _bloodSequence = engine::Tweens::Sequence()
                         .Append(FadeAlpha(group, 1.0f, std::max(0.0f, fadeTime)))
                         .AppendInterval(std::max(0.0f, stayOnScreen))
                         .Append(FadeAlpha(group, 0.0f, std::max(0.0f, fadeTime)))
                         .AppendCallback([object] { object->SetActive(false); })
                         .SetLink(object);
}

void BloodScreen::Hide() {
    // The sequence has to stop before alpha is cleared, or its next step would raise it again.
    _bloodSequence.Kill();
    Group()->alpha = 0.0f;
    GetSceneObject().SetActive(false);
}

void BloodScreen::OnDestroy() {
    _bloodSequence.Kill();
}

}  // namespace fletch
