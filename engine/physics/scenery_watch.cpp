// The scenery watch: tells a caller before anything that rays against some layers could see
// changes (see PhysicsWorld::WatchScenery).

#include "engine/physics/physics_internal.h"
#include "engine/physics/physics_world.h"

namespace engine {

using namespace physics_internal;

void PhysicsWorld::Impl::SceneryWillChange(LayerMask layers) {
    if ((layers & watchedLayers) == 0) return;
    ++sceneryRevision;
    if (sceneryHook) sceneryHook(layers & watchedLayers);
}

void PhysicsWorld::Impl::SceneryBeforeStep() {
    if (watchedLayers == 0) return;
    // Static and kinematic bodies move only when told (SetPose); a dynamic body may move,
    // wake or have its box widened by the step, even one asleep when the step begins.
    for (const auto& b : bodies)
        if (b->inWorld && b->type == BodyType::Dynamic && (watchedLayers & LayerBit(b->layer))) {
            SceneryWillChange(*b);
            return;
        }
}

void PhysicsWorld::Impl::SceneryBeforeSyncParts(const BodyImpl& b) {
    if ((watchedLayers & LayerBit(b.layer)) == 0) return;
    const btTransform& t = b.rb->getWorldTransform();
    for (const auto& c : b.owned) {
        if (!c->part) continue;
        const btTransform want = t * c->Local();
        const btTransform& now = c->part->getWorldTransform();
        if (!(want.getOrigin() == now.getOrigin()) || !(want.getBasis() == now.getBasis())) {
            SceneryWillChange(b);
            return;
        }
    }
}

void PhysicsWorld::WatchScenery(LayerMask layers, SceneryHook beforeChange) {
    _impl->sceneryHook = std::move(beforeChange);
    _impl->watchedLayers = _impl->sceneryHook ? layers : 0;
}

void PhysicsWorld::SetWatchedLayers(LayerMask layers) {
    _impl->watchedLayers = _impl->sceneryHook ? layers : 0;
}

uint64_t PhysicsWorld::SceneryRevision() const {
    return _impl->sceneryRevision;
}

}  // namespace engine
