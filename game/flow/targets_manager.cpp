/*
 * Hands out pooled markers and keeps, for each target type, a list of those in use. EnableTarget
 * takes a marker from the pool, lists it and starts it; DisableTarget starts its fade-out and
 * unlists it. A marker whose target vanishes unlists itself through the callback set in
 * EnableTarget. Enemy markers go the same way, with a handler added to the enemy's OnKilled.
 */
#include "game/flow/targets_manager.h"

#include "core/pools/pool.h"
#include "game/enemies/enemy.h"
#include "game/flow/target_shoot.h"

#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builders.h"

#include <algorithm>

namespace fletch {
namespace {

constexpr const char* kTemplateName = "TargetShoot";
// Under the pages (sort order 0): a page that opens covers the markers.
constexpr int kMarkersSortOrder = -1;

// The enum's value is the index, Enemy 0 and LootKey 1, so a new type also needs a larger array.
std::vector<TargetShoot*>& ListOf(std::array<std::vector<TargetShoot*>, 2>& lists,
                                  TargetType type) {
    return lists[static_cast<size_t>(type)];
}

}  // namespace

void TargetsManager::Awake() {
    EnsurePool();
}

// Called from Awake and again by EnableTarget, so a marker asked for before Awake still finds a
// pool. Once the pool exists the call returns at once.
void TargetsManager::EnsurePool() {
    if (_targetShootPool) return;
    engine::Engine& e = GetEngine();
    // Templates are held by the engine, not by this manager, so the name may already be
    // registered.
    if (!e.FindTemplate(kTemplateName))
        e.RegisterTemplate({kTemplateName, [](engine::SceneObject& r) { BuildTargetShoot(r); }});
    engine::Canvas* canvas =
        engine::CreateCanvas(e, "TargetMarkers", kMarkersSortOrder, {1080.0f, 1920.0f}, 0.0f);
    _canvas = canvas;
    Pool* pool = Pool::Create(kTemplateName, kPrewarm, "TargetShoot_Pool",
                              &canvas->GetSceneObject().GetTransform());
    if (pool) {
        // The pool's object sits between canvas and markers. Stretched over the whole canvas, its
        // lower-left corner is the canvas's own, which the markers' positions count from.
        auto* rect = pool->GetSceneObject().AddComponent<engine::RectTransform>();
        rect->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
        rect->sizeDelta = {0.0f, 0.0f};
    }
    _targetShootPool = pool;
    for (auto& list : _typeToTargets) list.reserve(16);
}

engine::Canvas* TargetsManager::GetCanvas() const {
    return _canvas.Get();
}

Pool* TargetsManager::GetPool() const {
    return _targetShootPool.Get();
}

// Compares against Target(), which is null once the followed object is gone, so a stale marker
// does not match a live transform.
TargetShoot* TargetsManager::Find(const engine::Transform* follow, TargetType type) const {
    for (TargetShoot* t : _typeToTargets[static_cast<size_t>(type)])
        if (t->Target() == follow) return t;
    return nullptr;
}

TargetShoot* TargetsManager::EnableTarget(engine::Transform* follow, TargetType targetType,
                                          const glm::vec3& offset) {
    if (!follow) return nullptr;
    // The existing marker is returned as it is: a different offset passed this time is ignored.
    if (TargetShoot* existing = Find(follow, targetType)) return existing;
    EnsurePool();
    Pool* pool = GetPool();
    TargetShoot* marker = pool ? pool->Get<TargetShoot>() : nullptr;
    if (!marker) return nullptr;
    ListOf(_typeToTargets, targetType).push_back(marker);
    // Set before Enable, so a marker that leaves is always able to report it. The callback does
    // not know the type and therefore clears the marker from both lists.
    marker->SetOnLeave([this](TargetShoot* leaving) {
        for (auto& list : _typeToTargets)
            list.erase(std::remove(list.begin(), list.end(), leaving), list.end());
    });
    marker->Enable(follow, offset, _uiCamera);
    return marker;
}

TargetShoot* TargetsManager::EnableEnemyTarget(Enemy* enemy, std::function<void(Enemy*)> onKilled,
                                               bool isDisableAfterKill) {
    if (!enemy) return nullptr;
    engine::Transform* head = &enemy->HeadPoint();
    // Must be read before EnableTarget, which would create the marker and make Find succeed.
    const bool fresh = !Find(head, TargetType::Enemy);
    TargetShoot* marker = EnableTarget(head, TargetType::Enemy, glm::vec3(0.0f));
    // A repeated request without a callback adds no second handler, since the first one already
    // removes the marker. A repeated request with a callback does subscribe again, and both
    // callbacks run on the kill.
    if (!marker || (!fresh && !onKilled)) return marker;
    // The enemy may outlive the manager or the marker, so the handler holds references it can
    // test. onKilled runs even when both are gone.
    engine::Ref<TargetsManager> self(this);
    engine::Ref<TargetShoot> ref(marker);
    enemy->OnKilled.Add(this, [self, ref, head, onKilled, isDisableAfterKill](bool, Enemy* e) {
        // The marker may serve another target by now: only this enemy's own goes.
        if (isDisableAfterKill && self && ref && ref.Get()->Target() == head)
            self.Get()->DisableTarget(ref.Get(), TargetType::Enemy);
        if (onKilled) onKilled(e);
    });
    return marker;
}

// The type must be the one the marker was enabled with, as only that type's list is searched. The
// marker is unlisted while still fading, so the same target can get a new one meanwhile.
void TargetsManager::DisableTarget(TargetShoot* target, TargetType targetType) {
    if (!target) return;
    std::vector<TargetShoot*>& list = ListOf(_typeToTargets, targetType);
    target->Disable();
    list.erase(std::remove(list.begin(), list.end(), target), list.end());
}

void TargetsManager::DisableAllTargets(TargetType targetType) {
    // The loop ends because each call erases the marker it was given. A null entry would never be
    // erased, but EnableTarget lists only markers it has checked.
    std::vector<TargetShoot*>& list = ListOf(_typeToTargets, targetType);
    while (!list.empty()) DisableTarget(list.back(), targetType);
}

void TargetsManager::DisableAllTargets() {
    DisableAllTargets(TargetType::Enemy);
    DisableAllTargets(TargetType::LootKey);
}

size_t TargetsManager::Count(TargetType targetType) const {
    return _typeToTargets[static_cast<size_t>(targetType)].size();
}

// This is the live list, not a copy: enabling or disabling a marker while iterating over it
// invalidates the iterators.
const std::vector<TargetShoot*>& TargetsManager::Targets(TargetType targetType) const {
    return _typeToTargets[static_cast<size_t>(targetType)];
}

}  // namespace fletch
