// Ray casts, sphere casts and sphere overlaps with layer masks and the trigger rule.

#include "engine/core/log.h"
#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <array>
#include <cmath>

namespace engine {

using namespace physics_internal;

namespace {

// "Unlimited" casts stop here (m): float precision of the hit fraction stays near 1 mm.
constexpr float kMaxQueryDistance = 10000.0f;
// Overlaps count contact points this far apart as touching (m).
constexpr float kOverlapSlop = 1e-4f;

struct Cast {
    btVector3 from, to;
    glm::vec3 dir{0.0f};
    float length = 0.0f;
};

bool PrepareCast(const char* what, glm::vec3 origin, glm::vec3 direction, float maxDistance,
                 Cast& cast) {
    float len = glm::length(direction);
    if (!(len > 1e-6f) || !std::isfinite(len) || !std::isfinite(origin.x) ||
        !std::isfinite(origin.y) || !std::isfinite(origin.z) || std::isnan(maxDistance) ||
        maxDistance < 0.0f) {
        Log::Error(
            "PhysicsWorld::{}: needs a finite origin, a non-zero direction and "
            "maxDistance >= 0 (got {})",
            what, maxDistance);
        return false;
    }
    cast.dir = direction / len;
    cast.length = std::min(maxDistance, kMaxQueryDistance);
    cast.from = ToBt(origin);
    cast.to = ToBt(origin + cast.dir * cast.length);
    return true;
}

RaycastHit MakeHit(const ObjectTag& tag, PhysicsCollider* collider, glm::vec3 point,
                   glm::vec3 normal, float distance, int triangle) {
    RaycastHit h;
    h.point = point;
    h.normal = normal;
    h.distance = distance;
    h.body = tag.body;
    h.collider = collider;
    h.bodyUserData = tag.body->userData;
    h.colliderUserData = collider ? collider->UserData() : nullptr;
    h.triangleIndex = triangle;
    return h;
}

// Keeps the nearest hit of each collider.
void KeepPerCollider(std::vector<RaycastHit>& hits, const RaycastHit& h) {
    for (RaycastHit& existing : hits) {
        if (existing.collider == h.collider && existing.body == h.body) {
            if (h.distance < existing.distance) existing = h;
            return;
        }
    }
    hits.push_back(h);
}

void SortByDistance(std::vector<RaycastHit>& hits) {
    // Stable and in place (std::stable_sort takes a buffer from the heap): the same order.
    for (size_t i = 1; i < hits.size(); ++i) {
        const RaycastHit h = hits[i];
        size_t j = i;
        for (; j > 0 && h.distance < hits[j - 1].distance; --j) hits[j] = hits[j - 1];
        hits[j] = h;
    }
}

// Bullet reports the compound child (or mesh triangle) through the triangle index.
void ShapeIndices(const ObjectTag& tag, const btCollisionWorld::LocalShapeInfo* info, int& child,
                  int& triangle) {
    child = -1;
    triangle = -1;
    if (!info) return;
    if (tag.part)
        triangle = tag.part->desc.shape == ColliderShape::Mesh ? info->m_triangleIndex : -1;
    else
        child = info->m_triangleIndex;
}

// What the ray and sweep callbacks share: the hit object resolved to its collider, triangle
// and unit world normal, and the nearest hit (or every hit, one per collider) kept.
struct HitKeeper {
    bool all = false;
    bool found = false;
    RaycastHit best;
    std::vector<RaycastHit>* hits = nullptr;

    struct Resolved {
        const ObjectTag* tag;
        PhysicsCollider* collider;
        int triangle;
        btVector3 normal;
    };
    static Resolved Resolve(const btCollisionObject* object,
                            const btCollisionWorld::LocalShapeInfo* shapeInfo,
                            const btVector3& normalLocal, bool normalInWorld) {
        auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
        int child, triangle;
        ShapeIndices(*tag, shapeInfo, child, triangle);
        btVector3 n =
            normalInWorld ? normalLocal : object->getWorldTransform().getBasis() * normalLocal;
        if (n.length2() > 0.0f) n.normalize();
        return {tag, ColliderOf(*tag, child, nullptr), triangle, n};
    }
    // Keeps the hit; returns whether it became the nearest one (never in the every-hit mode).
    bool Keep(const RaycastHit& h, float fraction, float closest) {
        if (all) {
            KeepPerCollider(*hits, h);
            return false;
        }
        if (found && fraction >= closest) return false;
        best = h;
        found = true;
        return true;
    }
};

// Whether a ray can meet a convex object, by the object's own box: the broad phase's leaf
// boxes are grown by a margin and by the body's motion, so most moving bodies a ray's walk
// offers lie well clear of it. Bullet's ray test against a convex shape stops within 1 cm
// of the shape (its margin included, as in the box); a ray this far clear of the box cannot
// be reported as a hit, so skipping the exact test changes no answer. Triangle meshes are
// left to their own tree.
constexpr btScalar kRayBoxClearance = 0.05f;  // m, five times the exact test's tolerance
bool rayBoxTest = true;                       // PhysicsWorld::SetRayBoxTest

bool RayMayMeet(const btCollisionObject& object, const Cast& cast) {
    const btCollisionShape* shape = object.getCollisionShape();
    if (!shape || shape->isConcave()) return true;
    btVector3 lo, hi;
    shape->getAabb(object.getWorldTransform(), lo, hi);
    // The segment's overlap with the grown box along each axis (a slab test).
    btScalar enter = 0.0f, leave = 1.0f;
    const btVector3 delta = cast.to - cast.from;
    for (int i = 0; i < 3; ++i) {
        const btScalar min = lo[i] - kRayBoxClearance, max = hi[i] + kRayBoxClearance;
        if (std::abs(delta[i]) < 1e-9f) {
            if (cast.from[i] < min || cast.from[i] > max) return false;
            continue;
        }
        btScalar t0 = (min - cast.from[i]) / delta[i], t1 = (max - cast.from[i]) / delta[i];
        if (t0 > t1) std::swap(t0, t1);
        enter = std::max(enter, t0);
        leave = std::min(leave, t1);
        if (enter > leave) return false;
    }
    return true;
}

struct RayCollector : btCollisionWorld::RayResultCallback, HitKeeper {
    QueryRules rules;
    Cast cast;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        return rules.Accept(object) && (!rayBoxTest || RayMayMeet(*object, cast));
    }

    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorld) override {
        const btCollisionObject* object = r.m_collisionObject;
        const Resolved hit = Resolve(object, r.m_localShapeInfo, r.m_hitNormalLocal, normalInWorld);
        const float fraction = r.m_hitFraction;
        const RaycastHit h =
            MakeHit(*hit.tag, hit.collider, ToGlm(cast.from.lerp(cast.to, fraction)),
                    ToGlm(hit.normal), fraction * cast.length, hit.triangle);
        if (Keep(h, fraction, m_closestHitFraction)) {
            m_closestHitFraction = fraction;
            m_collisionObject = object;
        }
        return all ? m_closestHitFraction : fraction;
    }
};

// Rays answered from an overlap's walk test each object it visited; past a few dozen the
// tree's pruning beats that, and the list stops one past this many (the ray walks itself).
constexpr size_t kMostObjectsForRays = 64;

struct OverlapCollector : btCollisionWorld::ContactResultCallback {
    QueryRules rules;
    const btCollisionObject* probe = nullptr;
    std::vector<PhysicsCollider*>* out = nullptr;
    std::vector<const btCollisionObject*>* visited = nullptr;  // accepted objects, in order

    PhysicsWorld::ColliderPrefilter prefilter;

    bool Passes(const PhysicsCollider& c) const {
        return !prefilter.accept || prefilter.accept(prefilter.context, c);
    }

    btVector3 centre{0, 0, 0};
    float radius = 0.0f;

    enum class Side { Outside, Inside, Edge };
    // Where a convex collider lies against the sphere, by its world box alone: a box beyond
    // the sphere cannot touch it, a box wholly inside it is touched (the exact test reports
    // such a deep contact too); only a box across the surface needs the exact test.
    Side Classify(const ColliderImpl& c, const btTransform& objectWorld, bool compound) const {
        if (!c.shape || !c.shape->isConvex()) return Side::Edge;
        btVector3 lo, hi;
        c.shape->getAabb(compound ? objectWorld * c.Local() : objectWorld, lo, hi);
        constexpr float kMargin = 1e-3f;  // m, well beyond the exact test's rounding
        float nearest = 0.0f, farthest = 0.0f;
        for (int i = 0; i < 3; ++i) {
            const float below = lo[i] - centre[i], above = centre[i] - hi[i];
            const float gap = std::max({below, above, 0.0f});
            nearest += gap * gap;
            const float far = std::max(std::abs(lo[i] - centre[i]), std::abs(hi[i] - centre[i]));
            farthest += far * far;
        }
        const float outside = radius + kOverlapSlop + kMargin;
        if (nearest > outside * outside) return Side::Outside;
        const float inside = radius - kMargin;
        if (inside > 0.0f && farthest < inside * inside) return Side::Inside;
        return Side::Edge;
    }

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (!rules.Accept(object)) return false;
        if (visited && visited->size() <= kMostObjectsForRays) visited->push_back(object);
        const auto* tag = static_cast<const ObjectTag*>(object->getUserPointer());
        if (!tag) return true;
        // Colliders the caller does not want, and those whose boxes settle the answer, skip
        // the exact contact test. Results keep the exact test's order: one collider, or a
        // small compound's children in index order.
        if (tag->part) {
            if (!Passes(*tag->part)) return false;
            switch (Classify(*tag->part, object->getWorldTransform(), false)) {
                case Side::Outside:
                    return false;
                case Side::Inside:
                    Add(tag->part);
                    return false;
                case Side::Edge:
                    return true;
            }
        }
        if (!tag->body) return true;
        const std::vector<ColliderImpl*>& core = tag->body->core;
        const bool compound = tag->body->compound != nullptr;
        constexpr size_t kSmall = 8;
        if (compound && core.size() > kSmall) return true;  // children come in a tree's order
        // Each child's side, worked out once (the caller's test and the box both cost).
        std::array<Side, kSmall> sides;
        std::array<bool, kSmall> passes{};
        const size_t count = std::min(core.size(), kSmall);
        bool any = false;
        for (size_t i = 0; i < count; ++i) {
            const ColliderImpl* c = core[i];
            if (!c || !Passes(*c)) continue;
            any = true;
            passes[i] = true;
            sides[i] = Classify(*c, object->getWorldTransform(), compound);
            if (sides[i] == Side::Edge) return true;
        }
        if (!any) return false;
        for (size_t i = 0; i < count; ++i)
            if (passes[i] && sides[i] == Side::Inside) Add(core[i]);
        return false;
    }

    void Add(PhysicsCollider* c) const {
        if (std::find(out->begin(), out->end(), c) == out->end()) out->push_back(c);
    }

    btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                             int index0, const btCollisionObjectWrapper* w1, int,
                             int index1) override {
        if (cp.getDistance() > kOverlapSlop) return 0;
        bool probeFirst = w0->getCollisionObject() == probe;
        const btCollisionObjectWrapper* other = probeFirst ? w1 : w0;
        int index = probeFirst ? index1 : index0;
        auto* tag = static_cast<const ObjectTag*>(other->getCollisionObject()->getUserPointer());
        if (!tag) return 0;
        PhysicsCollider* c = ColliderOf(*tag, index, other->getCollisionShape());
        if (c && Passes(*c) && std::find(out->begin(), out->end(), c) == out->end())
            out->push_back(c);
        return 0;
    }
};

struct SweepCollector : btCollisionWorld::ConvexResultCallback, HitKeeper {
    QueryRules rules;
    Cast cast;
    const std::vector<PhysicsCollider*>* startOverlaps = nullptr;

    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return rules.Accept(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }

    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorld) override {
        const Resolved hit =
            Resolve(r.m_hitCollisionObject, r.m_localShapeInfo, r.m_hitNormalLocal, normalInWorld);
        if (std::find(startOverlaps->begin(), startOverlaps->end(), hit.collider) !=
            startOverlaps->end())
            return m_closestHitFraction;
        btVector3 n = hit.normal;
        if (n.dot(ToBt(cast.dir)) > 0.0f) n = -n;  // face the caster
        const float fraction = r.m_hitFraction;
        const RaycastHit h = MakeHit(*hit.tag, hit.collider, ToGlm(r.m_hitPointLocal), ToGlm(n),
                                     fraction * cast.length, hit.triangle);
        if (Keep(h, fraction, m_closestHitFraction)) m_closestHitFraction = fraction;
        return all ? m_closestHitFraction : fraction;
    }
};

void Overlap(const btCollisionWorld& world, const QueryRules& rules, const btVector3& center,
             float radius, std::vector<PhysicsCollider*>& out,
             const PhysicsWorld::ColliderPrefilter& prefilter = {},
             std::vector<const btCollisionObject*>* visited = nullptr) {
    btSphereShape sphere(radius);
    btCollisionObject probe;
    probe.setCollisionShape(&sphere);
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), center));
    OverlapCollector cb;
    cb.rules = rules;
    cb.probe = &probe;
    cb.out = &out;
    cb.prefilter = prefilter;
    cb.centre = center;
    cb.radius = radius;
    cb.visited = visited;
    // contactTest does not change the world; Bullet just lacks a const overload.
    const_cast<btCollisionWorld&>(world).contactTest(&probe, cb);
}

// What Bullet's ray walk of the broad phase does with each leaf it meets (btCollisionWorld::
// rayTest with btDbvtBroadphase::rayTest and btSingleRayCallback), on the given objects in the
// given order: the leaf's box test with the same numbers, the callback's own test, the exact
// test, and no more tests once a hit at the very start is kept.
void RayOverObjects(const std::vector<const btCollisionObject*>& objects, const Cast& cast,
                    RayCollector& cb) {
    btTransform from, to;
    from.setIdentity();
    from.setOrigin(cast.from);
    to.setIdentity();
    to.setOrigin(cast.to);
    btVector3 direction = cast.to - cast.from;
    direction.normalize();
    btVector3 inverse;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i) {
        inverse[i] =
            direction[i] == btScalar(0.0) ? btScalar(BT_LARGE_FLOAT) : btScalar(1.0) / direction[i];
        signs[i] = inverse[i] < 0.0;
    }
    const btScalar lambdaMax = direction.dot(cast.to - cast.from);
    const btVector3 zero(0, 0, 0);
    for (const btCollisionObject* object : objects) {
        if (cb.m_closestHitFraction == btScalar(0.0f)) break;
        const auto* proxy = static_cast<const btDbvtProxy*>(object->getBroadphaseHandle());
        if (!proxy || !proxy->leaf) continue;
        btVector3 bounds[2] = {proxy->leaf->volume.Mins() - zero,
                               proxy->leaf->volume.Maxs() - zero};
        btScalar tmin = 1.0f, lambdaMin = 0.0f;
        if (!btRayAabb2(cast.from, inverse, signs, bounds, tmin, lambdaMin, lambdaMax)) continue;
        if (!cb.needsCollision(const_cast<btBroadphaseProxy*>(object->getBroadphaseHandle())))
            continue;
        btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(object),
                                        object->getCollisionShape(), object->getWorldTransform(),
                                        cb);
    }
}

// Whether every object such a ray can meet lies in the sphere's box: so when no axis of the
// ray comes within 1e-3 of a world axis (far beyond the rounding of the box tests), a leaf
// beyond the box is reached only after the ray's end.
bool RayStaysInsideTheBox(const Cast& cast) {
    constexpr float kMostAlongAnAxis = 0.999f;
    return std::abs(cast.dir.x) <= kMostAlongAnAxis && std::abs(cast.dir.y) <= kMostAlongAnAxis &&
           std::abs(cast.dir.z) <= kMostAlongAnAxis;
}

}  // namespace

void PhysicsWorld::SetRayBoxTest(bool on) {
    rayBoxTest = on;
}

bool PhysicsWorld::Raycast(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                           RaycastHit& hit, const QueryFilter& filter) const {
    Cast cast;
    if (!PrepareCast("Raycast", origin, direction, maxDistance, cast)) return false;
    if (cast.length <= 0.0f) return false;
    RayCollector cb;
    cb.rules = _impl->RulesFor(filter);
    cb.cast = cast;
    _impl->broadphase.SetRayLayers(cb.rules.mask);
    _impl->world.rayTest(cast.from, cast.to, cb);
    if (cb.found) hit = cb.best;
    return cb.found;
}

int PhysicsWorld::RaycastAll(glm::vec3 origin, glm::vec3 direction, float maxDistance,
                             std::vector<RaycastHit>& hits, const QueryFilter& filter) const {
    hits.clear();
    Cast cast;
    if (!PrepareCast("RaycastAll", origin, direction, maxDistance, cast)) return 0;
    if (cast.length <= 0.0f) return 0;
    RayCollector cb;
    cb.rules = _impl->RulesFor(filter);
    cb.cast = cast;
    cb.all = true;
    cb.hits = &hits;
    _impl->broadphase.SetRayLayers(cb.rules.mask);
    _impl->world.rayTest(cast.from, cast.to, cb);
    SortByDistance(hits);
    return int(hits.size());
}

bool PhysicsWorld::SphereCast(glm::vec3 origin, float radius, glm::vec3 direction,
                              float maxDistance, RaycastHit& hit, const QueryFilter& filter) const {
    Cast cast;
    if (!PrepareCast("SphereCast", origin, direction, maxDistance, cast)) return false;
    if (!(radius > 0.0f)) {
        Log::Error("PhysicsWorld::SphereCast: radius {} must be > 0", radius);
        return false;
    }
    if (cast.length <= 0.0f) return false;
    QueryRules rules = _impl->RulesFor(filter);
    std::vector<PhysicsCollider*> start;
    Overlap(_impl->world, rules, cast.from, radius, start);
    btSphereShape sphere(radius);
    SweepCollector cb;
    cb.rules = rules;
    cb.cast = cast;
    cb.startOverlaps = &start;
    btTransform from(btQuaternion::getIdentity(), cast.from);
    btTransform to(btQuaternion::getIdentity(), cast.to);
    _impl->world.convexSweepTest(&sphere, from, to, cb);
    if (cb.found) hit = cb.best;
    return cb.found;
}

int PhysicsWorld::SphereCastAll(glm::vec3 origin, float radius, glm::vec3 direction,
                                float maxDistance, std::vector<RaycastHit>& hits,
                                const QueryFilter& filter) const {
    hits.clear();
    Cast cast;
    if (!PrepareCast("SphereCastAll", origin, direction, maxDistance, cast)) return 0;
    if (!(radius > 0.0f)) {
        Log::Error("PhysicsWorld::SphereCastAll: radius {} must be > 0", radius);
        return 0;
    }
    QueryRules rules = _impl->RulesFor(filter);
    std::vector<PhysicsCollider*> start;
    Overlap(_impl->world, rules, cast.from, radius, start);
    for (PhysicsCollider* c : start) {
        auto* ci = static_cast<ColliderImpl*>(c);
        ObjectTag tag{ci->body, nullptr};
        hits.push_back(MakeHit(tag, c, glm::vec3(0.0f), -cast.dir, 0.0f, -1));
    }
    if (cast.length > 0.0f) {
        btSphereShape sphere(radius);
        SweepCollector cb;
        cb.rules = rules;
        cb.cast = cast;
        cb.all = true;
        cb.hits = &hits;
        cb.startOverlaps = &start;
        btTransform from(btQuaternion::getIdentity(), cast.from);
        btTransform to(btQuaternion::getIdentity(), cast.to);
        _impl->world.convexSweepTest(&sphere, from, to, cb);
    }
    SortByDistance(hits);
    return int(hits.size());
}

int PhysicsWorld::OverlapSphere(glm::vec3 center, float radius,
                                std::vector<PhysicsCollider*>& colliders,
                                const QueryFilter& filter) const {
    colliders.clear();
    if (!(radius > 0.0f) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(center.z)) {
        Log::Error("PhysicsWorld::OverlapSphere: needs a finite center and radius > 0 (got {})",
                   radius);
        return 0;
    }
    Overlap(_impl->world, _impl->RulesFor(filter), ToBt(center), radius, colliders);
    return int(colliders.size());
}

int PhysicsWorld::OverlapSphere(glm::vec3 center, float radius,
                                std::vector<PhysicsCollider*>& colliders, const QueryFilter& filter,
                                const ColliderPrefilter& prefilter) const {
    colliders.clear();
    if (!(radius > 0.0f) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(center.z)) {
        Log::Error("PhysicsWorld::OverlapSphere: needs a finite center and radius > 0 (got {})",
                   radius);
        return 0;
    }
    Overlap(_impl->world, _impl->RulesFor(filter), ToBt(center), radius, colliders, prefilter);
    return int(colliders.size());
}

int PhysicsWorld::OverlapSphere(glm::vec3 center, float radius,
                                std::vector<PhysicsCollider*>& colliders, const QueryFilter& filter,
                                const ColliderPrefilter& prefilter,
                                std::span<CentreRay> rays) const {
    colliders.clear();
    for (CentreRay& r : rays) r.found = false;
    if (!(radius > 0.0f) || !std::isfinite(center.x) || !std::isfinite(center.y) ||
        !std::isfinite(center.z)) {
        Log::Error("PhysicsWorld::OverlapSphere: needs a finite center and radius > 0 (got {})",
                   radius);
        return 0;
    }
    const QueryRules rules = _impl->RulesFor(filter);
    const bool trees = _impl->broadphase.WalksTrees(rules.mask);
    std::vector<const btCollisionObject*>& visited = _impl->overlapVisited;
    visited.clear();
    Overlap(_impl->world, rules, ToBt(center), radius, colliders, prefilter,
            trees ? nullptr : &visited);
    for (CentreRay& r : rays) {
        Cast cast;
        if (!PrepareCast("OverlapSphere", center, r.direction, radius, cast)) continue;
        RayCollector cb;
        cb.rules = rules;
        cb.cast = cast;
        if (!trees && visited.size() <= kMostObjectsForRays && RayStaysInsideTheBox(cast)) {
            RayOverObjects(visited, cast, cb);
        } else {
            _impl->broadphase.SetRayLayers(cb.rules.mask);
            _impl->world.rayTest(cast.from, cast.to, cb);
        }
        r.found = cb.found;
        if (cb.found) r.hit = cb.best;
    }
    return int(colliders.size());
}

}  // namespace engine
