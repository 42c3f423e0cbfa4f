#pragma once
// The cone of sight of an enemy or a surveillance camera.
//
// Two jobs, both run by the watcher that owns the cone (the enemy or the camera):
//   FindVisibleTargets()  in the physics step: which target colliders lie inside the cone
//                         and are not hidden behind an obstacle;
//   DrawFieldOfView()     every frame: the cone as a flat translucent fan that stops at
//                         walls, so the player sees exactly where the watcher looks.
//
// The cone lies in the horizontal plane of this object: its axis is the object's yaw, its
// half-angle half the view angle, its reach the view radius. The object sits at eye height
// (sight rays start at its position); the fan is drawn by a child "ViewMesh" placed
// EyeHeight() lower, just above the floor, so it lies on the ground in front of the watcher.
//
// Switching the cone's object off stops both jobs; the last target list stays as it was.

#include "engine/core/object.h"
#include "engine/physics/physics_types.h"
#include "engine/tween/tween.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace engine {
class Collider;
class Mesh;
class MeshRenderer;
struct Life;
}  // namespace engine

namespace fletch {

// One sight ray.
struct ViewCastInfo {
    bool IsHit = false;
    glm::vec3 Point{0.0f};                     // world; the end of the ray when nothing was hit
    float Distance = 0.0f;                     // m; the view radius when nothing was hit
    float Angle = 0.0f;                        // degrees, world yaw of the ray
    engine::SceneObject* HitObject = nullptr;  // the hit collider's object, or none
};

// Where a change of ray length was found between two rays: the last point on the side of
// the first ray and the first point on the side of the second (zero when not found).
struct EdgeInfo {
    glm::vec3 pointA{0.0f};
    glm::vec3 pointB{0.0f};
};

// Colours the watchers give the cone.
inline constexpr glm::vec4 kFieldOfViewAlertColor{1.0f, 0.0f, 0.0f, 0.6f};
inline constexpr float kFieldOfViewAlertColorTime = 0.3f;  // seconds
inline constexpr glm::vec4 kFieldOfViewRadioColor{1.0f, 0.92156863f, 0.015686275f, 0.6f};
inline constexpr float kFieldOfViewRadioColorTime = 0.5f;  // seconds
// The calm cone: a bright see-through white, dense enough to read on sunlit grass, concrete
// and sand, and over another guard standing in it.
inline constexpr glm::vec4 kFieldOfViewCalmColor{1.0f, 1.0f, 0.9f, 0.6f};

// The authored values of a cone (see the fields of FieldOfView for units and limits).
struct FieldOfViewSettings {
    float viewRadius = 10.0f;
    float viewAngle = 50.0f;
    float eyeHeight = 1.0f;
    float meshResolution = 0.4f;
    float edgeResolveIteractions = 4.0f;
    float edgeDstThreshold = 1.0f;
    // Unset: targets on the "EnemyRagdoll" layer, obstacles on "Default" (the scenery).
    std::optional<engine::LayerMask> targetMask;
    std::optional<engine::LayerMask> obstacleMask;
    glm::vec4 color = kFieldOfViewCalmColor;  // the cone's material colour, alpha 0..1
};

class FieldOfView : public engine::Behaviour {
public:
    // The fan floats this far above the floor so that it never fights the floor's depth.
    static constexpr float kFanLift = 0.03f;  // m

    FieldOfView();
    ~FieldOfView() override;

    // Tuning ---------------------------------------------------------------------------------
    // Reach of sight and of the drawn cone, m, > 0.
    float ViewRadius() const { return _viewRadius; }
    void SetViewRadius(float metres);
    // Full opening angle, degrees, in (0, 360].
    float ViewAngle() const { return _viewAngle; }
    void SetViewAngle(float degrees);
    // Height of this object (where sight starts) above the floor the fan is drawn on, m, >= 0.
    // Setting it places the fan that far below; the object itself stays where it is.
    float EyeHeight() const { return _eyeHeight; }
    void SetEyeHeight(float metres);
    // Layers whose colliders can be seen as targets; "EnemyRagdoll" unless set.
    engine::LayerMask TargetMask() const { return _targetMask; }
    void SetTargetMask(engine::LayerMask mask);
    // Layers that block sight and shape the drawn cone; "Default" (the scenery) unless set.
    engine::LayerMask ObstacleMask() const { return _obstacleMask; }
    void SetObstacleMask(engine::LayerMask mask);
    // Rays per degree of the drawn cone, > 0 (the step count is at least 1).
    float MeshResolution() const { return _meshResolution; }
    void SetMeshResolution(float raysPerDegree);
    // Bisection steps when refining an edge of the drawn cone, 0..32.
    float EdgeResolveIteractions() const { return _edgeResolveIteractions; }
    void SetEdgeResolveIteractions(float steps);
    // Jump in ray length that counts as an edge, m, >= 0.
    float EdgeDstThreshold() const { return _edgeDstThreshold; }
    void SetEdgeDstThreshold(float metres);
    // All of the above and the authored colour at once (drops a tint under way).
    void Apply(const FieldOfViewSettings& settings);

    // Sight ----------------------------------------------------------------------------------
    // The targets found by the latest search, in the order found. Targets whose objects
    // have been destroyed since are left out.
    const std::vector<engine::Transform*>& VisibleTargets() const;
    // The first of VisibleTargets() that `accept` takes, or null. Only the sight rays of the
    // targets `accept` takes are cast (see FindVisibleTargets).
    template <class Accept>
    engine::Transform* FirstVisibleTarget(Accept&& accept) const {
        for (size_t i = 0; i < _sightings.size(); ++i) {
            const Sighting& s = _sightings[i];
            if (!s.life->alive || !accept(static_cast<const engine::Transform&>(*s.target)))
                continue;
            if (IsSeen(i)) return s.target;
        }
        return nullptr;
    }
    // Replaces the target list with what the cone sees now (only while this object is active).
    // The sight ray to a target inside the cone is kept for later when the obstacles it
    // could meet are watched by the physics world: it is cast when the list is read, or
    // just before those obstacles next change, whichever comes first, so its answer is the
    // one it would have given now. Most are never cast: a list is read for its first cause.
    void FindVisibleTargets();
    // Whether sight rays may be kept for later (on by default; off casts every ray at once).
    static void SetRaysKeptForLater(bool kept);
    static bool RaysKeptForLater();
    // A ray at a world yaw (degrees) of the view radius against the mask.
    ViewCastInfo GetViewCast(float gloabalAngle, engine::LayerMask layerMask) const;
    // Refines where the ray length changes between two rays (against the obstacle mask).
    EdgeInfo FindEdge(const ViewCastInfo& minViewCast, const ViewCastInfo& maxViewCast) const;
    // The horizontal unit direction (sin a, 0, cos a); a is first increased by this object's
    // yaw when the angle is not global.
    glm::vec3 DirFromAngle(float angleInDegrees, bool angleIsGlobal) const;
    // World yaw of the cone's axis, degrees.
    float Yaw() const;

    // Drawing --------------------------------------------------------------------------------
    // Asks for the fan mesh of this frame (only while this object is active). The rays are
    // cast when the fan is about to be drawn or is read through ViewMesh(), so a cone nobody
    // draws (headless, off screen) costs nothing, and only when the cone's pose, its tuning
    // or the obstacles in its reach changed since the fan was last built.
    void DrawFieldOfView();
    // The fan: vertex 0 is the eye, then the ray ends left to right, in this object's space
    // (drawn by the ViewMesh child, EyeHeight() lower). Null before the component woke.
    const engine::Mesh* ViewMesh() const;
    engine::MeshRenderer* GetMeshRenderer() const { return _meshRenderer.Get(); }
    // Draws the cone or leaves it out (the sight works either way).
    void SetConeShown(bool shown);
    bool IsConeShown() const;
    // The colour of the renderer's shared material (the authored colour).
    glm::vec4 CurrentColor() const;
    // Tweens this cone's own material colour to `color` over `changeTime` game seconds (>= 0),
    // replacing a colour tween under way.
    void SetColor(const glm::vec4& color, float changeTime);
    // The colour being drawn now (the own material's once tinted).
    glm::vec4 DrawnColor() const;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    // One target of the latest search, in the order found.
    struct Sighting {
        enum class State : uint8_t {
            Seen,
            Hidden,
            Waiting,  // the sight ray from `origin` is not cast yet
            Edge,     // found by an edge ray: seen unless an earlier sighting of it is
        };
        engine::Transform* target = nullptr;
        std::shared_ptr<engine::Life> life;
        const engine::SceneObject* object = nullptr;  // the target's, as found
        glm::vec3 origin{0.0f};
        glm::vec3 direction{0.0f};
        float distance = 0.0f;  // m
        mutable State state = State::Seen;
    };
    bool IsSeen(size_t index) const;
    void CastWaiting(const Sighting& sighting) const;
    void CastAllWaiting() const;
    static void OnSceneryChange(const void* self);
    void ForgetWaiting();

    // What the fan was built from; equal keys give an equal fan.
    struct FanKey {
        glm::vec3 eye{0.0f};
        glm::vec3 forward{0.0f};
        glm::vec3 right{0.0f};
        float viewRadius = 0.0f, viewAngle = 0.0f, meshResolution = 0.0f;
        float edgeResolveIteractions = 0.0f, edgeDstThreshold = 0.0f;
        engine::LayerMask obstacleMask = 0;
        uint64_t scenery = 0;  // the obstacles in reach and their poses
        bool operator==(const FanKey&) const = default;
    };
    void BuildFanIfDue();
    void BuildFan();
    uint64_t ScenerySignature() const;
    void PlaceViewMesh();
    bool CheckPositive(float value, const char* field, float kept) const;
    void TakeDefaultMasks();

    float _viewRadius = 10.0f;
    float _viewAngle = 50.0f;
    float _eyeHeight = 1.0f;
    engine::LayerMask _targetMask = 0;
    engine::LayerMask _obstacleMask = 0;
    bool _isMaskSet = false;  // the masks hold the defaults or authored values
    float _meshResolution = 0.4f;
    float _edgeResolveIteractions = 4.0f;
    float _edgeDstThreshold = 1.0f;
    glm::vec4 _startColor = kFieldOfViewCalmColor;

    engine::Ref<engine::MeshRenderer> _meshRenderer;
    std::shared_ptr<engine::Mesh> _viewMesh;
    engine::Tween _colorTween;

    std::vector<Sighting> _sightings;
    mutable std::vector<engine::Transform*> _visibleTargets;  // the view VisibleTargets() gives
    mutable bool _isWaiting = false;  // rays kept, the physics system's call asked for
    // What the search works out from the cone's axis and angle alone, kept while both hold
    // the same bits (a standing guard looks the same way step after step).
    struct ConeShape {
        glm::vec3 forward{0.0f};
        float viewAngle = 0.0f;  // degrees; the key with `forward`
        bool known = false;
        float forwardLength = 0.0f, cosInside = 0.0f, cosOutside = 0.0f, yaw = 0.0f;
        bool frontOnly = false;
        glm::vec3 edgeDirections[2] = {};
    };
    const ConeShape& ShapeFor(const glm::vec3& forward);
    ConeShape _coneShape;
    // Reused every step and frame.
    std::vector<engine::Collider*> _candidates;
    std::vector<glm::vec3> _viewPoints;
    bool _isFanDue = false;  // asked for and not yet built
    bool _hasFanKey = false;
    FanKey _fanKey;
};

// Builds a cone under `owner` (an enemy's root, whose origin is at its feet): a child
// "FieldOfView" `settings.eyeHeight` m up looking along the owner's forward, with its
// fan child "ViewMesh" on the floor.
FieldOfView* BuildFieldOfView(engine::SceneObject& owner, const FieldOfViewSettings& settings = {});

}  // namespace fletch
