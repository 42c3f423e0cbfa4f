/*
 * Reads and checks the wheel's tuning, then runs spins whose result is fixed before the wheel
 * moves. Spin picks a landing and turns it into a total angle, FixedUpdate follows the curve
 * through that angle, and Finish sets the exact end and reports the segment. The landing is not
 * stored: StopedSegmentIndex derives it from the start index, the drawn count and the additional
 * segments, so those and _segments must not change during a spin. Best segments have to be set
 * before Spin to count in its draw.
 */
#include "game/progression/lucky_wheel.h"

#include "core/helpers/collection_extensions.h"
#include "core/helpers/enum_json.h"
#include "core/helpers/random_extensions.h"
#include "engine/assets/json_reader.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

#include <fmt/format.h>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>

namespace fletch {
namespace {

constexpr float kCurveEndTolerance = 1e-4f;

RewardedGiftData ReadXpReward(const engine::JsonReader& r, bool isBestByDefault) {
    static constexpr auto kTypes = EnumJsonNames<RewardedGiftType>();
    RewardedGiftData d;
    d.ChestRewardType = r.Enum<RewardedGiftType>("ChestRewardType", kTypes, RewardedGiftType::Xp);
    if (d.ChestRewardType != RewardedGiftType::Xp)
        r.Fail("ChestRewardType", "must be Xp: the skins on the wheel come from the locked skins");
    d.IsBestReward = r.Bool("IsBestReward", isBestByDefault);
    d.Xp = r.Int("Xp");
    if (d.Xp < 1 || d.Xp > LuckyWheelSettings::kMaxXp)
        r.Fail("Xp", fmt::format("must be 1..{} XP", LuckyWheelSettings::kMaxXp));
    d.SpriteXp = r.String("SpriteXp");
    if (d.SpriteXp != "XpSmall" && d.SpriteXp != "XpMedium" && d.SpriteXp != "XpLarge")
        r.Fail("SpriteXp", "must be XpSmall, XpMedium or XpLarge (the coin drawn on the segment)");
    return d;
}

}  // namespace

void LuckyWheelSettings::Load(const engine::JsonReader& r) {
    Segments = r.Int("Segments");
    if (Segments < 2 || Segments > kMaxSegments)
        r.Fail("Segments", fmt::format("must be 2..{}", kMaxSegments));
    AdditionalSpeenSegments = r.Int("AdditionalSpeenSegments");
    if (AdditionalSpeenSegments < 0 || AdditionalSpeenSegments > kMaxAdditionalSegments)
        r.Fail("AdditionalSpeenSegments", fmt::format("must be 0..{}", kMaxAdditionalSegments));
    RotateDuration = r.Float("RotateDuration");
    // Written as a negated range so that NaN, which fails every comparison, is rejected too.
    if (!(RotateDuration >= 0.5f && RotateDuration <= 30.0f))
        r.Fail("RotateDuration", "must be 0.5..30 seconds");
    ChanceBestReward = r.Float("ChanceBestReward");
    if (!(ChanceBestReward >= 0.0f && ChanceBestReward <= 1.0f))
        r.Fail("ChanceBestReward", "must be 0..1");

    // The curve must start at rest and end exactly on the landing: a last value other than 1
    // would stop the wheel on another segment than the one the spin pays out.
    RotateAnimationCurve.clear();
    const std::vector<engine::JsonReader> keys = r.List("RotateAnimationCurve");
    // The front() and back() calls below need a list that is not empty.
    if (keys.size() < 2) r.Fail("RotateAnimationCurve", "needs at least two keys");
    for (size_t i = 0; i < keys.size(); ++i) {
        engine::EaseCurve::Key k{keys[i].Float("Time"), keys[i].Float("Value")};
        if (!(k.time >= 0.0f && k.time <= 1.0f)) keys[i].Fail("Time", "must be 0..1");
        // Values may leave 0..1 between the ends, so the wheel can swing back or overshoot before
        // it settles.
        if (!(k.value >= -0.5f && k.value <= 1.5f)) keys[i].Fail("Value", "must be -0.5..1.5");
        if (i > 0 && !(k.time > RotateAnimationCurve.back().time))
            keys[i].Fail("Time", "must be later than the key before");
        RotateAnimationCurve.push_back(k);
    }
    const engine::EaseCurve::Key first = RotateAnimationCurve.front();
    const engine::EaseCurve::Key last = RotateAnimationCurve.back();
    if (first.time != 0.0f || std::abs(first.value) > kCurveEndTolerance)
        keys.front().Fail("the first key must be Time 0, Value 0");
    if (last.time != 1.0f || std::abs(last.value - 1.0f) > kCurveEndTolerance)
        keys.back().Fail("the last key must be Time 1, Value 1 (the wheel stops on its landing)");

    // Checked against Segments, which must therefore be read first: 12 segments allow 0..11.
    BestRewardsCount = r.Int("BestRewardsCount");
    if (BestRewardsCount < 0 || BestRewardsCount >= Segments)
        r.Fail("BestRewardsCount",
               fmt::format("must be 0..{}: at least one segment holds an ordinary reward",
                           Segments - 1));
    Rewards.clear();
    const std::vector<engine::JsonReader> rewards = r.List("Rewards");
    if (rewards.empty()) r.Fail("Rewards", "must hold at least one reward");
    for (const engine::JsonReader& e : rewards) Rewards.push_back(ReadXpReward(e, false));
    AlternativeBestReward = ReadXpReward(r.Object("AlternativeBestReward"), true);
}

void LuckyWheel::ApplySettings(const LuckyWheelSettings& s) {
    _segments = s.Segments;
    _additionalSpeenSegments = s.AdditionalSpeenSegments;
    _rotateDuration = s.RotateDuration;
    _chanceBestReward = s.ChanceBestReward;
    _rotateAnimationCurve =
        engine::EaseCurve(s.RotateAnimationCurve, engine::EaseCurve::Interpolation::Smooth,
                          "LuckyWheelSettings: RotateAnimationCurve");
}

float LuckyWheel::SegmentAngle() const {
    return 360.0f / static_cast<float>(std::max(1, _segments));
}

void LuckyWheel::SetRotation(float degrees) {
    // The full angle is kept, whole turns included, and only the transform gets the wrapped one:
    // 450 degrees is stored as 450 but shown as a 90 degree turn.
    _rotation = degrees;
    // Clockwise on the screen: a negative turn about the axis out of it.
    if (_rigidbody)
        _rigidbody->SetLocalRotation(
            glm::angleAxis(glm::radians(-std::fmod(degrees, 360.0f)), glm::vec3(0, 0, 1)));
}

void LuckyWheel::RandomizeStartRotation() {
    _startSpeenIndex = RandomExtensions::Randomize(0, std::max(1, _segments));
    SetRotation(static_cast<float>(_startSpeenIndex) * SegmentAngle());
}

void LuckyWheel::SetBestRewardIndexes(std::vector<int> indexes) {
    _bestRewardIndexes = std::move(indexes);
}

bool LuckyWheel::IsBest(int segment) const {
    return std::find(_bestRewardIndexes.begin(), _bestRewardIndexes.end(), segment) !=
           _bestRewardIndexes.end();
}

int LuckyWheel::StopedSegmentIndex() const {
    const int n = std::max(1, _segments);
    // The remainder of a negative sum is negative in C++, so n is added and the remainder taken
    // again to land in 0..n-1.
    return ((_speenCount + _additionalSpeenSegments + _startSpeenIndex) % n + n) % n;
}

int LuckyWheel::SegmentUnderPointer() const {
    const int n = std::max(1, _segments);
    // Rounds to the nearest segment, which absorbs float error: with 12 segments, 1171 degrees
    // gives 39, and 39 mod 12 is segment 3.
    const int i = static_cast<int>(std::lround(_rotation / SegmentAngle()));
    return (i % n + n) % n;
}

bool LuckyWheel::Spin(std::function<void(int)> onComplete) {
    if (_isSpinning) return false;
    const int n = std::max(1, _segments);
    _onCompleteSpeen = std::move(onComplete);
    _speenEvaluate = 0.0f;
    // A wheel at rest stands on a whole segment: the one under the pointer is where this spin
    // starts (the start rotation, or the last landing when no new start was drawn since).
    _startSpeenIndex = SegmentUnderPointer();
    const int offset = ((_additionalSpeenSegments + _startSpeenIndex) % n + n) % n;
    // Best segments that are on the wheel, and whether an ordinary one is left for the
    // other draw (without one it could never end).
    std::vector<int> best;
    for (int i : _bestRewardIndexes)
        if (i >= 0 && i < n) best.push_back(i);
    bool hasOrdinary = false;
    for (int i = 0; i < n && !hasOrdinary; ++i) hasOrdinary = !IsBest(i);
    const float r = RandomExtensions::Randomize(0.0f, 1.0f);
    if ((r < _chanceBestReward && !best.empty()) || !hasOrdinary) {
        const int target = best.empty() ? 0 : ListExtensions::GetRandom(best);
        // Adding n keeps the count positive, so the wheel never has to turn backwards. With n =
        // 12, 36 additional segments, start 5 and target 2, offset is 5 and the count 9; 9 + 36 +
        // 5 = 50, and 50 mod 12 is 2.
        _speenCount = n + target - offset;
    } else {
        // StopedSegmentIndex reads the _speenCount just drawn, so each pass tests its own landing.
        // Drawing again, not moving on to a neighbour, avoids favouring the segments next to a
        // best one.
        do {
            _speenCount = RandomExtensions::Randomize(0, n);
        } while (IsBest(StopedSegmentIndex()));
    }
    _speenValue = SegmentAngle() * static_cast<float>(_speenCount + _additionalSpeenSegments);
    _isSpinning = true;
    return true;
}

void LuckyWheel::FixedUpdate() {
    if (!_isSpinning) return;
    _speenEvaluate += engine::Time::FixedDeltaTime() / std::max(1e-3f, _rotateDuration);
    if (_speenEvaluate >= 1.0f) return Finish();
    // Measured from the start segment's angle within one turn, so whole turns of earlier spins
    // drop out: a wheel left at 1500 degrees starts again from 60, which looks the same.
    SetRotation(_speenValue * _rotateAnimationCurve.Evaluate(_speenEvaluate) +
                static_cast<float>(_startSpeenIndex) * SegmentAngle());
}

void LuckyWheel::CompleteNow() {
    if (_isSpinning) Finish();
}

void LuckyWheel::Finish() {
    // The last step stands exactly on the landing, whatever the curve does in between.
    _speenEvaluate = 1.0f;
    SetRotation(_speenValue + static_cast<float>(_startSpeenIndex) * SegmentAngle());
    _isSpinning = false;
    // The landing is read and the callback moved out before it is called, with _isSpinning already
    // false. The callback may therefore start a new spin, whose own callback and count are not
    // overwritten here.
    const int landing = StopedSegmentIndex();
    auto done = std::move(_onCompleteSpeen);
    _onCompleteSpeen = nullptr;
    if (done) done(landing);
}

}  // namespace fletch
