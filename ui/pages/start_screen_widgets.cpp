#include "ui/pages/start_screen_widgets.h"

#include "engine/core/engine.h"
#include "engine/ui/graphic.h"
#include "game/flow/level_manager.h"
#include "ui/ui_style.h"

#include <algorithm>
#include <string>

namespace fletch {
namespace {

constexpr float kDotSize = 64.0f;      // canvas units
constexpr float kDotSpacing = 104.0f;  // canvas units between dot centres

}  // namespace

LevelStripView* LevelStripView::Create(engine::Transform& parent, float position) {
    using namespace ui_style;
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::Image* track = engine::CreateImage(parent, "LevelStrip", kBarBack, {0.5f, 1.0f},
                                               {0.0f, -position}, {760.0f, 44.0f});
    track->cornerRadius = 22.0f;
    track->raycastTarget = false;
    engine::Image* fill = engine::CreateImage(track->GetTransform(), "Fill", kGold);
    fill->GetRectTransform().Stretch({6.0f, 6.0f, 6.0f, 6.0f});
    fill->cornerRadius = 16.0f;
    fill->fillMethod = engine::FillMethod::Horizontal;
    fill->fillAmount = 0.0f;
    fill->raycastTarget = false;
    auto* strip = track->GetSceneObject().AddComponent<LevelStripView>();
    strip->_fill = fill;
    for (int i = 0; i < kMaxDots; ++i) {
        const std::string n = std::to_string(i);
        engine::Image* ring =
            engine::CreateImage(track->GetTransform(), "Ring" + n, kWhite, {0.5f, 0.5f},
                                {0.0f, 0.0f}, glm::vec2(kDotSize + 30.0f));
        ring->shape = engine::ImageShape::Ring;
        ring->thickness = 10.0f;
        ring->raycastTarget = false;
        engine::Image* dot = engine::CreateImage(track->GetTransform(), "Dot" + n, kWhite,
                                                 {0.5f, 0.5f}, {0.0f, 0.0f}, glm::vec2(kDotSize));
        dot->shape = engine::ImageShape::Ellipse;
        dot->outlineColor = kOutline;
        dot->outlineWidth = 6.0f;
        dot->shadowColor = {0.0f, 0.0f, 0.0f, 0.3f};
        dot->shadowOffset = {0.0f, -6.0f};
        dot->raycastTarget = false;
        dot->GetSceneObject().SetActive(false);
        ring->GetSceneObject().SetActive(false);
        strip->_dots.push_back(dot);
        strip->_rings.push_back(ring);
    }
    return strip;
}

float LevelStripView::FillShown() const {
    return _fill ? _fill->fillAmount : 0.0f;
}

void LevelStripView::Show(const LevelGroupPosition& where) {
    const int levels = where.group ? where.group->LevelsCount() : 1;
    _shownDots = std::clamp(levels, 1, kMaxDots);
    _current = std::clamp(where.indexLevelInGroup, 0, _shownDots - 1);
    const float first = -0.5f * kDotSpacing * static_cast<float>(_shownDots - 1);
    for (int i = 0; i < kMaxDots; ++i) {
        const bool shown = i < _shownDots;
        _dots[i]->GetSceneObject().SetActive(shown);
        _rings[i]->GetSceneObject().SetActive(shown && i == _current);
        if (!shown) continue;
        const glm::vec2 at{first + kDotSpacing * static_cast<float>(i), 0.0f};
        _dots[i]->GetRectTransform().anchoredPosition = at;
        _rings[i]->GetRectTransform().anchoredPosition = at;
        // Played levels gold, the coming one white, later ones grey.
        _dots[i]->color = i < _current    ? ui_style::kGold
                          : i == _current ? ui_style::kWhite
                                          : glm::vec4(0.55f, 0.58f, 0.68f, 1.0f);
    }
    const auto& fills = where.group ? where.group->FillsByIndex : std::vector<float>{};
    const size_t i = static_cast<size_t>(std::max(0, where.indexLevelInGroup));
    _fill->fillAmount = i < fills.size() ? std::clamp(fills[i], 0.0f, 1.0f) : 0.0f;
}

RankBarView* RankBarView::Create(engine::Transform& parent, float position) {
    using namespace ui_style;
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::Image* pill = engine::CreateImage(parent, "RankBar", {0.05f, 0.06f, 0.16f, 0.5f},
                                              {0.5f, 1.0f}, {0.0f, -position}, {460.0f, 100.0f});
    pill->cornerRadius = 50.0f;
    pill->raycastTarget = false;
    CreateCoin(pill->GetTransform(), "Coin", {0.0f, 0.5f}, {50.0f, 0.0f}, 76.0f);
    engine::Text* label = CreateTitle(pill->GetTransform(), "Label", "0 XP", 60.0f, kWhite,
                                      {0.5f, 0.5f}, {40.0f, 0.0f}, {360.0f, 90.0f});
    auto* bar = pill->GetSceneObject().AddComponent<RankBarView>();
    bar->_label = label;
    return bar;
}

void RankBarView::ShowXp(int lifetimeXp) {
    if (_label) _label->text = std::to_string(lifetimeXp) + " XP";
}

}  // namespace fletch
