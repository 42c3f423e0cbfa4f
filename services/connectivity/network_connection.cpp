#include "services/connectivity/network_connection.h"

#include "core/settings/service_instance.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/net/web_request.h"
#include "services/connectivity/network_connection_settings.h"

namespace fletch {

engine::Ref<NetworkConnection> NetworkConnection::_instance;
std::string NetworkConnection::_urlOverride;

void NetworkConnection::Awake() {
    if (!ClaimServiceInstance(_instance, this)) return;
    StartRoutine(ProbeRoutine());
}

void NetworkConnection::OnDestroy() {
    ReleaseServiceInstance(_instance, this);
}

engine::Routine NetworkConnection::ProbeRoutine() {
    static const NetworkConnectionSettings defaults;
    const NetworkConnectionSettings* s = Settings::GetSettingsObject<NetworkConnectionSettings>();
    if (!s) s = &defaults;
    const std::string url = _urlOverride.empty() ? s->ProbeUrl : _urlOverride;
    const float timeout = s->ProbeTimeout;
    const float interval = s->ProbeInterval;
    for (;;) {
        const double start = engine::Time::GameTime();
        // The transfer's own limit (real time) backs up the game-time one, so a paused game
        // does not keep a socket open for ever.
        std::unique_ptr<engine::WebRequest> request = engine::WebRequest::Get(url, timeout);
        while (!request->IsDone() && engine::Time::GameTime() - start < timeout)
            co_await engine::WaitForEndOfFrame{};
        // Only an answer counts: a probe still running at its time-out, like one that
        // failed, means no connection.
        const bool result = request->IsDone() && request->Error().empty();
        ++_probes;
        if (result != _isHasConnection) {
            _isHasConnection = result;
            OnChangedInternetConnection.Invoke(result);
        }
        co_await engine::WaitForSeconds{interval};
        request.reset();
    }
}

void RegisterNetworkConnectionTemplate(engine::Engine& engine) {
    engine.RegisterTemplate(
        {"NetworkConnection", [](engine::SceneObject& o) { o.AddComponent<NetworkConnection>(); }});
}

}  // namespace fletch
