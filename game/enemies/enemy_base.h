#pragma once
// The body of an enemy: what the behaviour (Enemy) moves and shows. It holds the animator,
// the ragdoll, the cone of view, the particles, the rank icon, the face, the visual variants
// of the model and the looks of the six kill effects (freeze, electric shock, love, poison,
// nano and the plain grey-out).
//
// Kill looks act on the materials of the active visual objects. Our materials have no
// greyness or emission strength of their own, so the body keeps both per material and
// writes them into the material's colour and emission:
//   colour   = mix(tinted, grey(tinted), greyness)      tinted = authored colour * tint
//   emission = tint.rgb * strength * kEmissionPerStrength
// Grey-out and emission tweens run 0.5 s on game time; a new one of a kind replaces the
// running one, so the last one started wins.

#include "core/animation/emotion.h"
#include "core/helpers/enum_extensions.h"
#include "game/enemies/enemy.h"

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <array>
#include <memory>
#include <string_view>
#include <vector>

namespace engine {
class Animator;
class MeshRenderer;
class ParticleSystem;
class Texture;
struct Material;
}  // namespace engine

namespace fletch {

class FieldOfView;
class RagdollController;
class TestEnemyChanger;

// Face textures of an enemy.
enum class EnemyEmotion { Default = 0, SeeBody = 1, Alert = 2, Dead = 3 };

// Animator int parameters of the enemy controller.
enum class EnemyIntAnimation { IndexLoveDance = 0 };

template <>
struct EnumNames<EnemyEmotion> {
    static constexpr std::string_view TypeName = "EnemyEmotion";
    static constexpr std::array<EnumEntry<EnemyEmotion>, 4> Values{{
        {EnemyEmotion::Default, "Default"},
        {EnemyEmotion::SeeBody, "SeeBody"},
        {EnemyEmotion::Alert, "Alert"},
        {EnemyEmotion::Dead, "Dead"},
    }};
};

template <>
struct EnumNames<EnemyIntAnimation> {
    static constexpr std::string_view TypeName = "EnemyIntAnimation";
    static constexpr std::array<EnumEntry<EnemyIntAnimation>, 1> Values{{
        {EnemyIntAnimation::IndexLoveDance, "IndexLoveDance"},
    }};
};

// One renderer list and the material they all get when a variant is selected.
struct EnemyVisualMaterialChanger {
    std::vector<engine::MeshRenderer*> Renderers;
    std::shared_ptr<engine::Material> material;
};

// A visual variant of the model: the objects shown for one enemy type.
struct EnemyVisualData {
    EnemyType Type = EnemyType::Simple;
    std::vector<engine::SceneObject*> VisualObjects;  // null slots allowed
    std::vector<EnemyVisualMaterialChanger> MaterialChangers;
    // Selects this variant on the body above its first visual object.
    void Select() const;
};

class EnemyBase : public engine::Behaviour {
public:
    // Tuning of the kill looks.
    static constexpr float kColoressTime = 0.5f;          // s, grey-out and emission tweens
    static constexpr float kEmissionPerStrength = 0.35f;  // emission per unit of strength, 0..1
    static constexpr float kElectroInterval = 0.2f;       // s between electric jolts
    static constexpr float kPoisonSinkDelay = 1.0f;       // s before a poisoned body sinks
    static constexpr float kPoisonSinkDepth = 5.0f;       // m the body sinks
    static constexpr float kPoisonSinkTime = 3.0f;        // s
    static constexpr float kPuddleGrowTime = 1.5f;        // s
    static constexpr float kNanoEmission = 3.5f;          // emission strength of the nano look

    // Authored parts; any may be absent.
    struct Parts {
        FieldOfView* fieldOfView = nullptr;
        engine::Animator* animator = nullptr;
        RagdollController* ragdollController = nullptr;
        engine::ParticleSystem* alertParticle = nullptr;
        engine::ParticleSystem* hitParticle = nullptr;
        engine::ParticleSystem* freeseParticle = nullptr;
        engine::ParticleSystem* electroBodyParticle = nullptr;
        engine::ParticleSystem* hitLoveParticle = nullptr;
        engine::ParticleSystem* loveParticle = nullptr;
        engine::ParticleSystem* hitPoisonParticle = nullptr;
        engine::ParticleSystem* hitNanoParticle = nullptr;
        engine::ParticleSystem* nanoEffectParticle = nullptr;
        TestEnemyChanger* testEnemyChanger = nullptr;
        engine::Transform* hips = nullptr;         // where the poison puddle goes
        engine::Transform* headPoint = nullptr;    // rank icon, remote kills
        engine::Transform* ragdollRoot = nullptr;  // what a poisoned body sinks by
        engine::SceneObject* rank = nullptr;       // the rank icon
        engine::MeshRenderer* face = nullptr;      // the face quad; gets the emotion's texture
        engine::SceneObject* ice = nullptr;
        engine::SceneObject* poisonPuddle = nullptr;
    };
    void SetParts(const Parts& parts);
    void SetVisualDatas(std::vector<EnemyVisualData> datas) {
        _enemyVisualDatas = std::move(datas);
    }
    const std::vector<EnemyVisualData>& VisualDatas() const { return _enemyVisualDatas; }

    glm::vec4 _freeseEnemyColor{0, 0, 1, 1};
    glm::vec4 _cupidEnemyColor{1, 0, 0, 1};
    glm::vec4 _poisonedEnemyColor{0, 1, 0, 1};
    glm::vec4 _nanoEnemyColor{1, 0, 0, 1};

    FieldOfView* GetFieldOfView() const;
    engine::Animator* GetAnimator() const;
    RagdollController* GetRagdollController() const;
    engine::ParticleSystem* AlertParticle() const;
    engine::ParticleSystem* HitParticle() const;
    TestEnemyChanger* GetTestEnemyChanger() const { return _parts.testEnemyChanger; }
    engine::Transform* HeadPoint() const { return _parts.headPoint; }
    engine::SceneObject* Rank() const { return _parts.rank; }
    engine::SceneObject* Ice() const { return _parts.ice; }
    engine::SceneObject* PoisonPuddle() const { return _parts.poisonPuddle; }
    // The Enemy among the ancestors, found when first enabled (or on first ask).
    Enemy* GetEnemy() const;

    // Faces ----------------------------------------------------------------------------
    void SetEmotion(EnemyEmotion emotion);
    EnemyEmotion CurrentEmotion() const { return _currentEmotion; }
    // Replaces the face switcher (skins bring faces that fit them).
    void SetEmotionData(Emotion<EnemyEmotion> emotion) { _emotion = std::move(emotion); }

    // Variants -------------------------------------------------------------------------
    // Every variant of another type is hidden; the (last) variant of the type is shown and
    // its material changers applied. Without a match every variant stays hidden.
    void SelectVisual(EnemyType enemyType);

    // Kill looks -----------------------------------------------------------------------
    // With the rock the pose freezes (animator speed 0) inside the ice block.
    void ActivateIce(bool isNeedIceRock);
    // Jolts random ragdoll bodies every 0.2 s until a drawn body's object is inactive.
    void ActivateElectroBody();
    void ActivateLove(const glm::vec3& hitPosition);
    void StartPoisonEffect(const glm::vec3& hitPosition, bool isNeedPuddle);
    void StartNanoEffect(const glm::vec3& hitPosition);
    // Emission toward `color` at `emissionValue` (>= 0), over 0.5 s unless isInst.
    void SetEmission(const glm::vec4& color, float emissionValue = 1.0f, bool isInst = false);
    // Greyness toward `value` (0 = own colours, 1 = grey), over 0.5 s unless isInst.
    void SetColoress(float value = 1.0f, bool isInst = false);
    // Back to the living look: grey 0, white at emission 0, animator speed 1, no ice, no
    // jolts, the body's root back in place, no puddle.
    void ResetKillEffects();
    bool IsElectroRunning() const { return _electroBodySequence.IsActive(); }

    // What the kill looks act on: one entry per material of every active visual object.
    struct SkinnedMaterial {
        engine::MeshRenderer* renderer;
        size_t index;
        glm::vec4 colour;  // authored main colour
        float coloress = 0;
        glm::vec4 tint{1.0f};
        float emission = 0;
    };
    // The materials of the active visual objects, in variant and object order; each is the
    // renderer's own copy.
    std::vector<engine::Material*> GetSkinnedMaterials();
    // The grey and emission state of the materials GetSkinnedMaterials gives, same order.
    const std::vector<SkinnedMaterial>& SkinnedMaterialStates();

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    void RefreshSkinned();
    void ReserveSkinned();
    static void Apply(SkinnedMaterial& m);
    static void PlayAt(engine::ParticleSystem* p, const glm::vec3& position);
    static void Play(engine::ParticleSystem* p);
    void ApplyFace();

    Parts _parts;
    engine::Ref<engine::Animator> _animator;
    engine::Ref<FieldOfView> _fieldOfView;
    std::vector<EnemyVisualData> _enemyVisualDatas;
    Emotion<EnemyEmotion> _emotion;
    EnemyEmotion _currentEmotion = EnemyEmotion::Default;
    mutable engine::Ref<Enemy> _enemy;
    std::vector<SkinnedMaterial> _skinned;
    std::vector<SkinnedMaterial> _skinnedScratch;  // RefreshSkinned's next list
    engine::Sequence _electroBodySequence;
    engine::Tween _coloressTween;
    engine::Tween _emissionTween;
    float _coloressProgress = 0.0f;  // 0..1 of the running grey-out tween
    float _emissionProgress = 0.0f;  // 0..1 of the running emission tween
    glm::vec4 _emissionColor{1.0f};  // its target tint
    float _emissionValue = 0.0f;     // its target strength, >= 0
    engine::Tween _poisonDelay;
    glm::vec3 _poisonPuddleScale{1.0f};
    bool _isFirstEnabled = false;
};

// On every ragdoll body: the way from a hit collider to its enemy.
class EnemyRagdollComponent : public engine::Component {
public:
    EnemyBase* GetEnemyBase() const;
    Enemy* GetEnemy() const;
    // Authoring: takes the nearest EnemyBase above.
    void FindEnemyBase();

private:
    mutable engine::Ref<EnemyBase> _enemyBase;
};

// On the model beside its animator: animation events of the enemy's clips.
// "FailLevel" (the push on the alarm button) ends the level through the enemy.
class EnemyAnimationEvents : public engine::Behaviour {
public:
    Enemy* GetEnemy() const { return _enemy.Get(); }

protected:
    void OnEnable() override;
    void OnDestroy() override;

private:
    void Listen();
    engine::Ref<Enemy> _enemy;
    engine::Ref<engine::Animator> _animator;
    uint32_t _listener = 0;
};

// The texture a face name stands for: the four enemy faces are drawn here (16 x 16,
// nearest filter) - "EnemyFace_Default", "EnemyFace_SeeBody", "EnemyFace_Alert",
// "EnemyFace_Dead"; nullptr for any other name.
std::shared_ptr<engine::Texture> EnemyFaceTexture(std::string_view name);
// The face switcher for a face slot, one texture per emotion.
Emotion<EnemyEmotion> MakeEnemyEmotion(FaceTextureSlot* slot);
// Colours the rank icon's mesh for its icon name (an empty name leaves it as it is).
void SetRankIconLook(engine::SceneObject& icon, std::string_view rankIcon);

}  // namespace fletch
