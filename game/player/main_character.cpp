#include "game/player/main_character.h"

#include "core/input/input_controller.h"
#include "engine/core/engine.h"
#include "game/enemies/enemy.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/player/character_weapon.h"
#include "game/player/super_shoot.h"
#include "ui/pages/gameplay_page.h"

#include <glm/geometric.hpp>

namespace fletch {
namespace {

Level* CurrentEscapeLevel() {
    GameManager* gm = GameManager::Instance();
    if (!gm || !gm->GetLevelManager()) return nullptr;
    return gm->GetLevelManager()->CurrentLevel().GetLevel<Level>();
}

}  // namespace

void MainCharacter::Init() {
    if (!_weapon) return;
    _weapon->Init();
    // A touch on the world (not on the interface) is the weapon's pointer-down.
    if (InputController* input = InputController::Instance()) {
        engine::Ref<CharacterWeapon> weapon(_weapon);
        input->OnTouched.Add(this, [weapon](const TouchData&) {
            if (weapon && !engine::Input::PointerOverUi()) weapon.Get()->OnPointerDown();
        });
    }
}

void MainCharacter::ResetAim() {
    if (_weapon) _weapon->ResetRotation();
}

void MainCharacter::OnDestroy() {
    if (InputController* input = InputController::Instance()) input->OnTouched.RemoveAll(this);
}

void MainCharacter::ResetCharacter() {
    StopRoutine(_move);
    if (_weapon) _weapon->ResetWeapon();
    _isMovement = false;
    _killedEnemiesOnLevel = 0;
    _killedEnemiesOnPresset = 0;
    _xpForLevel = 0;
    _isLastKillAnimation = false;
    Level* level = CurrentEscapeLevel();
    LevelBase* base = nullptr;
    if (GameManager* gm = GameManager::Instance(); gm && gm->GetLevelManager())
        base = gm->GetLevelManager()->CurrentLevel().GetLevelBase();
    if (base && base->StartLevelPoint()) {
        GetTransform().SetPositionAndRotation(base->StartLevelPoint()->Position(),
                                              base->StartLevelPoint()->Rotation());
    }
    if (!level) return;
    LookAtStation();
}

void MainCharacter::LookAtStation() {
    Level* level = CurrentEscapeLevel();
    LevelPreset* preset = level ? level->CurrentPresset() : nullptr;
    if (!preset || !preset->LookPressetPoint()) return;
    glm::vec3 d = preset->LookPressetPoint()->Position() - GetTransform().Position();
    d.y = 0;
    if (glm::length(d) > 1e-3f) GetTransform().SetForward(d);
}

void MainCharacter::ZoomOnPosition(const glm::vec3&, float, float,
                                   std::function<void()> onComplete) {
    // The camera move itself comes with the hands and cameras; the timing is kept.
    if (onComplete) onComplete();
}

void MainCharacter::KilledEnemy(Enemy* enemy) {
    ++_killedEnemiesOnLevel;
    Level* level = CurrentEscapeLevel();
    LevelPreset* preset = level ? level->CurrentPresset() : nullptr;
    if (!preset) return;
    const auto& enemies = preset->Enemies();
    if (std::find(enemies.begin(), enemies.end(), enemy) == enemies.end()) return;
    ++_killedEnemiesOnPresset;
    const bool allDead =
        std::none_of(enemies.begin(), enemies.end(), [](Enemy* e) { return e->IsLive(); });
    if (allDead && GameManager::Instance() &&
        GameManager::Instance()->GetGameState() == GameState::Gameplay)
        _move = StartRoutine(AfterLastKill());
}

engine::Routine MainCharacter::AfterLastKill() {
    co_await engine::WaitForSeconds{_lastKillDelay};
    if (GameManager* gm = GameManager::Instance(); gm && gm->GetGameState() == GameState::Gameplay)
        gm->SetGameStateIfChanged(GameState::MoveToNextPreset);
}

void MainCharacter::MoveToNextPreset(const std::vector<glm::vec3>& path, bool) {
    _killedEnemiesOnPresset = 0;
    ResetAim();
    StopRoutine(_move);
    _move = StartRoutine(WalkPath(path));
}

engine::Routine MainCharacter::WalkPath(std::vector<glm::vec3> path) {
    _isMovement = true;
    for (const glm::vec3& target : path) {
        for (;;) {
            const glm::vec3 pos = GetTransform().Position();
            const glm::vec3 d = target - pos;
            const float dist = glm::length(d);
            const float step = _moveSpeed * engine::Time::DeltaTime();
            if (dist <= step || dist < 1e-4f) {
                GetTransform().SetPosition(target);
                break;
            }
            glm::vec3 flat(d.x, 0, d.z);
            if (glm::length(flat) > 1e-3f) GetTransform().SetForward(flat);
            GetTransform().SetPosition(pos + d / dist * step);
            co_await engine::WaitForFrame{};
        }
    }
    _isMovement = false;
    LookAtStation();
    GameManager* gm = GameManager::Instance();
    Level* level = CurrentEscapeLevel();
    if (!gm || !level) co_return;
    const int enemies = static_cast<int>(level->EnemiesOnLevel().size());
    gm->SetGameStateIfChanged(_killedEnemiesOnLevel < enemies ? GameState::Gameplay
                                                              : GameState::Win);
}

void MainCharacter::ReviveEscape(int killedEnemiesOnLevel, int xp, float superShootPercent) {
    _killedEnemiesOnLevel = killedEnemiesOnLevel;
    _killedEnemiesOnPresset = 0;
    _xpForLevel = xp;
    if (_superShoot) _superShoot->SetChargeFraction(superShootPercent);
    if (GameManager* gm = GameManager::Instance(); gm && gm->GetGameplayPage())
        gm->GetGameplayPage()->SetXpForLevel(xp, false);
    // Stand at the saved station.
    Level* level = CurrentEscapeLevel();
    LevelPreset* preset = level ? level->CurrentPresset() : nullptr;
    if (preset && !preset->PathToPresset().empty())
        GetTransform().SetPosition(preset->PathToPresset().back());
    LookAtStation();
}

void MainCharacter::ReviveChase(int killedEnemiesOnLevel, int xp, float superShootPercent) {
    _killedEnemiesOnLevel = killedEnemiesOnLevel;
    _xpForLevel = xp;
    if (_superShoot) _superShoot->SetChargeFraction(superShootPercent);
}

void MainCharacter::CollectXp(int count) {
    _xpForLevel += count;
    if (GameManager* gm = GameManager::Instance(); gm && gm->GetGameplayPage())
        gm->GetGameplayPage()->SetXpForLevel(_xpForLevel, true);
}

}  // namespace fletch
