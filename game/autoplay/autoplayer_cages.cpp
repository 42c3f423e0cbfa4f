// The autoplayer and the caged loot keys: a player who sees a cage with a key in it shoots
// it while the guards are calm. A cage shot kills nobody, and a shot that misses is not
// tried for ever.

#include "game/autoplay/autoplayer.h"

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "game/flow/level_preset.h"
#include "game/progression/key_cage.h"

namespace fletch {
namespace {

constexpr int kShotsPerCage = 2;         // tries at one cage before it is left alone
constexpr float kCageAimHeight = 0.55f;  // metres above the cage's foot: its middle

}  // namespace

bool Autoplayer::KeyCageStillShut() const {
    return _targetCage && _targetCage->GetSceneObject().ActiveInHierarchy() &&
           !_targetCage->IsInteracted();
}

bool Autoplayer::ShootKeyCage(const LevelPreset& station) {
    for (KeyCageBase* base : station.ActiveKeyCages()) {
        const auto* cage = dynamic_cast<const KeyCage*>(base);
        if (!cage || cage->IsInteracted() || !cage->GetSceneObject().ActiveInHierarchy()) continue;
        int& shots = _cageShots[cage];
        if (shots >= kShotsPerCage) continue;
        const glm::vec3 middle =
            cage->GetTransform().Position() + glm::vec3(0.0f, kCageAimHeight, 0.0f);
        glm::vec2 pixel;
        if (!ClearOnScreen(middle, cage->GetTransform(), pixel)) continue;
        ++shots;
        _targetCage = cage;
        _target = nullptr;
        _targetCamera = nullptr;
        _aimAt = pixel;
        engine::Log::Debug("autoplay: station {}: aiming at a key cage", _station);
        Queue(static_cast<int>(engine::PointerAction::Down), FingerFor(pixel, true));
        _finger = Finger::Aiming;
        _fingerSince = Now();
        return true;
    }
    return false;
}

}  // namespace fletch
