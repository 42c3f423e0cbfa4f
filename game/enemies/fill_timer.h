#pragma once
// A countdown shown in the world: a ring that fills clockwise and the whole seconds left in
// big block digits, over an enemy's head (the belly-button enemy) or a broken camera.
// It always turns to face the main camera. The count runs on game time (Timer).
//
// The ring is made of kWedges wedges and the digits of seven segments each; all pieces are
// built once and only switched on and off, so a running countdown allocates nothing.

#include "engine/core/object.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fletch {

class Timer;

class FillTimer : public engine::Behaviour {
public:
    static constexpr int kWedges = 24;             // pieces of the ring
    static constexpr int kDigits = 2;              // digits shown (99 seconds at most)
    static constexpr float kRadius = 0.32f;        // m, the ring
    static constexpr float kDigitSpacing = 0.12f;  // m between the two digits' centres

    FillTimer();
    ~FillTimer() override;

    // Authoring: the display (shown while counting), its ring wedges in clockwise order from
    // the top, and the seven segments (a..g) of each digit, the tens first.
    struct Parts {
        engine::SceneObject* parentTimer = nullptr;
        std::vector<engine::SceneObject*> wedges;
        std::array<std::array<engine::SceneObject*, 7>, kDigits> segments{};
        std::array<engine::Transform*, kDigits> digits{};  // the segments' parents
    };
    void SetParts(const Parts& parts);

    // Stops a running count, shows the display and counts `time` game seconds (> 0); at zero
    // `onComplete` runs, then the display hides.
    void StartTimer(float time, std::function<void()> onComplete);
    // Stops and forgets the count; hides the display.
    void StopTimer();
    bool IsRunning() const;

    // What the display shows: the filled angle in degrees (the "_Arc2" of the ring) and the
    // label (the whole seconds left plus one; empty when hidden).
    float Arc2() const { return _arc2; }
    const std::string& Label() const { return _label; }
    bool IsShown() const;

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    void Show(float left);
    void Completed();
    void FaceCamera();
    void SetDigits(int value);

    Parts _parts;
    std::unique_ptr<Timer> _timer;
    float _time = 0.0f;
    float _arc2 = 0.0f;
    int _shownValue = -1;
    std::string _label;
    std::function<void()> _onComplete;
};

// Builds a countdown display under `parent`, `localPosition` from it (m), drawn in `colour`.
FillTimer* BuildFillTimer(engine::SceneObject& parent, const glm::vec3& localPosition,
                          const glm::vec4& colour);

}  // namespace fletch
