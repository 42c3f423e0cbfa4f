#pragma once
// The first-person hands: their blend-tree states (HandsAnimationType), the idle bob, the
// bob of a jump, the running alternation and the grip on a zipline handle.
//
// The bob moves the animator's object up and down around the height it had at Init. While
// a jump bob runs (StartJump until EndJump's completion) no state change starts an idle
// bob. Leaving Run1 or Run2 for any other state plays ResetRun over 0.3 s from within that
// change, so the run's swing is unwound.

#include "core/animation/blend_tree_controller.h"
#include "core/helpers/enum_extensions.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "game/progression/skin_selector.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {
class Animator;
class HandsRig;
class TwoBoneIK;
enum class HeldItem;
}  // namespace engine

namespace fletch {

enum class HandType : int32_t;

enum class HandsAnimationType : int32_t {
    Idle = 0,
    PrepareShoot = 1,
    Shoot = 2,
    Cool = 3,
    Run1 = 4,
    Run2 = 5,
    ResetRun = 6,
};

template <>
struct EnumNames<HandsAnimationType> {
    using E = HandsAnimationType;
    static constexpr std::string_view TypeName = "HandsAnimationType";
    static constexpr std::array<EnumEntry<E>, 7> Values{{
        {E::Idle, "Idle"},
        {E::PrepareShoot, "PrepareShoot"},
        {E::Shoot, "Shoot"},
        {E::Cool, "Cool"},
        {E::Run1, "Run1"},
        {E::Run2, "Run2"},
        {E::ResetRun, "ResetRun"},
    }};
};

// The coordinates of each state in the "Hands" animator controller's 2-D blend tree
// (parameters HandsX, HandsY), matching data/animation/controllers/Hands.json.
std::vector<BlendTreeData<HandsAnimationType>> DefaultHandsBlendTree();

class Hands : public engine::Behaviour {
public:
    static constexpr float kRunStepDuration = 0.4f;        // s per Run1 / Run2 swing
    static constexpr float kResetRunDuration = 0.3f;       // s of ResetRun after a run
    static constexpr float kJumpLift = 0.15f;              // units the hands rise at a jump
    static constexpr float kJumpLiftDuration = 0.4f;       // s
    static constexpr float kLandingDip = 0.05f;            // units below rest at landing
    static constexpr float kLandingStepDuration = 0.2f;    // s for the dip and for the return
    static constexpr float kToIdleHeightDuration = 0.25f;  // s back to rest before the bob
    static constexpr float kToOtherHeightDuration = 0.3f;  // s back to rest for other states
    static constexpr float kZiplineWeightDuration = 0.5f;  // s of the grip's weight change

    float _idleShakingDuration = 0.5f;  // s, one way of the idle bob, > 0
    float _idleShakingStrange = 0.2f;   // units, depth of the idle bob, >= 0

    // Wiring, before Init. Without an animator the states keep their timing only and the
    // bob moves this component's own object.
    void SetAnimator(engine::Animator* animator) { _handsAnimator = animator; }
    void SetBlendTreeDatas(std::vector<BlendTreeData<HandsAnimationType>> datas) {
        _blendTreeDatas = std::move(datas);
    }
    void SetZiplineConstraint(engine::TwoBoneIK* constraint) { _ziplineConstraint = constraint; }
    engine::TwoBoneIK* ZiplineConstraint() const { return _ziplineConstraint; }
    // The rig whose held item this hands object shows for its weapon.
    void SetRig(engine::HandsRig* rig) { _rig = rig; }
    engine::HandsRig* Rig() const { return _rig; }

    // Makes the blend-tree controller, records the rest height, releases the zipline grip.
    void Init();
    // Run1 and Run2 in turn, one every 0.4 s, until another state is set.
    void RunAnimation();
    void StartJump();
    void EndJump(std::function<void()> onComplete);
    // Subscribed to the controller's OnChangedState.
    void ChangedAnimationState(HandsAnimationType state);
    // Grips (weights to 1) or lets go (0) of the zipline handle; instantly or over 0.5 s.
    void SetZipline(bool isActive, bool isInst);
    // Wears the skin of `handType` (forwards to the skin selector: its visuals shown, every
    // other skin's hidden).
    void UpdateSkin(HandType handType);
    SkinSelector<HandType>& SkinsHand() { return _skinsHand; }
    // The skin worn since the last UpdateSkin.
    HandType WornSkin() const { return _wornSkin; }
    // Shows the rig's item (bow, knife, shurikens) when a rig is set.
    void ShowHeldItem(engine::HeldItem item);

    // Null before Init.
    BlendTree2DController<HandsAnimationType>* HandsBlendTreeController() const {
        return _handsBlendTreeController.get();
    }
    // SetState on the controller (nothing before Init).
    void SetState(HandsAnimationType state, float duration, std::function<void()> onComplete = {});
    HandsAnimationType CurrentState() const;
    bool IsJumping() const { return _isJumping; }
    bool IsIdleShaking() const { return _idleShakingTween.IsActive(); }
    glm::vec3 StartLocalPosition() const { return _handsStartLocalPosition; }
    // The object that bobs (the animator's object, else this one).
    engine::Transform& BobTransform() const;

protected:
    void OnDestroy() override;

private:
    engine::Tween MoveHeight(float y, float duration);

    engine::Animator* _handsAnimator = nullptr;
    std::vector<BlendTreeData<HandsAnimationType>> _blendTreeDatas;
    engine::TwoBoneIK* _ziplineConstraint = nullptr;
    engine::HandsRig* _rig = nullptr;
    glm::vec3 _handsStartLocalPosition{0.0f};
    engine::Tween _idleShakingTween;
    engine::Tween _jumpTween;
    engine::Tween _ziplineConstraintTween;
    bool _isJumping = false;
    SkinSelector<HandType> _skinsHand;
    HandType _wornSkin{};
    std::unique_ptr<BlendTree2DController<HandsAnimationType>> _handsBlendTreeController;
};

}  // namespace fletch
