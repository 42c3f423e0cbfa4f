#pragma once
// Keeps one flag up to date: whether the internet can be reached. Probes an address once a
// second without ever blocking a frame (the request is only polled, at the end of each
// frame). A probe that has not answered within its time-out counts as no connection.

#include "core/helpers/action.h"
#include "engine/core/object.h"

#include <string>

namespace fletch {

class NetworkConnection : public engine::Behaviour {
public:
    static NetworkConnection* Instance() { return _instance.Get(); }
    bool IsHasConnection() const { return _isHasConnection; }
    Action<bool> OnChangedInternetConnection;

    // Tests: probe another address (before the object starts) and count finished probes.
    static void SetProbeUrlForTests(std::string url) { _urlOverride = std::move(url); }
    int ProbeCount() const { return _probes; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    engine::Routine ProbeRoutine();
    static engine::Ref<NetworkConnection> _instance;
    static std::string _urlOverride;
    bool _isHasConnection = false;
    int _probes = 0;
};

// Registers the template "NetworkConnection" (the start-up creates it when asked to).
void RegisterNetworkConnectionTemplate(engine::Engine& engine);

}  // namespace fletch
