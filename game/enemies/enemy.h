#pragma once
// The enemy as levels, projectiles and the super shot see it.
//
// This is the minimal enemy: it stands where the level put it, keeps its authored patrol
// and looks for the behaviour that will use them, and goes through the kill cycle (Hit,
// Kill, OnKilled). With a cone of view it sees (while its AI is on) and becomes alert, but
// it has no patrol AI and no alarm run yet: SetEnableAI only stores the switch, StartAlert,
// StartKillEffect and AddForce only record what they were asked (no run to the button, no
// ragdoll, no kill visuals, no experience drops, no sounds). The full enemy grows
// from this class; the interface below is the one the rest of the game already calls.

#include "core/helpers/action.h"
#include "core/helpers/enum_extensions.h"

#include "engine/core/object.h"

#include <glm/vec3.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fletch {

class FieldOfView;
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

class Enemy : public engine::Behaviour {
public:
    // What a call of StartAlert reported (recorded until the alarm run exists).
    struct AlertCall {
        glm::vec3 alertObjectPosition;
        bool isSeeBody;
        bool isInst;
    };
    // What a call of StartKillEffect asked for (recorded until the kill visuals exist).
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

    // Operations ----------------------------------------------------------------------------
    // The station switches its enemies on when the character arrives and off otherwise.
    virtual void SetEnableAI(bool isEnable) { _isEnabledAi = isEnable; }
    // A projectile hit. On an escape level a hit on an enemy of another station than the
    // current one changes nothing. A live enemy gets the kill effect and dies; a dead body
    // is only pushed again.
    virtual void Hit(KillEffect killEffect, engine::SceneObject* hitRagdoll,
                     const glm::vec3& hitPosition, const glm::vec3& ammoDiraction);
    // Dies (once): IsLive goes false and OnKilled is raised.
    virtual void Kill(bool isKilledByPlayer);
    // A kill that rewards the player; records the position, then Kill(true).
    virtual void Kill(const glm::vec3& hitPosition);
    void StartKillEffect(KillEffect killEffect, const glm::vec3& hitPosition,
                         const glm::vec3& ammoDiraction, bool isPlaySound = true);
    // Launches the body along the direction (normalised; a length of 1e-5 or less gives
    // zero). Recorded only, until the ragdoll exists.
    void AddForce(const glm::vec3& diraction);

    // Sight ---------------------------------------------------------------------------------
    // The cone of view, or nullptr for an enemy that sees nothing. While the AI is on the
    // cone is drawn every frame and searched every physics step; a kill switches it off.
    FieldOfView* GetFieldOfView() const;
    void SetFieldOfView(FieldOfView* fieldOfView);
    // Once per physics step, alive with the AI on and the cone active: in Gameplay, when not
    // alerted, the cone's targets of the previous step go to the detection rules with
    // StartAlert as the reaction; then the cone searches again for the next step.
    void DetectVisibleTargets();
    // The alarm: ignored when dead; the minimal enemy records the call, becomes alert and
    // turns its cone red (the run to the alarm button comes with the full enemy).
    virtual void StartAlert(const glm::vec3& alertObjectPosition, bool isSeeBody,
                            bool isInst = false);

    // (isKilledByPlayer, enemy), raised once when the enemy dies.
    Action<bool, Enemy*> OnKilled;

    // What the minimal enemy was asked to do, in call order.
    const std::vector<KillEffectCall>& KillEffectCalls() const { return _killEffectCalls; }
    const std::vector<glm::vec3>& Forces() const { return _forces; }
    // Where Kill(hitPosition) was called, when it was.
    const std::optional<glm::vec3>& KillPosition() const { return _killPosition; }
    const std::vector<AlertCall>& AlertCalls() const { return _alertCalls; }

protected:
    // Draws the cone while the AI is on.
    void Update() override;
    // DetectVisibleTargets.
    void FixedUpdate() override;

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
