/*
 * Builds the in-level overlay and keeps its widgets in step with the values handed to it. Each
 * setter stores its value before it touches a widget, so the getters answer even when no widget is
 * bound. ProgressBar is a plain member, not a component, and Create joins it to its images through
 * Bind. The two counter pops are sequences held by the page, one per label, and a new pop kills
 * the one before it on the same label.
 */
#include "ui/pages/gameplay_page.h"

#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "ui/pages/ui_timer.h"
#include "ui/ui_style.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

namespace fletch {

// Carries the state over to the new widgets: a fill or a shown flag set before Bind is applied
// here and not lost. The old tween goes first because it writes to the old image. Either pointer
// may be null.
void ProgressBar::Bind(engine::Image* fill, engine::SceneObject* root) {
    _tween.Kill();
    _image = fill;
    _root = root;
    if (_image) _image->fillAmount = _fill;
    if (_root) _root->SetActive(_shown);
}

float ProgressBar::ShownFill() const {
    return _image ? _image->fillAmount : _fill;
}

void ProgressBar::SetFill(float value, bool isInst) {
    _tween.Kill();
    // Out-of-range input is clamped, so 1.3 is stored as 1. Without an image the value just waits
    // for Bind.
    _fill = std::clamp(value, 0.0f, 1.0f);
    if (!_image) return;
    if (isInst) {
        _image->fillAmount = _fill;
        return;
    }
    // The lambdas capture the image and not `this`. The link ties the tween to the image's object,
    // since this class has no OnDestroy in which to kill it.
    engine::Image* image = _image;
    _tween = engine::Tweens::Float([image] { return image->fillAmount; },
                                   [image](float v) { image->fillAmount = v; }, _fill, kFillTime)
                 .SetLink(&image->GetSceneObject());
}

void ProgressBar::SetShown(bool shown) {
    _shown = shown;
    if (_root) _root->SetActive(shown);
}

GameplayPage* GameplayPage::Create(engine::Transform& parent) {
    using namespace ui_style;
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::RectTransform* root = CreatePage(parent, "GameplayPage");
    engine::Transform& t = root->GetTransform();

    engine::Text* level = CreateTitle(t, "Level", "LEVEL 1", 80.0f, kWhite, {0.5f, 1.0f},
                                      {0.0f, -130.0f}, {700.0f, 110.0f});

    // The progress bar: a rounded track with a green fill from the left. The track is a
    // light veil with a white rim and a dark shadow, so it stands out from a night sky as
    // well as from a bright one.
    engine::Image* track = engine::CreateImage(t, "ProgressBar", {0.80f, 0.84f, 0.95f, 0.45f},
                                               {0.5f, 1.0f}, {0.0f, -235.0f}, {620.0f, 56.0f});
    track->cornerRadius = 28.0f;
    track->outlineColor = kWhite;
    track->outlineWidth = 6.0f;
    track->shadowColor = {0.0f, 0.0f, 0.0f, 0.45f};
    track->shadowOffset = {0.0f, -4.0f};
    engine::Image* fill = engine::CreateImage(track->GetTransform(), "Fill", kBarFill);
    // The numbers depend on each other: the track is 56 high, an inset of 9 on both sides leaves
    // 38, and the fill's radius of 19 is half of that, as 28 is half of the track's height.
    fill->GetRectTransform().Stretch({9.0f, 9.0f, 9.0f, 9.0f});
    fill->cornerRadius = 19.0f;
    fill->gradient = true;
    fill->gradientColor = kBarFillBottom;
    fill->fillMethod = engine::FillMethod::Horizontal;
    fill->fillAmount = 0.0f;

    // The experience of the level, top right: a coin, the count and the multiplier under it.
    // A solid pill with a white rim: it reads over a dark night sky and a bright day alike.
    engine::Image* xpBack = engine::CreateImage(t, "Xp", {0.10f, 0.13f, 0.32f, 0.85f}, {1.0f, 1.0f},
                                                {-190.0f, -130.0f}, {320.0f, 110.0f});
    xpBack->cornerRadius = 55.0f;
    xpBack->outlineColor = kWhite;
    xpBack->outlineWidth = 5.0f;
    xpBack->shadowColor = {0.0f, 0.0f, 0.0f, 0.35f};
    CreateCoin(xpBack->GetTransform(), "Coin", {0.0f, 0.5f}, {55.0f, 0.0f}, 86.0f);
    engine::Text* counter = CreateTitle(xpBack->GetTransform(), "Counter", "0", 72.0f, kWhite,
                                        {0.5f, 0.5f}, {45.0f, 0.0f}, {210.0f, 100.0f});
    engine::Text* multiplier = CreateTitle(t, "Multiplier", "X1", 64.0f, kGold, {1.0f, 1.0f},
                                           {-150.0f, -235.0f}, {220.0f, 90.0f});
    // Scale 0 matches the initial multiplier of 1, which SetXpMultiplier hides in the same way.
    multiplier->GetTransform().SetLocalScale(glm::vec3(0.0f));

    UiTimer* timer = UiTimer::Create(t, 380.0f);

    // Runs after the timer is built, so that the images under it stop taking presses too.
    std::vector<engine::Image*> images;
    root->GetSceneObject().GetComponentsInChildren(images, true);
    for (engine::Image* i : images) i->raycastTarget = false;

    auto* page = root->GetSceneObject().AddComponent<GameplayPage>();
    page->_level = level;
    page->_counter = counter;
    page->_xpMultiplier = multiplier;
    page->_bonusLevelTimer = timer;
    page->_progressBar.Bind(fill, &track->GetSceneObject());
    return page;
}

void GameplayPage::OnEnable() {
    // The stored index starts at 0, so a stored 4 reads "LEVEL 5". The string is kept even when
    // there is no label.
    _levelText = "LEVEL " + std::to_string(PrefsContainer::Level + 1);
    if (_level) _level->text = _levelText;
}

// Grows the label to kPopScale and back to 1, 0.3 seconds in all, starting from whatever scale it
// has. A pop that is interrupted doesn't jump, and a hidden multiplier at scale 0 grows into view.
// The sequence isn't linked to the label's object, so OnDestroy has to kill both.
void GameplayPage::Pop(engine::Sequence& pop, engine::Text* label) {
    pop.Kill();
    engine::Transform& t = label->GetTransform();
    pop = engine::Tweens::Sequence()
              .Append(engine::Tweens::Scale(t, kPopScale, kPopTime).SetEase(engine::Ease::OutSine))
              .Append(engine::Tweens::Scale(t, 1.0f, kPopTime).SetEase(engine::Ease::InSine));
}

void GameplayPage::SetXpForLevel(int count, bool isAnimated) {
    _xp = count;
    if (!_counter) return;
    _counter->text = std::to_string(count);
    if (isAnimated) Pop(_xpScaleSequence, _counter);
}

void GameplayPage::SetXpMultiplier(float count, bool isAnimated) {
    _multiplier = count;
    if (!_xpMultiplier) return;
    // Whole numbers print without decimals: 2 gives "X2", 2.5 gives "X2.5".
    _xpMultiplier->text = fmt::format("X{}", count);
    if (count == 1.0f) {
        // The pop must be killed before the scale is set, because its second half would bring the
        // hidden label back to scale 1. The instant branch below needs the same order.
        _xpMultiplierScaleSequence.Kill();
        _xpMultiplier->GetTransform().SetLocalScale(glm::vec3(0.0f));
    } else if (isAnimated) {
        Pop(_xpMultiplierScaleSequence, _xpMultiplier);
    } else {
        _xpMultiplierScaleSequence.Kill();
        _xpMultiplier->GetTransform().SetLocalScale(glm::vec3(1.0f));
    }
}

void GameplayPage::OnDestroy() {
    _xpScaleSequence.Kill();
    _xpMultiplierScaleSequence.Kill();
}

}  // namespace fletch
