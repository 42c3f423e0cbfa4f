/*
 * Shows an enemy's state on its model: the visible variant, the face and the look of a kill. The
 * colour effects share one list of visible materials: SetColoress and SetEmission refresh it,
 * change their own fields of each entry, and Apply mixes them with the authored colour, so the two
 * can run together. Timed effects are tweens and sequences, which ResetKillEffects stops and
 * undoes for the next life. Small components link ragdoll parts and animation events back to the
 * enemy, and free functions supply face textures and rank icon colours.
 */
#include "game/enemies/enemy_base.h"

#include "core/animation/ragdoll_controller.h"
#include "game/enemies/field_of_view.h"
#include "game/flow/level_base.h"
#include "game/flow/level_types.h"

#include "engine/animation/animator.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "engine/rig/rig_parts.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/scene/particle_system.h"
#include "engine/world/rigidbody.h"

#include <glm/common.hpp>

#include <map>
#include <string>

namespace fletch {

namespace {

// Luminance weights of linear colour.
glm::vec3 Grey(const glm::vec3& c) {
    // The weights add up to 1, so white stays white; pure red (1, 0, 0) becomes 0.2126 in all
    // three channels.
    return glm::vec3(glm::dot(c, glm::vec3(0.2126f, 0.7152f, 0.0722f)));
}

bool InCarLevel(const engine::Component& c) {
    // A body with no level among its ancestors counts as being on foot.
    const LevelBase* level = c.GetComponentInParent<LevelBase>();
    return level && IsCarLevelType(level->GetLevelType());
}

}  // namespace

// EnemyVisualData --------------------------------------------------------------------------

void EnemyVisualData::Select() const {
    // The first object that still exists leads to the body, which then switches the whole variant;
    // the rest of the list need not be asked.
    for (engine::SceneObject* o : VisualObjects) {
        if (!o) continue;
        if (EnemyBase* body = o->GetComponentInParent<EnemyBase>()) body->SelectVisual(Type);
        return;
    }
}

// EnemyBase --------------------------------------------------------------------------------

void EnemyBase::SetParts(const Parts& parts) {
    _parts = parts;
    _animator = parts.animator;
    _fieldOfView = parts.fieldOfView;
    // The authored scale is noted here because the poison effect shrinks the puddle to zero and
    // needs a size to grow back to.
    if (_parts.poisonPuddle) _poisonPuddleScale = _parts.poisonPuddle->GetTransform().LocalScale();
}

FieldOfView* EnemyBase::GetFieldOfView() const {
    return _fieldOfView.Get();
}
engine::Animator* EnemyBase::GetAnimator() const {
    return _animator.Get();
}
RagdollController* EnemyBase::GetRagdollController() const {
    return _parts.ragdollController;
}
engine::ParticleSystem* EnemyBase::AlertParticle() const {
    return _parts.alertParticle;
}
engine::ParticleSystem* EnemyBase::HitParticle() const {
    return _parts.hitParticle;
}

Enemy* EnemyBase::GetEnemy() const {
    // Looked up on first use and kept; while the reference is empty, each call searches the
    // ancestors again.
    if (!_enemy) _enemy = GetComponentInParent<Enemy>();
    return _enemy.Get();
}

void EnemyBase::OnEnable() {
    // The setup runs on the first enabling only. Repeating it later could read the puddle's scale
    // halfway through its growth and keep that as the full size.
    if (_isFirstEnabled) return;
    _isFirstEnabled = true;
    ReserveSkinned();
    GetEnemy();
    if (RagdollController* ragdoll = _parts.ragdollController) ragdoll->Init(GetAnimator());
    if (_parts.poisonPuddle) _poisonPuddleScale = _parts.poisonPuddle->GetTransform().LocalScale();
}

void EnemyBase::OnDestroy() {
    // The callbacks of these tweens hold a bare `this`, so they must not outlive the component.
    _electroBodySequence.Kill();
    _coloressTween.Kill();
    _emissionTween.Kill();
    _poisonDelay.Kill();
}

void EnemyBase::SetEmotion(EnemyEmotion emotion) {
    _emotion.SetEmotion(emotion);
    _currentEmotion = emotion;
    // Comes last: the face is drawn from the texture name that the slot holds by then.
    ApplyFace();
}

void EnemyBase::ApplyFace() {
    engine::MeshRenderer* face = _parts.face;
    if (!face) return;
    const FaceTextureSlot* slot = face->GetComponent<FaceTextureSlot>();
    if (!slot) return;
    // The slot holds only a name; a name without a face yields a null texture here.
    face->EditMaterial(0).texture = EnemyFaceTexture(slot->MainTexture());
}

// Hides first and shows last, so an object listed in several variants ends up visible if the
// chosen one has it. With the list Simple A, Armored, Simple B and a call for Simple, the first
// pass hides Armored and leaves B chosen, the second hides A, and then B is shown.
void EnemyBase::SelectVisual(EnemyType enemyType) {
    const EnemyVisualData* chosen = nullptr;
    for (const EnemyVisualData& data : _enemyVisualDatas) {
        if (data.Type == enemyType) {
            chosen = &data;
            continue;
        }
        for (engine::SceneObject* o : data.VisualObjects)
            if (o) o->SetActive(false);
    }
    // Earlier variants of the same type are hidden too: the last one wins.
    for (const EnemyVisualData& data : _enemyVisualDatas) {
        // Compares addresses, since entries of the same type can only be told apart by their place
        // in the list.
        if (data.Type != enemyType || &data == chosen) continue;
        for (engine::SceneObject* o : data.VisualObjects)
            if (o) o->SetActive(false);
    }
    // With no variant of this type, the objects of all the listed variants are left hidden.
    if (!chosen) return;
    for (engine::SceneObject* o : chosen->VisualObjects)
        if (o) o->SetActive(true);
    for (const EnemyVisualMaterialChanger& changer : chosen->MaterialChangers)
        for (engine::MeshRenderer* r : changer.Renderers)
            if (r && changer.material) r->SetMaterial(changer.material);
}

void EnemyBase::Play(engine::ParticleSystem* p) {
    if (p) p->Play();
}

void EnemyBase::PlayAt(engine::ParticleSystem* p, const glm::vec3& position) {
    if (!p) return;
    // The effect is moved before it starts, so that its first particles appear at the hit.
    p->GetTransform().SetPosition(position);
    p->Play();
}

void EnemyBase::ActivateIce(bool isNeedIceRock) {
    if (isNeedIceRock) {
        // Speed 0 holds the body in its current pose; ResetKillEffects sets it back to 1. Without
        // the ice rock the animator is left running and only the particle and the tint are
        // applied.
        if (engine::Animator* animator = GetAnimator()) animator->SetSpeed(0.0f);
        if (_parts.ice) _parts.ice->SetActive(true);
    }
    Play(_parts.freeseParticle);
    SetEmission(_freeseEnemyColor, 1.0f);
}

void EnemyBase::ActivateElectroBody() {
    Play(_parts.electroBodyParticle);
    // Stopped before the ragdoll check, so shocks from an earlier call end even when new ones
    // cannot start.
    _electroBodySequence.Kill();
    RagdollController* ragdoll = _parts.ragdollController;
    if (!ragdoll) return;
    _electroBodySequence = engine::Tweens::Sequence();
    _electroBodySequence.SetLink(&GetSceneObject());
    // The shock comes first in the sequence and the pause after it, so the first one does not wait
    // for the interval. The loop count of -1 repeats the pair until something kills the sequence.
    _electroBodySequence.AppendCallback([this, ragdoll] {
        const auto& bodies = ragdoll->Rigidbodies();
        if (bodies.empty()) return;
        engine::RandomGenerator& random = GetEngine().GetRandom();
        // The limit is drawn again before each pass. The upper end is exclusive, as the body index
        // below relies on, so the first pass always runs and there are at most four; the same body
        // may be picked twice.
        for (int i = 0; i < random.Range(1, 5); ++i) {
            engine::Rigidbody* rb =
                bodies[static_cast<size_t>(random.Range(0, static_cast<int>(bodies.size())))].Get();
            // The enemy was switched off or destroyed: the shocks end by themselves.
            if (!rb || !rb->GetSceneObject().ActiveInHierarchy()) {
                _electroBodySequence.Kill();
                return;
            }
            // VelocityChange ignores mass, so light and heavy parts jump alike, by 3 or 4 units of
            // upward speed.
            rb->AddForce(glm::vec3(0.0f, float(random.Range(3, 5)), 0.0f),
                         engine::ForceMode::VelocityChange);
            const float spin = float(random.Range(180, 360));
            // The same amount goes on all three axes and on top of the present spin, so repeated
            // shocks add up.
            rb->SetAngularVelocity(rb->AngularVelocity() + glm::vec3(spin));
        }
    });
    _electroBodySequence.AppendInterval(kElectroInterval);
    _electroBodySequence.SetLoops(-1);
}

void EnemyBase::ActivateLove(const glm::vec3& hitPosition) {
    Play(_parts.loveParticle);
    PlayAt(_parts.hitLoveParticle, hitPosition);
    // On foot the love look is particles alone; the tint is added on car levels.
    if (InCarLevel(*this)) SetEmission(_cupidEnemyColor, 1.0f);
}

void EnemyBase::StartPoisonEffect(const glm::vec3& hitPosition, bool isNeedPuddle) {
    PlayAt(_parts.hitPoisonParticle, hitPosition);
    SetEmission(_poisonedEnemyColor, 1.0f);
    // Without a puddle the body does not sink either: everything below belongs to the delayed
    // second half.
    if (!isNeedPuddle) return;
    // A second call restarts the wait, so two sinks never stay pending together.
    _poisonDelay.Kill();
    _poisonDelay = engine::Tweens::DelayedCall(kPoisonSinkDelay, [this] {
                       if (RagdollController* ragdoll = _parts.ragdollController)
                           ragdoll->SetKinematic(true);
                       if (engine::Transform* root = _parts.ragdollRoot) {
                           // The target is worked out when the delay ends, so the body sinks from
                           // where it has come to rest and not from where it was hit.
                           engine::Tweens::Move(
                               *root, root->Position() - glm::vec3(0.0f, kPoisonSinkDepth, 0.0f),
                               kPoisonSinkTime)
                               .SetEase(engine::Ease::InSine);
                       }
                       if (engine::SceneObject* puddle = _parts.poisonPuddle) {
                           engine::Transform& t = puddle->GetTransform();
                           if (_parts.hips) {
                               const glm::vec3 hips = _parts.hips->Position();
                               // Only x and z follow the hips, so the puddle keeps its own height:
                               // hips at (2, 0.9, 5) and a puddle at height 0.02 give (2, 0.02,
                               // 5).
                               t.SetPosition({hips.x, t.Position().y, hips.z});
                           }
                           // Set to zero before the puddle is switched on, otherwise it could show
                           // at full size before the growth begins.
                           t.SetLocalScale(glm::vec3(0.0f));
                           puddle->SetActive(true);
                           engine::Tweens::Scale(t, _poisonPuddleScale, kPuddleGrowTime);
                       }
                   }).SetLink(&GetSceneObject());
}

void EnemyBase::StartNanoEffect(const glm::vec3& hitPosition) {
    PlayAt(_parts.hitNanoParticle, hitPosition);
    Play(_parts.nanoEffectParticle);
    // The glow and the grey-out run as separate tweens over the same entries. The glow keeps its
    // colour, because Apply greys only the surface colour.
    SetEmission(_nanoEnemyColor, kNanoEmission);
    SetColoress(1.0f);
}

void EnemyBase::ReserveSkinned() {
    // Room for every material of every variant, shown or not, so that the first kill look
    // (which lists them) does not grow the lists in the frame the enemy dies.
    size_t count = 0;
    // Counts hidden variants too, since SelectVisual may show any of them later.
    for (const EnemyVisualData& data : _enemyVisualDatas)
        for (const engine::SceneObject* o : data.VisualObjects)
            if (o)
                if (const auto* r = o->GetComponent<engine::MeshRenderer>())
                    count += r->materials.size();
    // The two lists trade places at every refresh, so each needs the full room.
    _skinned.reserve(count);
    _skinnedScratch.reserve(count);
}

void EnemyBase::RefreshSkinned() {
    // Built in a kept list and swapped in: it runs every frame of a colour tween.
    std::vector<SkinnedMaterial>& fresh = _skinnedScratch;
    fresh.clear();
    for (const EnemyVisualData& data : _enemyVisualDatas) {
        for (engine::SceneObject* o : data.VisualObjects) {
            // Hidden objects are left out, and their entries with them: a part that is shown again
            // later starts as a new entry.
            if (!o || !o->ActiveInHierarchy()) continue;
            engine::MeshRenderer* r = o->GetComponent<engine::MeshRenderer>();
            if (!r) continue;
            for (size_t i = 0; i < r->materials.size(); ++i) {
                SkinnedMaterial entry{r, i, glm::vec4(1.0f)};
                bool known = false;
                // An entry is recognised by its renderer and material index, and carries its
                // authored colour and effect values over to the new list.
                for (const SkinnedMaterial& old : _skinned) {
                    if (old.renderer == r && old.index == i) {
                        entry = old;
                        known = true;
                        break;
                    }
                }
                // First seen (or the material was swapped since): its colour is the authored one.
                if (!known || !r->materials[i].HasInstance()) {
                    const engine::Material* m = r->materials[i].Get();
                    // This has to be read before Apply writes the mixed colour into the material.
                    // Reading it back afterwards would apply the tint twice: 0.5 would turn into
                    // 0.25.
                    entry.colour = m ? m->colour : glm::vec4(1.0f);
                    entry.coloress = 0;
                    entry.tint = glm::vec4(1.0f);
                    entry.emission = 0;
                }
                fresh.push_back(entry);
            }
        }
    }
    // The old list becomes the scratch list for the next refresh, so pointers to single entries do
    // not survive this call.
    _skinned.swap(fresh);
}

void EnemyBase::Apply(SkinnedMaterial& s) {
    engine::Material& m = s.renderer->EditMaterial(s.index);
    // Starts from the stored authored colour, not from the material's present one, so calling this
    // every frame does not pile up. Colour (1, 0.5, 0) with tint (0.5, 1, 1) gives (0.5, 0.5, 0),
    // whose grey is about 0.46; a grey-out of 0.5 then lands halfway, at about (0.48, 0.48, 0.23).
    const glm::vec3 tinted = glm::vec3(s.colour) * glm::vec3(s.tint);
    const float grey = glm::clamp(s.coloress, 0.0f, 1.0f);
    m.colour = glm::vec4(glm::mix(tinted, Grey(tinted), grey), s.colour.a * s.tint.a);
    // The glow takes the tint's colour, and a negative strength counts as none.
    m.emission = glm::vec3(s.tint) * std::max(0.0f, s.emission) * kEmissionPerStrength;
}

std::vector<engine::Material*> EnemyBase::GetSkinnedMaterials() {
    RefreshSkinned();
    std::vector<engine::Material*> out;
    out.reserve(_skinned.size());
    for (SkinnedMaterial& s : _skinned) out.push_back(&s.renderer->EditMaterial(s.index));
    return out;
}

const std::vector<EnemyBase::SkinnedMaterial>& EnemyBase::SkinnedMaterialStates() {
    // The caller gets the live list, which changes with the next refresh, so it should be read at
    // once and not kept.
    RefreshSkinned();
    return _skinned;
}

void EnemyBase::SetColoress(float value, bool isInst) {
    // The earlier grey-out must stop even for an instant change, or its next step would overwrite
    // the new value.
    _coloressTween.Kill();
    RefreshSkinned();
    if (isInst) {
        for (SkinnedMaterial& s : _skinned) {
            s.coloress = value;
            Apply(s);
        }
        return;
    }
    if (_skinned.empty()) return;
    // The first material's value stands for all of them, so materials with differing values join
    // one common ramp.
    const float start = _skinned.front().coloress;
    // The tween's progress lives here: handlers that hold no more than `this` and two numbers
    // fit inside the tween, and a kill look allocates nothing.
    _coloressProgress = 0.0f;
    _coloressTween = engine::Tweens::Float([this] { return _coloressProgress; },
                                           [this, start, value](float p) {
                                               _coloressProgress = p;
                                               const float k = glm::clamp(p, 0.0f, 1.0f);
                                               // Refreshed at every step, so a part shown while the
                                               // tween runs joins in and a hidden one drops out.
                                               RefreshSkinned();
                                               for (SkinnedMaterial& s : _skinned) {
                                                   // From a start of 0.25 towards 1, half the time
                                                   // gives 0.25 + 0.75 * 0.5 = 0.625.
                                                   s.coloress = start + (value - start) * k;
                                                   Apply(s);
                                               }
                                           },
                                           1.0f, kColoressTime)
                         .SetEase(engine::Ease::Linear)
                         .SetLink(&GetSceneObject());
}

void EnemyBase::SetEmission(const glm::vec4& color, float emissionValue, bool isInst) {
    _emissionTween.Kill();
    RefreshSkinned();
    if (isInst) {
        for (SkinnedMaterial& s : _skinned) {
            s.tint = color;
            s.emission = emissionValue;
            Apply(s);
        }
        return;
    }
    if (_skinned.empty()) return;
    // Progress and target live here, as for the grey-out.
    _emissionProgress = 0.0f;
    _emissionColor = color;
    _emissionValue = emissionValue;
    _emissionTween = engine::Tweens::Float([this] { return _emissionProgress; },
                                           [this](float p) {
                                               _emissionProgress = p;
                                               const float k = glm::clamp(p, 0.0f, 1.0f);
                                               RefreshSkinned();
                                               // From where each material is now: quick at first,
                                               // exact at the end.
                                               for (SkinnedMaterial& s : _skinned) {
                                                   // Each step covers the share k of what is left, not
                                                   // of the whole way. For a glow from 0 to 1 with
                                                   // steps at k = 0.25, 0.5 and 1 the values are 0.25,
                                                   // 0.625 and 1, so the curve depends on the number of
                                                   // frames but the last step lands on the target.
                                                   s.tint += (_emissionColor - s.tint) * k;
                                                   s.emission += (_emissionValue - s.emission) * k;
                                                   Apply(s);
                                               }
                                           },
                                           1.0f, kColoressTime)
                         .SetEase(engine::Ease::Linear)
                         .SetLink(&GetSceneObject());
}

void EnemyBase::ResetKillEffects() {
    // The instant forms also kill any colour tween still running, which would otherwise tint the
    // revived enemy again.
    SetColoress(0.0f, true);
    SetEmission(glm::vec4(1.0f), 0.0f, true);
    if (engine::Animator* animator = GetAnimator()) animator->SetSpeed(1.0f);
    if (_parts.ice) _parts.ice->SetActive(false);
    _electroBodySequence.Kill();
    // A wait still pending would start sinking the enemy in its next life.
    _poisonDelay.Kill();
    if (engine::Transform* root = _parts.ragdollRoot) {
        // The sinking tween is not kept in a member, so it is stopped through its target, and
        // before the position is restored, or it would pull the root down again.
        engine::Tweens::Kill(root);
        // The root is expected to rest at local zero; a rig that places it elsewhere would shift
        // here.
        root->SetLocalPosition(glm::vec3(0.0f));
    }
    if (engine::SceneObject* puddle = _parts.poisonPuddle) {
        engine::Tweens::Kill(&puddle->GetTransform());
        // The scale can stay as it is, since the next poison effect starts from zero and grows to
        // the stored size.
        puddle->SetActive(false);
    }
}

// EnemyRagdollComponent --------------------------------------------------------------------

EnemyBase* EnemyRagdollComponent::GetEnemyBase() const {
    if (!_enemyBase) _enemyBase = GetComponentInParent<EnemyBase>();
    return _enemyBase.Get();
}

Enemy* EnemyRagdollComponent::GetEnemy() const {
    // A part outside any body has no enemy and gives nullptr.
    const EnemyBase* body = GetEnemyBase();
    return body ? body->GetEnemy() : nullptr;
}

void EnemyRagdollComponent::FindEnemyBase() {
    // Searches even when a body is already known, unlike GetEnemyBase, so it also serves a part
    // that has moved to another parent.
    _enemyBase = GetComponentInParent<EnemyBase>();
}

// EnemyAnimationEvents ---------------------------------------------------------------------

void EnemyAnimationEvents::OnEnable() {
    if (!_enemy) _enemy = GetComponentInParent<Enemy>();
    Listen();
}

void EnemyAnimationEvents::Listen() {
    // A listener of 0 means not added yet. When there is no animator it stays 0, and the next
    // enabling tries again.
    if (_listener) return;
    engine::Animator* animator = GetComponent<engine::Animator>();
    if (!animator) return;
    _animator = animator;
    // Added once and kept while switched off (it only listens while on): a rider switched
    // on with its car adds nothing to the animator's list.
    _listener = animator->OnAnimationEvent.Add([this](const engine::AnimationEvent& e) {
        if (e.name != "FailLevel" || !IsActiveAndEnabled()) return;
        if (Enemy* enemy = _enemy.Get()) enemy->FailLevel();
    });
}

void EnemyAnimationEvents::OnDestroy() {
    // The listener holds a bare `this`, so it has to leave the animator's list before the
    // component goes. The animator may be gone already, hence the check.
    if (engine::Animator* animator = _animator.Get(); animator && _listener)
        animator->OnAnimationEvent.Remove(_listener);
    _listener = 0;
}

// Faces ------------------------------------------------------------------------------------

namespace {

// The faces in the rig's pixel letters (engine/rig/rig_parts.h).
using engine::rig::FaceRows;

// Each face is 16 rows of 16 letters; keep that size when changing one.
constexpr FaceRows kDefaultFace{
    "................", "................", "..bbb......bbb..", "................",
    "..wwe......eww..", "..wee......eew..", "................", "................",
    "................", "................", ".....mmmmmm.....", "................",
    "................", "................", "................", "................"};
constexpr FaceRows kSeeBodyFace{
    "................", "..bbb......bbb..", "................", "..www......www..",
    "..wew......wew..", "..www......www..", "................", "................",
    "................", "......mmmm......", ".....m....m.....", "......mmmm......",
    "................", "................", "................", "................"};
constexpr FaceRows kAlertFace{
    "................", "..b..........b..", "...bb......bb...", ".....b....b.....",
    "..wwe......eww..", "..wee......eew..", "................", "................",
    "....mmmmmmmm....", "....m......m....", "....m......m....", "....mmmmmmmm....",
    "................", "................", "................", "................"};
constexpr FaceRows kDeadFace{
    "................", "................", "................", "..x.x......x.x..",
    "...x........x...", "..x.x......x.x..", "................", "................",
    "................", "................", ".....mmmmmm.....", "................",
    "................", "................", "................", "................"};

std::shared_ptr<engine::Texture> MakeFace(const FaceRows& rows) {
    return engine::rig::FaceTextureFromRows(rows);
}

}  // namespace

std::shared_ptr<engine::Texture> EnemyFaceTexture(std::string_view name) {
    // Built on the first call and then shared: enemies with the same face use the same texture, so
    // changing one would change it for all. The std::less<> comparison lets a string_view be
    // looked up without making a string.
    static const std::map<std::string, std::shared_ptr<engine::Texture>, std::less<>> faces{
        {"EnemyFace_Default", MakeFace(kDefaultFace)},
        {"EnemyFace_SeeBody", MakeFace(kSeeBodyFace)},
        {"EnemyFace_Alert", MakeFace(kAlertFace)},
        {"EnemyFace_Dead", MakeFace(kDeadFace)},
    };
    const auto it = faces.find(name);
    return it == faces.end() ? nullptr : it->second;
}

Emotion<EnemyEmotion> MakeEnemyEmotion(FaceTextureSlot* slot) {
    std::vector<EmotionData<EnemyEmotion>> datas;
    // The names made here are the keys of EnemyFaceTexture, so a value named Dead gives
    // EnemyFace_Dead. A new emotion needs a face under its name there, otherwise the lookup
    // returns null.
    for (EnemyEmotion e : EnumExtensions::Values<EnemyEmotion>())
        datas.push_back({"EnemyFace_" + std::string(EnumExtensions::Name(e)), e});
    return Emotion<EnemyEmotion>(slot, std::move(datas));
}

void SetRankIconLook(engine::SceneObject& icon, std::string_view rankIcon) {
    engine::MeshRenderer* r = icon.GetComponent<engine::MeshRenderer>();
    // An icon without a renderer, or a rank without an icon name, keeps the look it had.
    if (!r || rankIcon.empty()) return;
    // A colour per icon name, so ranks read apart.
    static constexpr std::array<glm::vec3, 6> kColours{
        glm::vec3(0.95f, 0.8f, 0.2f), glm::vec3(0.75f, 0.78f, 0.82f), glm::vec3(0.8f, 0.5f, 0.25f),
        glm::vec3(0.3f, 0.8f, 0.9f),  glm::vec3(0.85f, 0.3f, 0.85f),  glm::vec3(0.9f, 0.25f, 0.2f)};
    // The remainder keeps the index inside the table: a hash of 20 gives 20 % 6 = 2, the third
    // colour. The same name gets the same colour throughout a run, but std::hash may differ
    // between standard libraries.
    const size_t index = std::hash<std::string_view>{}(rankIcon) % kColours.size();
    engine::Material& m = r->EditMaterial(0);
    m.colour = glm::vec4(kColours[index], 1.0f);
    // Unlit, so the colour looks the same in shade and in light.
    m.unlit = true;
}

}  // namespace fletch
