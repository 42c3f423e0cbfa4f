#pragma once
// On-screen markers over things to shoot: enemies the tutorial points at, enemies running
// for the alarm, loot-key cages while the loot-key lesson runs. The markers are pooled
// TargetShoot elements on a screen canvas of their own, under every page; they are grouped
// by TargetType so that one kind can be cleared without the other. A target gets one marker
// of a type: asking again returns the one it has.

#include "engine/core/object.h"

#include <glm/vec3.hpp>

#include <array>
#include <functional>
#include <vector>

namespace engine {
class Canvas;
class SceneCamera;
}  // namespace engine

namespace fletch {

class Enemy;
class Pool;
class TargetShoot;

enum class TargetType { Enemy = 0, LootKey = 1 };

class TargetsManager : public engine::Behaviour {
public:
    static constexpr int kPrewarm = 6;  // markers made when the manager starts

    // A marker following `follow` (+ `offset`, world metres); the existing one when the
    // target already has a marker of this type. Null without a target.
    TargetShoot* EnableTarget(engine::Transform* follow, TargetType targetType,
                              const glm::vec3& offset);
    // A marker over the enemy's head point. When the enemy dies (by anyone) the marker goes
    // (if isDisableAfterKill), then onKilled runs (if given).
    TargetShoot* EnableEnemyTarget(Enemy* enemy, std::function<void(Enemy*)> onKilled,
                                   bool isDisableAfterKill);
    // Fades the marker out; it leaves the type's list at once.
    void DisableTarget(TargetShoot* target, TargetType targetType);
    void DisableAllTargets(TargetType targetType);
    void DisableAllTargets();

    // Markers shown of a type (not counting those fading out).
    size_t Count(TargetType targetType) const;
    const std::vector<TargetShoot*>& Targets(TargetType targetType) const;
    // The marker of this type following `follow`, or null.
    TargetShoot* Find(const engine::Transform* follow, TargetType targetType) const;

    // The camera whose view the markers follow; the scene's main camera when not set.
    void SetCamera(engine::SceneCamera* camera) { _uiCamera = camera; }
    engine::Canvas* GetCanvas() const;
    Pool* GetPool() const;

protected:
    void Awake() override;

private:
    void EnsurePool();

    engine::SceneCamera* _uiCamera = nullptr;
    engine::Ref<engine::Canvas> _canvas;
    engine::Ref<Pool> _targetShootPool;
    std::array<std::vector<TargetShoot*>, 2> _typeToTargets;
};

}  // namespace fletch
