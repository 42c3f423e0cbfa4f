#pragma once
// Animation clips: key-framed bone poses addressed by path relative to the animator's
// object, plus named events at clip times.
//
// A clip is a list of bone tracks. Each track names a bone by a '/' path ("Pelvis/Spine",
// empty for the animator's own object) and holds up to three curves: local position
// (metres), local rotation and local scale. A curve that has no keys leaves that channel to
// other clips and layers. Between two keys a curve interpolates the way the earlier key
// says: Linear (straight line; rotations slerp), Cubic (smooth Catmull-Rom through the
// neighbouring keys; rotations are normalised afterwards) or Constant (holds the key).
// Before the first key and after the last a curve holds the end key.

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include <string>
#include <vector>

namespace engine {

enum class KeyInterpolation { Linear = 0, Cubic = 1, Constant = 2 };

template <class T>
struct Keyframe {
    float time = 0;  // seconds from the start of the clip
    T value{};
    KeyInterpolation interpolation = KeyInterpolation::Linear;  // towards the next key
};

class Vec3Curve {
public:
    std::vector<Keyframe<glm::vec3>> keys;  // sorted by time

    bool Empty() const { return keys.empty(); }
    float EndTime() const { return keys.empty() ? 0.0f : keys.back().time; }
    // The value at `time` seconds; zero for an empty curve.
    glm::vec3 Sample(float time) const;
};

class QuatCurve {
public:
    std::vector<Keyframe<glm::quat>> keys;  // sorted by time, unit quaternions

    bool Empty() const { return keys.empty(); }
    float EndTime() const { return keys.empty() ? 0.0f : keys.back().time; }
    // The rotation at `time` seconds (unit length); identity for an empty curve.
    glm::quat Sample(float time) const;
};

struct BoneTrack {
    std::string path;  // relative to the animator's object; "" is the object itself
    Vec3Curve position;
    QuatCurve rotation;
    Vec3Curve scale;
};

// A named moment of a clip, delivered to the animator's OnAnimationEvent listeners.
struct AnimationEventKey {
    float time = 0;  // seconds from the start of the clip, 0..length
    std::string name;
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
};

class AnimationClip {
public:
    std::string name;
    // Seconds. A clip of length 0 (a single pose) counts as 1 second long for timing, so
    // its events and exit times still happen at a sane rate.
    float length = 0;
    bool loop = true;  // false: the clip holds its last pose once it has played
    std::vector<BoneTrack> tracks;
    std::vector<AnimationEventKey> events;  // sorted by time

    // Length used to turn seconds into normalised time (never 0).
    float TimingLength() const { return length > 0 ? length : 1.0f; }
    // The clip time in seconds for a normalised time (1 = one pass): wraps when looping,
    // holds the end otherwise.
    float ClipTime(double normalizedTime) const;
    // Sorts keys and events and sets `length` to the last key or event time when it is 0.
    void Finish();
};

}  // namespace engine
