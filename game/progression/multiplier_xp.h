#pragma once
// The win page's multiplier dial: a needle swings back and forth over ranges worth x2, x3,
// x5...; the button label shows the level's XP times the range under the needle, and a press
// stops the needle where it is.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <glm/vec2.hpp>

#include <vector>

namespace engine {
class Text;
}

namespace fletch {

struct MultiplierContainer {
    // Needle angles in degrees, as the engine reports the local Z Euler angle (0..360):
    // x the upper bound, y the lower bound, both included.
    glm::vec2 AngleDiapason{0.0f};
    float MultiplyValue = 1.0f;  // the XP factor while the needle is in the range, > 0
};

class MultiplierXp : public engine::Behaviour {
public:
    // The needle's swing: from -kSwingAngle to +kSwingAngle degrees about local Z and back.
    static constexpr float kSwingAngle = 75.0f;    // degrees each side of straight up
    static constexpr float kSwingHalfTime = 0.9f;  // seconds (game time) from side to side

    engine::Transform* _needle = nullptr;  // the object the swing turns
    // First match wins; the defaults make a dial centred on x5 with x3 and x2 to the sides
    // (angles below 0 read as 360 minus the angle).
    std::vector<MultiplierContainer> _multiplierContainers{
        {{360.0f, 345.0f}, 5.0f}, {{15.0f, 0.0f}, 5.0f},  {{45.0f, 15.0f}, 3.0f},
        {{345.0f, 315.0f}, 3.0f}, {{75.0f, 45.0f}, 2.0f}, {{315.0f, 285.0f}, 2.0f},
    };
    engine::Text* _xpCountText = nullptr;  // "GET\n{XP x multiplier}"

    // The level's XP the label multiplies.
    void Enable(int xp) { _xp = xp; }
    // Stops the needle; the multiplier under it stays.
    void SelectMultiplier();
    // The needle swings again from its first side.
    void RestartAnimation();
    bool IsSwinging() const { return _animation.IsPlaying(); }
    int Xp() const { return _xp; }

    // The factor under the needle at the last evaluation; 0 until a range first matched.
    float LastMuiltiplier = 0.0f;

protected:
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SetSwingAngle(float degrees);

    engine::Tween _animation;
    float _swingAngle = 0.0f;  // degrees, signed
    int _xp = 0;
};

}  // namespace fletch
