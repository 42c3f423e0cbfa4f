#pragma once
// The lucky wheel: a wheel of segments that turns along an authored curve for a fixed time.
// The landing segment is chosen before the wheel starts turning: a best segment (a locked
// skin) with the fixed chance `_chanceBestReward`, otherwise one of the others, each with an
// equal share. The turn is advanced on every physics step.
//
// Segment i is the one under the pointer (at the top) when the wheel stands turned i segment
// angles clockwise; the page lays its segments out that way.
//
// The tuning and the reward tables come from data/Core/LuckyWheelSettings.json:
//
//   {
//     "class": "LuckyWheelSettings",
//     "Segments": 12, "AdditionalSpeenSegments": 36, "RotateDuration": 5,
//     "ChanceBestReward": 0.05,
//     "RotateAnimationCurve": [{"Time": 0, "Value": 0}, ..., {"Time": 1, "Value": 1}],
//     "BestRewardsCount": 2,
//     "Rewards": [{"Xp": 100, "SpriteXp": "XpCoins"}, ...],
//     "AlternativeBestReward": {"Xp": 1500, "SpriteXp": "XpChest"}
//   }

#include "core/settings/settings.h"
#include "engine/core/object.h"
#include "engine/tween/ease.h"
#include "game/progression/gift_data.h"

#include <functional>
#include <vector>

namespace engine {
class Transform;
}

namespace fletch {

class LuckyWheelSettings : public SettingsAsset {
public:
    static constexpr const char* ClassName = "LuckyWheelSettings";
    static constexpr int kMaxSegments = 24;
    static constexpr int kMaxAdditionalSegments = 600;  // 50 turns of 12
    static constexpr int kMaxXp = 100000;

    int Segments = 12;                // 2..24 segments on the wheel
    int AdditionalSpeenSegments = 0;  // 0..600 segments added to every spin
    float RotateDuration = 5.0f;      // seconds of physics time a spin lasts, 0.5..30
    float ChanceBestReward = 0.05f;   // 0..1, the chance of landing on a best segment
    // Turn progress over spin progress: keys in time order from (0, 0) to (1, 1).
    std::vector<engine::EaseCurve::Key> RotateAnimationCurve;
    int BestRewardsCount = 2;  // 0..Segments-1 best segments (one ordinary segment at least)
    std::vector<RewardedGiftData> Rewards;   // the ordinary segments' XP rewards, 1 or more
    RewardedGiftData AlternativeBestReward;  // the best segments once no random skin is left

    void Load(const engine::JsonReader& reader);
};

class LuckyWheel : public engine::Behaviour {
public:
    // The wheel's body: the spin turns it about the screen axis (clockwise).
    engine::Transform* _rigidbody = nullptr;
    engine::Transform* _pointerJoint = nullptr;  // the pointer; only carried
    int _segments = 12;
    int _additionalSpeenSegments = 0;  // whole extra turns are multiples of _segments
    float _rotateDuration = 5.0f;      // seconds of physics time, > 0
    engine::EaseCurve _rotateAnimationCurve;
    float _chanceBestReward = 0.05f;  // 0..1

    // The tuning of the settings asset.
    void ApplySettings(const LuckyWheelSettings& settings);

    // A random start segment; the wheel stands at it.
    void RandomizeStartRotation();
    void SetBestRewardIndexes(std::vector<int> indexes);
    // Chooses the landing and starts turning; `onComplete` gets the landing segment when the
    // turn is over. False (nothing happens) while a spin is still turning.
    bool Spin(std::function<void(int)> onComplete);
    // Ends a running spin at once on its landing, as if its time were over.
    void CompleteNow();

    // (_speenCount + _additionalSpeenSegments + _startSpeenIndex) mod _segments.
    int StopedSegmentIndex() const;
    bool IsSpinning() const { return _isSpinning; }
    float SegmentAngle() const;
    // Degrees the wheel stands turned (clockwise, not wrapped).
    float Rotation() const { return _rotation; }
    // The segment under the pointer at the wheel's current angle.
    int SegmentUnderPointer() const;
    int StartSpeenIndex() const { return _startSpeenIndex; }
    float SpeenValue() const { return _speenValue; }
    const std::vector<int>& BestRewardIndexes() const { return _bestRewardIndexes; }

protected:
    void FixedUpdate() override;

private:
    bool IsBest(int segment) const;
    void SetRotation(float degrees);
    void Finish();

    bool _isSpinning = false;
    float _speenEvaluate = 0.0f;  // curve time 0..1
    float _speenValue = 0.0f;     // degrees the spin turns in all
    int _startSpeenIndex = 0;
    int _speenCount = 0;
    std::vector<int> _bestRewardIndexes;
    std::function<void(int)> _onCompleteSpeen;
    float _rotation = 0.0f;
};

}  // namespace fletch
