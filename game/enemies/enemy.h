#pragma once
// The enemy as levels, projectiles and the super shot see it.
//
// It stands where the level put it, keeps its authored patrol, and goes through the
// kill cycle (Hit, Kill, OnKilled). With a cone of view it sees (while its AI is on) and
// becomes alert: it stops, turns toward the cause and tints its cone red. The run to the
// alarm button is the variant's step (SimpleEnemy); the base class carries the moves on
// the navigation agent, the arrival at the button (the station's alarm slow motion, the
// wait) and the press that loses the level. A kill cancels every pending step.
//
// The body (EnemyBase) shows it: animator, ragdoll, face, kill looks and the rank icon. The
// patrol is a list of modifiers (a rotator, then a walk along a path) made at Init from the
// authored settings; they run while the AI is on and stop for good once the enemy is
// alerted or dead. The press on the alarm button only starts the PushingButton animation;
// its FailLevel event (EnemyAnimationEvents) ends the level.

#include "core/helpers/action.h"
#include "core/helpers/enum_extensions.h"
#include "game/progression/progression.h"

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {
class Animator;
class NavMeshAgent;
}  // namespace engine

namespace fletch {

namespace Core {
enum class SoundGameplay : int32_t;
}

class Ammo;
class AlertButton;
class AnimatorController;
class EnemyBase;
class FieldOfView;
class IEnemyModifier;
class RagdollController;
class Level;
class LevelPreset;

// The visual variant of an enemy and its kind in level statistics (the class decides the
// behaviour). NightVision has no class of its own.
enum class EnemyType {
    Simple = 0,
    WithButton = 1,
    NightVision = 2,
    Armored = 3,
    WithRadio = 4,
    InCar = 5,
    Bonus = 6,
    BonusExplosion = 7,
};

// How a kill looks; chosen by the selected bow skin, carried by projectiles.
enum class KillEffect { Default = 0, Freese = 1, Electro = 2, Cupid = 3, Poison = 4, NANO = 5 };

// How a patrol repeats: Incremental loops (or turns the same way), Yoyo goes back and forth.
enum class ModifierLoopType { Incremental = 0, Yoyo = 1 };

// A turn on the spot at regular intervals (authored; run by the patrol behaviour).
struct EnemyRotatorSettings {
    float RotateOn = 180.0f;     // degrees turned per cycle
    float StartDelay = 0.0f;     // seconds before the first cycle, >= 0
    float DelayRotation = 1.0f;  // seconds waited before each turn, >= 0
    float RotationTime = 0.5f;   // seconds each turn takes, >= 0
    ModifierLoopType LoopType = ModifierLoopType::Incremental;
};

// A walk along points, pausing at each (authored; run by the patrol behaviour).
struct EnemyMovementSettings {
    engine::Transform* ParentPath = nullptr;  // its children are the points, in order
    ModifierLoopType LoopType = ModifierLoopType::Incremental;
    float DelayStay = 1.0f;  // seconds paused at each point, >= 0
};

// Appearance picks of an enemy; names come from the material palette and the accessory
// list of the level format.
struct EnemyLooks {
    std::string Material;  // empty: the model's own
    std::vector<std::string> Accessories;
};

// Animator trigger names of the enemy controller.
enum class EnemyAnimationType {
    Idle = 0,
    Walk = 1,
    Run = 2,
    AlertSeesBody = 3,
    AlertSeesEnemy = 4,
    Turn = 5,
    PushingButton = 6,
    PressBelly = 7,
    Cupid = 8,
    SittingIdle = 9,
    SittingIdleRight = 10,
    SittingIdleLeft = 11,
};

class Enemy : public engine::Behaviour {
public:
    // Tuning of the alarm run (defaults of every enemy).
    static constexpr float kTimeWaitForPressButton = 1.5f;  // game seconds at the button, >= 0
    static constexpr float kToCompleteMovement = 0.2f;      // m, horizontal arrival of moves
    static constexpr float kAlertButtonReach = 1.0f;        // m, horizontal arrival at the button
    static constexpr float kWalkSpeed = 2.5f;               // m/s, agent speed from Init
    static constexpr float kRunSpeed = 2.15f;               // m/s, agent speed once alerted
    static constexpr float kAlertTurnTime = 0.3f;           // seconds to face the cause
    static constexpr float kButtonTurnRate = 4.0f;          // lerp factor per second at the button
    static constexpr float kForceOnFoot = 5.0f;      // m/s of launch per unit of shot direction
    static constexpr float kForceInCar = 1.0f;       // the same on car levels
    static constexpr float kDropHeight = 1.0f;       // m above the enemy where coins burst out
    static constexpr int kLoveDanceCount = 3;        // love dances of the controller, 0..2
    static constexpr float kFailZoomHeight = 3.0f;   // m above the button the camera zooms to
    static constexpr float kFailZoomStrange = 0.7f;  // the zoom's strength

    Enemy();
    ~Enemy() override;

    using MovementCallback = std::function<void(Enemy&)>;

    // What a call of StartAlert reported (kept for level code and tests).
    struct AlertCall {
        glm::vec3 alertObjectPosition;
        bool isSeeBody;
        bool isInst;
    };
    // What a call of StartKillEffect asked for (kept for level code and tests).
    struct KillEffectCall {
        KillEffect effect;
        glm::vec3 hitPosition;
        glm::vec3 ammoDiraction;
        bool isPlaySound;
    };

    // Authored data -------------------------------------------------------------------------
    EnemyType GetEnemyType() const { return _enemyType; }
    void SetEnemyType(EnemyType type) { _enemyType = type; }
    // The enemy's rank (0 = lowest); the rank table turns it into experience drops.
    int RankIndex() const { return _rankIndex; }
    void SetRankIndex(int rank) { _rankIndex = rank; }
    const std::optional<EnemyRotatorSettings>& Rotator() const { return _rotator; }
    void SetRotator(std::optional<EnemyRotatorSettings> rotator) { _rotator = rotator; }
    const std::optional<EnemyMovementSettings>& Movement() const { return _movement; }
    void SetMovement(std::optional<EnemyMovementSettings> movement) { _movement = movement; }
    const EnemyLooks& Looks() const { return _looks; }
    void SetLooks(EnemyLooks looks) { _looks = std::move(looks); }
    // The point kills and remote effects aim at; the enemy's own transform when not set.
    engine::Transform& HeadPoint() const;
    void SetHeadPoint(engine::Transform* head) { _headPoint = head; }

    // State ---------------------------------------------------------------------------------
    bool IsLive() const { return _isLive; }
    bool IsAlert() const { return _isAlert; }
    bool IsEnabledAi() const { return _isEnabledAi; }
    // The station among the enemy's ancestors, or nullptr.
    LevelPreset* GetLevelPreset() const;
    // Its station is the level's current one (true outside a level or a station).
    bool IsOnCurrentStation() const;

    // Tuning --------------------------------------------------------------------------------
    // Game seconds between reaching the alarm button and pressing it, >= 0.
    float TimeWaitForPressButton() const { return _timeWaitForPressButton; }
    void SetTimeWaitForPressButton(float seconds);
    float WalkSpeed() const { return _walkSpeed; }  // m/s, >= 0
    float RunSpeed() const { return _runSpeed; }    // m/s, >= 0
    void SetSpeeds(float walkSpeed, float runSpeed);

    // Body parts ----------------------------------------------------------------------------
    // The body on the model; found below the enemy at Init when not set.
    EnemyBase* GetEnemyBase() const;
    void SetEnemyBase(EnemyBase* body);
    // The body's ragdoll, or nullptr.
    RagdollController* GetRagdollController() const;
    // Made at Init on the animator: triggers of EnemyAnimationType, ints of EnemyIntAnimation.
    AnimatorController* GetAnimatorController() const { return _animatorController.get(); }
    // The navigation agent on the enemy's root; found on the object at Init when not set.
    // Without one the enemy does not move (moves still start and can be completed).
    engine::NavMeshAgent* Agent() const;
    void SetAgent(engine::NavMeshAgent* agent);
    // The body's animator; triggers are skipped without one.
    engine::Animator* GetAnimator() const;
    void SetAnimator(engine::Animator* animator);
    // Sets the trigger of that name on the animator, when there is one.
    void SetAnimationTrigger(EnemyAnimationType trigger);

    // What the enemy's rank is worth (coins) and wears (icon): from the rank table at Init.
    const EnemyRankData& GetEnemyRankData() const { return _enemyRankData; }

    // Patrol ---------------------------------------------------------------------------------
    // Whether the patrol modifiers run (authored rotator or movement settings turn it on).
    bool IsUseModifires() const { return _isUseModifires; }
    // Init's modifiers, the rotator first, then the movement.
    const std::vector<std::unique_ptr<IEnemyModifier>>& EnemyModifiers() const {
        return _enemyModifiers;
    }

    // Once, when first enabled (or earlier by a level): rank data, animator controller,
    // agent speed, the station, the patrol modifiers, the test skin, the face and the rank
    // icon. Later calls do nothing.
    virtual void Init();
    bool IsInited() const { return _isInited; }

    // Moves ---------------------------------------------------------------------------------
    // Ignored when dead. A point or an object to chase (the object wins); isRun picks the
    // Run trigger over Walk. Drops the completion callbacks of the previous move, so add
    // yours after the call.
    Enemy& MoveTo(const glm::vec3& point, bool isRun = false);
    Enemy& MoveTo(engine::Transform& follow, bool isRun = false);
    // Adds a callback for the current move, run once when it completes.
    Enemy& OnCompleteMovement(MovementCallback callback);
    void StopMovement();
    // Ends the move: callbacks are taken, cleared and run, then the Idle trigger.
    void CompleteMovement();
    // Clears the completion callbacks and the turn under way.
    void ResetMovementModifiers();
    // Gives the agent a fresh path to FollowPosition.
    void UpdateDestination();
    bool IsMovement() const { return _isMovement; }
    // The follow object's position, else the follow point, else the enemy's own position.
    glm::vec3 FollowPosition() const;
    bool IsNearAlertButton() const { return _isNearAlertButton; }
    // The button of the enemy's station, or nullptr.
    AlertButton* GetAlertButton() const;

    // Operations ----------------------------------------------------------------------------
    // The station switches its enemies on when the character arrives and off otherwise; the
    // patrol starts and stops with it (an alerted or dead enemy never patrols again).
    virtual void SetEnableAI(bool isEnable);
    // A projectile hit. On an escape level a hit on an enemy of another station than the
    // current one changes nothing. The projectile is kept (it sticks in the body). A live
    // enemy gets the kill effect and dies; a dead body plays HitGround; both are pushed.
    virtual void Hit(KillEffect killEffect, engine::SceneObject* hitRagdoll,
                     const glm::vec3& hitPosition, const glm::vec3& ammoDiraction,
                     Ammo* ammo = nullptr);
    // Dies (once): body kinematic, agent off, alert particle and cone off, pending steps
    // killed, the character told (in Gameplay), rank icon hidden, OnKilled raised.
    virtual void Kill(bool isKilledByPlayer);
    // A kill that rewards the player: coins 1 m above the enemy (carried along with the
    // character on car levels), Kill(true), a light haptic tap and the hit particle there.
    virtual void Kill(const glm::vec3& hitPosition);
    // The look of the kill (ragdoll, face, grey-out and the effect's own visuals) and its
    // sound, once per life: no sound after a poison or nano kill has played its own.
    void StartKillEffect(KillEffect killEffect, const glm::vec3& hitPosition,
                         const glm::vec3& ammoDiraction, bool isPlaySound = true);
    // Launches the ragdoll with c * direction + up (c = 5 on foot, 1 on car levels; the
    // direction normalised, a length of 1e-5 or less gives zero). Nothing moves unless the
    // ragdoll is active (a frozen or dancing enemy stays where it is).
    void AddForce(const glm::vec3& diraction);
    // A pooled enemy back to life: alive, agent on, ragdoll off, rank icon hidden, face
    // Default, its projectiles back to their pools. Alert and the button stay as they were.
    virtual void ResetEnemy();
    // Projectiles stuck in this enemy since its last reset.
    const std::vector<engine::Ref<Ammo>>& HittedAmmos() const { return _hittedAmmos; }
    bool IsPlayedKillEffect() const { return _isPlayedKillEffect; }

    // Sight ---------------------------------------------------------------------------------
    // The cone of view, or nullptr for an enemy that sees nothing. While the AI is on the
    // cone is drawn every frame and searched every physics step; a kill switches it off.
    FieldOfView* GetFieldOfView() const;
    void SetFieldOfView(FieldOfView* fieldOfView);
    // Once per physics step, alive with the AI on and the cone active: in Gameplay, when not
    // alerted, the cone's targets of the previous step go to the detection rules with
    // StartAlert as the reaction; then the cone searches again for the next step.
    void DetectVisibleTargets();
    // The alarm: ignored when dead. Records the call; stops the move, becomes alert (for
    // good), switches the agent to the run speed and turns the cone red; unless isInst, turns
    // toward the cause over 0.3 s with the AlertSeesBody / AlertSeesEnemy trigger. The
    // variants add their own next step (SimpleEnemy: the run to the button after 1 s).
    virtual void StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody,
                            bool isInst = false);

    // The press: the PushingButton animation, whose FailLevel event loses the level.
    // Ignored when dead.
    void PushAlertButton();
    // The event of the push: the camera zooms onto the button (3 m above it) and, in
    // Gameplay, the button's alarm starts and the game state becomes Lose. Ignored when dead.
    void FailLevel();

    // (isKilledByPlayer, enemy), raised once when the enemy dies.
    Action<bool, Enemy*> OnKilled;

    // What the enemy was asked to do, in call order (AddForce's normalised directions).
    const std::vector<KillEffectCall>& KillEffectCalls() const { return _killEffectCalls; }
    const std::vector<glm::vec3>& Forces() const { return _forces; }
    // Where Kill(hitPosition) was called, when it was.
    const std::optional<glm::vec3>& KillPosition() const { return _killPosition; }
    const std::vector<AlertCall>& AlertCalls() const { return _alertCalls; }
    // Keys of the sounds the enemy asked the audio service for, in order.
    const std::vector<std::string>& PlayedSounds() const { return _playedSounds; }

protected:
    // Draws the cone while the AI is on; the rank icon faces the camera.
    void Update() override;
    // The rank icon follows the head.
    void LateUpdate() override;
    // DetectVisibleTargets, then the move and the arrival at the button.
    void FixedUpdate() override;
    void OnEnable() override;
    // Pending alert steps, turns and the press die with the enemy.
    void OnDestroy() override;
    // The enemy reached the button: slow motion on its station, the wait, the press.
    void ReachAlertButton();
    // Moves that start from here set the speed, the flag and the trigger.
    void StartedMovement(bool isRun);
    // Plays a sound through the audio service (when there is one) and notes its key.
    template <class T>
    void PlayEnemySound(T sound);
    // The same at a volume of its own, 0..1.
    void PlayEnemySound(Core::SoundGameplay sound, float volume);
    void PlayKillEffect(KillEffect killEffect, const glm::vec3& hitPosition,
                        const glm::vec3& ammoDiraction, bool isPlaySound);
    bool IsCarLevel() const;

    bool _isLive = true;
    bool _isAlert = false;
    bool _isEnabledAi = false;

private:
    EnemyType _enemyType = EnemyType::Simple;
    int _rankIndex = 0;
    std::optional<EnemyRotatorSettings> _rotator;
    std::optional<EnemyMovementSettings> _movement;
    EnemyLooks _looks;
    engine::Transform* _headPoint = nullptr;
    std::vector<KillEffectCall> _killEffectCalls;
    std::vector<glm::vec3> _forces;
    std::optional<glm::vec3> _killPosition;
    engine::Ref<FieldOfView> _fieldOfView;
    std::vector<AlertCall> _alertCalls;
    std::vector<std::string> _playedSounds;
    engine::Ref<EnemyBase> _enemyBase;
    std::unique_ptr<AnimatorController> _animatorController;
    std::vector<std::unique_ptr<IEnemyModifier>> _enemyModifiers;
    bool _isUseModifires = false;
    EnemyRankData _enemyRankData;
    glm::vec3 _rankOffsetPosition{0.0f};
    std::vector<engine::Ref<Ammo>> _hittedAmmos;
    bool _isPlayedKillEffect = false;

    float _timeWaitForPressButton = kTimeWaitForPressButton;
    float _walkSpeed = kWalkSpeed;
    float _runSpeed = kRunSpeed;
    engine::Ref<engine::NavMeshAgent> _agent;
    engine::Ref<engine::Animator> _animator;
    bool _isInited = false;
    bool _isMovement = false;
    std::optional<glm::vec3> _followPoint;
    engine::Ref<engine::SceneObject> _followObject;  // by its transform
    std::vector<MovementCallback> _onCompleteMovement;
    std::vector<MovementCallback> _completingMovement;  // being called; keeps its capacity
    bool _isCompletingMovement = false;
    bool _isNearAlertButton = false;
    engine::Tween _alertTurn;
    engine::Tween _delayForPushinhAlertButton;

protected:
    // The variant's alert step (SimpleEnemy: the wait and the run); killed by a kill.
    engine::Sequence _alertSequence;
};

template <>
struct EnumNames<EnemyType> {
    static constexpr std::string_view TypeName = "EnemyType";
    static constexpr std::array<EnumEntry<EnemyType>, 8> Values{{
        {EnemyType::Simple, "Simple"},
        {EnemyType::WithButton, "WithButton"},
        {EnemyType::NightVision, "NightVision"},
        {EnemyType::Armored, "Armored"},
        {EnemyType::WithRadio, "WithRadio"},
        {EnemyType::InCar, "InCar"},
        {EnemyType::Bonus, "Bonus"},
        {EnemyType::BonusExplosion, "BonusExplosion"},
    }};
};

template <>
struct EnumNames<EnemyAnimationType> {
    static constexpr std::string_view TypeName = "EnemyAnimationType";
    static constexpr std::array<EnumEntry<EnemyAnimationType>, 12> Values{{
        {EnemyAnimationType::Idle, "Idle"},
        {EnemyAnimationType::Walk, "Walk"},
        {EnemyAnimationType::Run, "Run"},
        {EnemyAnimationType::AlertSeesBody, "AlertSeesBody"},
        {EnemyAnimationType::AlertSeesEnemy, "AlertSeesEnemy"},
        {EnemyAnimationType::Turn, "Turn"},
        {EnemyAnimationType::PushingButton, "PushingButton"},
        {EnemyAnimationType::PressBelly, "PressBelly"},
        {EnemyAnimationType::Cupid, "Cupid"},
        {EnemyAnimationType::SittingIdle, "SittingIdle"},
        {EnemyAnimationType::SittingIdleRight, "SittingIdleRight"},
        {EnemyAnimationType::SittingIdleLeft, "SittingIdleLeft"},
    }};
};

template <>
struct EnumNames<KillEffect> {
    static constexpr std::string_view TypeName = "KillEffect";
    static constexpr std::array<EnumEntry<KillEffect>, 6> Values{{
        {KillEffect::Default, "Default"},
        {KillEffect::Freese, "Freese"},
        {KillEffect::Electro, "Electro"},
        {KillEffect::Cupid, "Cupid"},
        {KillEffect::Poison, "Poison"},
        {KillEffect::NANO, "NANO"},
    }};
};

template <>
struct EnumNames<ModifierLoopType> {
    static constexpr std::string_view TypeName = "ModifierLoopType";
    static constexpr std::array<EnumEntry<ModifierLoopType>, 2> Values{{
        {ModifierLoopType::Incremental, "Incremental"},
        {ModifierLoopType::Yoyo, "Yoyo"},
    }};
};

}  // namespace fletch
