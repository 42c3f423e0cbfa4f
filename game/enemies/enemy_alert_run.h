#pragma once
// The alert step the armoured and the radio enemy share: after a second (none for an
// instant alert) the enemy runs to its station's alarm button and is marked on screen.

#include "engine/tween/tween.h"

namespace fletch {

class Enemy;

// Seconds between the alert and the start of the run (none for an instant alert), >= 0.
inline constexpr float kAlertRunDelaySeconds = 1.0f;

// Replaces `sequence` with the wait and the run. A kill cancels it (the enemy kills its
// alert sequence), so the step itself does not look at whether the enemy lives.
void StartAlertRun(Enemy& enemy, engine::Sequence& sequence, bool isInst);

// The run itself: MoveTo(alarm button's movement target, run) and a target marker.
void RunToAlertButtonMarked(Enemy& enemy);

}  // namespace fletch
