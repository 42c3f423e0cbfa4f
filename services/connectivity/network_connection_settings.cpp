/*
 * Reads the probe's address and timings, handing each field's present value to the reader beside
 * its key and reporting unusable results through Fail.
 */
#include "services/connectivity/network_connection_settings.h"

#include "engine/assets/json_reader.h"

namespace fletch {

void NetworkConnectionSettings::Load(const engine::JsonReader& r) {
    ProbeUrl = r.String("ProbeUrl", ProbeUrl);
    if (ProbeUrl.rfind("https://", 0) != 0 && ProbeUrl.rfind("http://", 0) != 0)
        r.Fail("ProbeUrl", "must be an http:// or https:// address");
    ProbeTimeout = r.Float("ProbeTimeout", ProbeTimeout);
    // Written as a negated comparison so that NaN is refused too.
    if (!(ProbeTimeout > 0.0f)) r.Fail("ProbeTimeout", "must be above 0 seconds");
    ProbeInterval = r.Float("ProbeInterval", ProbeInterval);
    if (!(ProbeInterval > 0.0f)) r.Fail("ProbeInterval", "must be above 0 seconds");
}

}  // namespace fletch
