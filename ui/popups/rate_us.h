#pragma once
// The five-star rating window, shown once, the day after the player passed a set level
// ("RateUsDateShow", a date text; empty = nothing scheduled). Four or five stars also open
// the game's store page; closing without a rating reports 0.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <glm/vec2.hpp>

#include <string>
#include <vector>

namespace engine {
class Button;
class CanvasGroup;
class RectTransform;
class Transform;
}  // namespace engine

namespace fletch {

class RateUs : public engine::Behaviour {
public:
    static constexpr const char* kStoreLink = "market://details?id=org.fletchgame.fletch";
    static constexpr float kFadeTime = 0.3f;   // real seconds of the background fade
    static constexpr float kSlideTime = 0.5f;  // real seconds of the menu's slide

    static RateUs* Create(engine::Transform& parent);

    engine::CanvasGroup* _windowCanvasGroup = nullptr;
    std::vector<engine::Button*> _closeButtons;
    engine::CanvasGroup* _backgroundCanvasGroup = nullptr;
    engine::RectTransform* _menu = nullptr;
    std::vector<engine::Button*> _stars;  // left to right
    engine::Button* _rateUsButton = nullptr;
    std::vector<engine::CanvasGroup*> _starCanvasGroups;  // each star's filled look
    glm::vec2 _canvasSize{1080.0f, 1920.0f};

    bool IsNeedShow() const;
    void Init();
    void SetRate(int rate);
    void Rate(int rateValue);
    void SetActive(bool isActive);
    void SetupOnNextDay();
    // The game manager's and the cheat's call: SetActive(true).
    void Show() { SetActive(true); }
    int ChosenRate() const { return _rate; }

protected:
    void OnEnable() override { Init(); }
    void OnDestroy() override;

private:
    bool _isInited = false;
    int _rate = -1;
    engine::Tween _fade;
    engine::Tween _slide;
};

}  // namespace fletch
