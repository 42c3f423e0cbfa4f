/*
 * Supports the lessons of the first levels: markers over targets, fading hint texts, a looping
 * finger and the record of finished lessons. TutorialController passes enemies and cages on to the
 * TargetsManager found through GameManager, and stores lesson completion in the preferences.
 * TutorialText starts hidden and is then driven by level and station events through SetActive.
 * InfinityFinger works alone, building its path once in Start and repeating it until destroyed.
 */
#include "game/flow/tutorial_controller.h"

#include "core/prefs/prefs_container.h"
#include "engine/prefs/prefs.h"
#include "game/enemies/enemy.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/flow/station_parts.h"
#include "game/flow/targets_manager.h"

#include "engine/core/transform.h"
#include "engine/render/material.h"
#include "engine/scene/mesh_renderer.h"
#include "engine/ui/graphic.h"

namespace fletch {

// With a count of 3 and a super-shoot index of 1, level values 0 and 2 get enemy markers, while 1
// and everything from 3 up do not.
bool TutorialController::IsNeedEnemyTargets() const {
    const int level = PrefsContainer::Level;
    return level < _tutorialsCount && level != _superShootTutorialIndex;
}

// The one callback is shared by the whole list and runs for each enemy killed. Null entries are
// harmless, as EnableEnemyTarget returns early on them.
void TutorialController::EnableEnemiesTargets(const std::vector<Enemy*>& enemies,
                                              const std::function<void(Enemy*)>& onKilledEnemy,
                                              bool isDisableAfterKill) {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->GetTargetsManager()) return;
    for (Enemy* e : enemies)
        gm->GetTargetsManager()->EnableEnemyTarget(e, onKilledEnemy, isDisableAfterKill);
}

void TutorialController::EnableLootKeysTargets(const std::vector<KeyCageBase*>& lootKeys) {
    GameManager* gm = GameManager::Instance();
    TargetsManager* targets = gm ? gm->GetTargetsManager() : nullptr;
    if (!targets) return;
    for (KeyCageBase* cage : lootKeys) {
        // Tested here because the cage is dereferenced for its transform before EnableTarget could
        // reject a null.
        if (cage)
            targets->EnableTarget(&cage->GetTransform(), TargetType::LootKey,
                                  glm::vec3(0.0f, LevelPreset::kLootKeyMarkerHeight, 0.0f));
    }
}

// Running fades are killed first; otherwise an earlier fade-in and a new fade-out would write the
// same alpha in turn. With isInst the alpha is set directly and no tween is made.
void TutorialText::SetActive(bool active, bool isInst) {
    for (engine::Tween& fade : _fades) fade.Kill();
    _fades.clear();
    const float alpha = active ? 1.0f : 0.0f;
    for (engine::Graphic* text : _texts) {
        if (!text) continue;
        if (isInst) {
            text->color.a = alpha;
            continue;
        }
        // A text can be destroyed while its fade runs, so the tween tests a reference instead of
        // keeping the raw pointer.
        engine::Ref<engine::Graphic> ref(text);
        _fades.push_back(engine::Tweens::Float([ref] { return ref ? ref.Get()->color.a : 0.0f; },
                                               [ref](float a) {
                                                   if (ref) ref.Get()->color.a = a;
                                               },
                                               alpha, kFadeTime));
    }
    for (engine::MeshRenderer* sprite : _sprites) {
        if (!sprite) continue;
        engine::Material& m = sprite->EditMaterial();
        // An alpha below 1 shows only on a material drawn as transparent. The flag stays set after
        // the fade, also at full alpha.
        m.transparent = true;
        if (isInst) {
            m.colour.a = alpha;
            continue;
        }
        engine::Ref<engine::MeshRenderer> ref(sprite);
        _fades.push_back(
            engine::Tweens::Float([ref] { return ref ? ref.Get()->EditMaterial().colour.a : 0.0f; },
                                  [ref](float a) {
                                      if (ref) ref.Get()->EditMaterial().colour.a = a;
                                  },
                                  alpha, kFadeTime));
    }
}

// SetActive gives all parts the same goal, so the first one present stands for the rest. Texts are
// asked before sprites, and with neither the result is 1.
float TutorialText::Alpha() const {
    for (const engine::Graphic* text : _texts)
        if (text) return text->color.a;
    for (engine::MeshRenderer* sprite : _sprites)
        if (sprite) return sprite->EditMaterial().colour.a;
    return 1.0f;
}

void TutorialText::Start() {
    // Hidden at once, before any event can arrive, so the hint does not flash up ahead of the
    // level's start.
    SetActive(false, true);
    // The level it was placed in; else the one being played.
    LevelBase* level = GetComponentInParent<LevelBase>();
    if (!level) {
        GameManager* gm = GameManager::Instance();
        LevelManager* levels = gm ? gm->GetLevelManager() : nullptr;
        level = levels ? levels->CurrentLevel().GetLevelBase() : nullptr;
    }
    if (!level) return;
    _onStarted = level->OnLevelStarted.Subscribe([this] { SetActive(true, false); });
    // Only a Level has stations. The text is tied to the station that is current at this moment
    // and fades out when that one completes, whichever station follows.
    if (auto* escape = dynamic_cast<Level*>(level)) {
        if (LevelPreset* station = escape->CurrentPresset())
            _onCompleted =
                station->OnPresetCompleted.Subscribe([this] { SetActive(false, false); });
    }
}

void TutorialText::OnDestroy() {
    for (engine::Tween& fade : _fades) fade.Kill();
}

void InfinityFinger::Start() {
    // Written as a negated comparison so that a NaN duration is refused along with zero and
    // negative ones.
    if (!_path || !(_duration > 0.0f)) return;
    std::vector<glm::vec3> points;
    const engine::Transform* parent = GetTransform().Parent();
    // Walks the tree depth first, each point before its own children: A with child A1, then B,
    // gives A, A1, B. An inactive point is skipped together with everything below it. Points are
    // converted to the space of the finger's parent.
    const std::function<void(engine::Transform&)> collect = [&](engine::Transform& t) {
        for (engine::Transform* child : t.Children()) {
            if (!child->GetSceneObject().ActiveInHierarchy()) continue;
            const glm::vec3 world = child->Position();
            points.push_back(parent ? parent->InverseTransformPoint(world) : world);
            collect(*child);
        }
    };
    collect(*_path);
    if (points.empty()) return;
    engine::PathOptions options;
    options.resolution = 10;
    // Must match the space the points were collected in: the finger then moves along with its
    // parent.
    options.local = true;
    // Linear easing and a restart on each round: at the end the finger jumps back to the beginning
    // and does not run backwards.
    _loop = engine::Tweens::Path(GetTransform(), std::move(points), _duration, options)
                .SetEase(engine::Ease::Linear)
                .SetLoops(-1, engine::LoopType::Restart);
}

void InfinityFinger::OnDestroy() {
    // The loop has no end of its own, so it has to be stopped here before the transform it moves
    // is gone.
    _loop.Kill();
}

namespace {

// The preference key of a lesson, as a view of a literal: enemy cars ask every step, and a
// key built as a string would cost a heap allocation each time.
std::string_view KeyOf(TutorialState state) {
    // Any state other than FirstShoot gets the car lesson's key, so a new state needs its own case
    // or it would share that record.
    return state == TutorialState::FirstShoot ? "TutorialState.FirstShoot"
                                              : "TutorialState.FirstShootOnLevelWithCar";
}

}  // namespace

std::string TutorialController::GetKeyName(TutorialState state) {
    return std::string(KeyOf(state));
}

bool TutorialController::IsComplete(TutorialState state) {
    // A lesson never recorded reads as the default 0 and so counts as not complete; only exactly 1
    // counts as done.
    return engine::Prefs::GetInt(KeyOf(state), 0) == 1;
}

// Uses the same key as IsComplete, so the two agree from this call on. Calling it again changes
// nothing.
void TutorialController::SetComplete(TutorialState state) {
    engine::Prefs::SetInt(KeyOf(state), 1);
}

}  // namespace fletch
