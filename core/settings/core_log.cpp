/*
 * Decides whether core log lines are written; without an `OtherSettings` asset they stay off.
 */
#include "core/settings/core_log.h"

#include "core/settings/settings.h"
#include "core/settings/settings_assets.h"

namespace fletch {

bool IsCoreDebugLog() {
    const OtherSettings* s = Settings::GetSettingsObject<OtherSettings>();
    return s && s->IsCoreDebugLog;
}

}  // namespace fletch
