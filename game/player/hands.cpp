/*
 * Drives the hands' blend tree and, apart from it, the height of the object that carries them.
 * SetState goes to the blend controller, whose change event comes back to ChangedAnimationState to
 * choose the matching height motion and to reset the pose after a run. Idle bobbing and jumps move
 * the same local position, so _isJumping decides which of them may. Init must come first: it
 * creates the controller and records the rest position that heights are measured from.
 */
#include "game/player/hands.h"

#include "engine/animation/animator.h"
#include "engine/animation/two_bone_ik.h"
#include "engine/core/transform.h"
#include "engine/rig/hands_rig.h"

namespace fletch {

// Gives each state a point in the plane of HandsX and HandsY: PrepareShoot at (1, 0) and Shoot at
// (1, 1) differ only in HandsY, so a shot moves along one axis.
std::vector<BlendTreeData<HandsAnimationType>> DefaultHandsBlendTree() {
    using H = HandsAnimationType;
    const std::pair<H, glm::vec2> points[] = {
        {H::Idle, {0, 0}},  {H::PrepareShoot, {1, 0}}, {H::Shoot, {1, 1}},     {H::Cool, {0, -1}},
        {H::Run1, {-1, 1}}, {H::Run2, {-1, -1}},       {H::ResetRun, {-1, 0}},
    };
    std::vector<BlendTreeData<H>> datas;
    for (const auto& [state, point] : points) {
        BlendTreeData<H> d;
        d.Key = state;
        d.BlendTreeType = BlendTreeType::_2D;
        d.Value2D = point;
        d.FirstKeyAnimator2D = "HandsX";
        d.SecondKeyAnimator2D = "HandsY";
        datas.push_back(std::move(d));
    }
    return datas;
}

engine::Transform& Hands::BobTransform() const {
    // Without an animator the hands' own transform is moved.
    return _handsAnimator ? _handsAnimator->GetTransform() : GetTransform();
}

void Hands::Init() {
    _handsBlendTreeController = std::make_unique<BlendTree2DController<HandsAnimationType>>(
        _handsAnimator, _blendTreeDatas);
    _handsBlendTreeController->OnChangedState.Add(
        this, [this](HandsAnimationType state) { ChangedAnimationState(state); });
    // Recorded before any height motion starts; taken in the middle of a bob, it would shift the
    // rest height for good.
    _handsStartLocalPosition = BobTransform().LocalPosition();
    SetZipline(false, true);
}

void Hands::OnDestroy() {
    _idleShakingTween.Kill();
    _jumpTween.Kill();
    _ziplineConstraintTween.Kill();
    _handsBlendTreeController.reset();
}

void Hands::SetState(HandsAnimationType state, float duration, std::function<void()> onComplete) {
    // Before Init or after OnDestroy the request is dropped and onComplete is not called, so
    // nothing chained to it goes on.
    if (_handsBlendTreeController)
        _handsBlendTreeController->SetState(state, duration, std::move(onComplete));
}

HandsAnimationType Hands::CurrentState() const {
    return _handsBlendTreeController ? _handsBlendTreeController->CurrentState()
                                     : HandsAnimationType::Idle;
}

engine::Tween Hands::MoveHeight(float y, float duration) {
    engine::Transform& t = BobTransform();
    // Only the height varies; x and z come from the rest position, so each move also pulls the
    // hands back to it sideways.
    glm::vec3 target = _handsStartLocalPosition;
    target.y = y;
    return engine::Tweens::LocalMove(t, target, duration);
}

void Hands::RunAnimation() {
    // Any state other than Run1 leads to Run1, so a run starts there and then alternates. Each
    // finished step asks for the next, and the loop has no end of its own.
    const HandsAnimationType next = CurrentState() == HandsAnimationType::Run1
                                        ? HandsAnimationType::Run2
                                        : HandsAnimationType::Run1;
    SetState(next, kRunStepDuration, [this] { RunAnimation(); });
}

void Hands::StartJump() {
    // The bob and the jump move the same position, so the bob has to stop before the lift starts.
    _idleShakingTween.Kill();
    _jumpTween.Kill();
    _isJumping = true;
    _jumpTween = MoveHeight(_handsStartLocalPosition.y + kJumpLift, kJumpLiftDuration);
}

void Hands::EndJump(std::function<void()> onComplete) {
    _jumpTween.Kill();
    // Set here too, so a landing without a StartJump before it also keeps state changes from
    // moving the height.
    _isJumping = true;
    engine::Sequence landing = engine::Tweens::Sequence();
    landing.Append(MoveHeight(_handsStartLocalPosition.y - kLandingDip, kLandingStepDuration));
    landing.Append(MoveHeight(_handsStartLocalPosition.y, kLandingStepDuration));
    landing.AppendCallback([this, onComplete = std::move(onComplete)] {
        // Cleared before onComplete, so a state change made in the callback can start its height
        // motion.
        _isJumping = false;
        _jumpTween = {};
        if (onComplete) onComplete();
    });
    landing.SetLink(&GetSceneObject());
    _jumpTween = landing;
}

void Hands::ChangedAnimationState(HandsAnimationType state) {
    // ResetRun is a passing state and leaves the current height motion running.
    if (!_isJumping && state != HandsAnimationType::ResetRun) {
        _idleShakingTween.Kill();
        const float rest = _handsStartLocalPosition.y;
        if (state == HandsAnimationType::Idle) {
            _idleShakingTween =
                MoveHeight(rest, kToIdleHeightDuration)
                    .SetEase(engine::Ease::InOutSine)
                    .OnComplete([this, rest] {
                        // The hands settle at the rest height first, then swing between it and
                        // _idleShakingStrange below it without end. The loop is stored in the same
                        // member, so the next state change can stop it.
                        _idleShakingTween =
                            MoveHeight(rest - _idleShakingStrange, _idleShakingDuration)
                                .SetEase(engine::Ease::InOutSine)
                                .SetLoops(-1, engine::LoopType::Yoyo);
                    });
        } else {
            _idleShakingTween =
                MoveHeight(rest, kToOtherHeightDuration).SetEase(engine::Ease::InOutSine);
        }
    }
    if (!_handsBlendTreeController) return;
    const HandsAnimationType last = _handsBlendTreeController->LastState();
    const auto isRun = [](HandsAnimationType s) {
        return s == HandsAnimationType::Run1 || s == HandsAnimationType::Run2;
    };
    // Going from Run2 to Idle asks for ResetRun, while Run1 to Run2 does not. Leaving out ResetRun
    // itself keeps its own change event from asking for it again.
    if (isRun(last) && !isRun(state) && state != HandsAnimationType::ResetRun)
        SetState(HandsAnimationType::ResetRun, kResetRunDuration);
}

void Hands::SetZipline(bool isActive, bool isInst) {
    // A fade still running would overwrite the weights set below.
    _ziplineConstraintTween.Kill();
    engine::TwoBoneIK* ik = _ziplineConstraint;
    if (!ik) return;
    const float target = isActive ? 1.0f : 0.0f;
    if (isInst) {
        ik->SetPositionWeight(target);
        ik->SetRotationWeight(target);
        return;
    }
    // The tween holds a checked reference and not the raw pointer, as the constraint may be
    // destroyed during the fade.
    engine::Ref<engine::TwoBoneIK> ref(ik);
    _ziplineConstraintTween =
        engine::Tweens::Float([ref] { return ref ? ref.Get()->PositionWeight() : 0.0f; },
                              [ref](float w) {
                                  if (!ref) return;
                                  ref.Get()->SetPositionWeight(w);
                                  ref.Get()->SetRotationWeight(w);
                              },
                              target, kZiplineWeightDuration)
            .SetLink(&GetSceneObject());
}

void Hands::UpdateSkin(HandType handType) {
    _wornSkin = handType;
    _skinsHand.SelectSkin(handType);
}

void Hands::ShowHeldItem(engine::HeldItem item) {
    // Without a rig the request has no effect and is not kept for later.
    if (_rig) _rig->SetHeldItem(item);
}

}  // namespace fletch
