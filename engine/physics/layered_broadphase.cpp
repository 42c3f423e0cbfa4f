// The broad phase with a tree per layer for narrow ray queries (see physics_internal.h).

#include "engine/physics/physics_internal.h"

#include <bit>

namespace engine::physics_internal {

namespace {

// A leaf's box grows by this much (m) when it moves out of it, so a body that shifts a
// little each step does not rebuild its branch of the tree every step (Bullet's own margin).
constexpr btScalar kLeafMargin = 0.05f;

ObjectTag* TagOf(const btBroadphaseProxy* proxy) {
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    return object ? static_cast<ObjectTag*>(object->getUserPointer()) : nullptr;
}

// Offers every proxy of a tree's leaves the ray hits to Bullet's ray callback, as the broad
// phase's own walk does.
struct RayLeaves : btDbvt::ICollide {
    btBroadphaseRayCallback& callback;
    explicit RayLeaves(btBroadphaseRayCallback& c) : callback(c) {}
    void Process(const btDbvtNode* leaf) override {
        callback.process(static_cast<btBroadphaseProxy*>(leaf->data));
    }
};

}  // namespace

LayeredBroadphase::~LayeredBroadphase() = default;

void LayeredBroadphase::Insert(btDbvtProxy* proxy) {
    ObjectTag* tag = TagOf(proxy);
    if (!tag || !tag->body || tag->layerLeaf) return;
    const int layer = tag->body->layer;
    if (layer < 0 || layer >= kLayerCount || !_trees[layer]) return;
    const btDbvtVolume box = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
    tag->layerLeaf = _trees[layer]->insert(box, proxy);
    tag->leafLayer = layer;
}

void LayeredBroadphase::Remove(btDbvtProxy* proxy) {
    ObjectTag* tag = TagOf(proxy);
    if (!tag || !tag->layerLeaf) return;
    _trees[tag->leafLayer]->remove(tag->layerLeaf);
    tag->layerLeaf = nullptr;
    tag->leafLayer = -1;
}

void LayeredBroadphase::BuildTree(int layer) {
    _trees[layer] = std::make_unique<btDbvt>();
    for (btDbvtProxy* root : m_stageRoots)
        for (btDbvtProxy* proxy = root; proxy; proxy = proxy->links[1]) {
            const ObjectTag* tag = TagOf(proxy);
            if (tag && tag->body && tag->body->layer == layer) Insert(proxy);
        }
}

btBroadphaseProxy* LayeredBroadphase::createProxy(const btVector3& aabbMin,
                                                  const btVector3& aabbMax, int shapeType,
                                                  void* userPtr, int collisionFilterGroup,
                                                  int collisionFilterMask,
                                                  btDispatcher* dispatcher) {
    btBroadphaseProxy* proxy =
        btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                      collisionFilterMask, dispatcher);
    if (proxy) Insert(static_cast<btDbvtProxy*>(proxy));
    return proxy;
}

void LayeredBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    Remove(static_cast<btDbvtProxy*>(proxy));
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void LayeredBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                                const btVector3& aabbMax, btDispatcher* dispatcher) {
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    const ObjectTag* tag = TagOf(proxy);
    if (!tag || !tag->layerLeaf) return;
    // The leaf's box holds the proxy's box, as the broad phase's own leaf does.
    btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    _trees[tag->leafLayer]->update(tag->layerLeaf, box, kLeafMargin);
}

bool LayeredBroadphase::WalksTrees(LayerMask layers) const {
    return layers != 0 && (layers & ~treeLayers) == 0 && std::popcount(layers) <= kMaxTreeLayers;
}

void LayeredBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                                btBroadphaseRayCallback& rayCallback, const btVector3& aabbMin,
                                const btVector3& aabbMax) {
    const LayerMask layers = _rayLayers;
    _rayLayers = 0;
    if (!WalksTrees(layers)) {
        btDbvtBroadphase::rayTest(rayFrom, rayTo, rayCallback, aabbMin, aabbMax);
        return;
    }
    RayLeaves leaves(rayCallback);
    for (int layer = 0; layer < kLayerCount; ++layer) {
        if ((layers & LayerBit(layer)) == 0) continue;
        if (!_trees[layer]) BuildTree(layer);
        const btDbvt& tree = *_trees[layer];
        if (!tree.m_root) continue;
        tree.rayTestInternal(tree.m_root, rayFrom, rayTo, rayCallback.m_rayDirectionInverse,
                             rayCallback.m_signs, rayCallback.m_lambda_max, aabbMin, aabbMax,
                             _stack, leaves);
    }
}

}  // namespace engine::physics_internal
