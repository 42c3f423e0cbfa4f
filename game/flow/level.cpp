/*
 * Moves play along a row of stations by one index, read through a bounds-checked lookup. Init
 * prepares all the stations in one pass but leaves the waking to a routine at the end of the
 * frame; after that NextPresset completes one station and wakes the following one. Once the index
 * is past the end the lookup gives null, and a loss or a kill-all then reaches no station.
 */
#include "game/flow/level.h"

#include "engine/core/random.h"
#include "game/enemies/alert_button.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"

namespace fletch {

LevelPreset* Level::CurrentPresset() const {
    if (_currentPresetIndex < 0 || _currentPresetIndex >= static_cast<int>(_levelPresets.size()))
        return nullptr;
    return _levelPresets[static_cast<size_t>(_currentPresetIndex)];
}

LevelPreset* Level::NextPresset() {
    if (LevelPreset* current = CurrentPresset()) current->CompletedPresset();
    // With three stations, leaving index 2 makes it 3: the lookup gives null, nothing is woken and
    // the caller gets null.
    ++_currentPresetIndex;
    LevelPreset* next = CurrentPresset();
    if (next) next->EnableAiOnPreset();
    return next;
}

Enemy* Level::RagdollToEnemy(const engine::Transform* body) const {
    // Matches only the very transform that was mapped; its parent or child gives null unless
    // mapped too.
    const auto it = _ragdollToEnemy.find(body);
    return it == _ragdollToEnemy.end() ? nullptr : it->second;
}

SurveillanceCameraBase* Level::RigidbodyToSurveillanceCamera(const engine::Transform* body) const {
    const auto it = _rigdbodyToSurveillanceCamera.find(body);
    return it == _rigdbodyToSurveillanceCamera.end() ? nullptr : it->second;
}

void Level::Revive(int pressetIndex) {
    if (LevelPreset* current = CurrentPresset()) current->DisableAiOnPreset();
    // Only the index changes here. The start routine wakes the station it finds at this index, so
    // the call has to come before that routine resumes.
    _currentPresetIndex = pressetIndex;
}

void Level::Init() {
    LevelBase::Init();
    LevelManager* manager = Manager();
    // It may have ridden a car in the previous level.
    if (manager && manager->SceneLinks().mainCharacter) {
        manager->SceneLinks().mainCharacter->SetParent(nullptr);
    }
    const int count = static_cast<int>(_levelPresets.size());
    const int garantStation = engine::Random::Range(0, count - 1);  // never the last
    const glm::vec3 offset = manager ? manager->OffsetCameraLook() : glm::vec3(0.0f);
    const float bySide = manager ? manager->OffsetCameraLookBySide() : 0.0f;
    for (int i = 0; i < count; ++i) {
        _levelPresets[static_cast<size_t>(i)]->Init(offset, bySide, i == garantStation);
    }
    StartRoutine(StartLevelRoutine());
}

// Waits for the end of the frame, so a revive in the same frame has moved the current
// station before it wakes.
engine::Routine Level::StartLevelRoutine() {
    co_await engine::WaitForEndOfFrame{};
    if (LevelManager* manager = Manager()) manager->BuildNavMesh(*this);
    _isNavMeshBuilt = true;
    if (LevelPreset* current = CurrentPresset()) current->EnableAiOnPreset();
}

void Level::LevelLose() {
    LevelBase::LevelLose();
    if (LevelPreset* current = CurrentPresset()) {
        if (AlertButton* button = current->GetAlertButton()) button->StartAlert();
    }
}

void Level::KillAllEnemies(const glm::vec3& ammoHitPosition) {
    if (LevelPreset* current = CurrentPresset()) current->KillAllEnemies(ammoHitPosition);
}

}  // namespace fletch
