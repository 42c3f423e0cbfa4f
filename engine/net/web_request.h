#pragma once
// Web requests that never block a frame: a request is started at once and then polled (each
// poll lets libcurl's multi interface move every running transfer along without waiting).
// Certificates and host names are always checked. The first request opens the web client's
// library on a worker; requests made before it is open start at the first poll after.
//
//   auto probe = engine::WebRequest::Get(url, 5.0f);
//   ... every frame: if (probe->IsDone()) use probe->Error() (empty on success).

#include <memory>
#include <string>

namespace engine {

class WebRequest {
public:
    // Starts an HTTP(S) GET. `timeoutSeconds` > 0 limits the whole transfer; a request that
    // runs longer ends with an error. The body is discarded (probes only need the answer).
    static std::unique_ptr<WebRequest> Get(const std::string& url, float timeoutSeconds = 0.0f);
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    // Moves the transfers along (never waits) and tells whether this one has ended.
    bool IsDone();
    // Empty while running and after a success; otherwise what went wrong (no route, refused,
    // TLS, an HTTP status of 400 or more, time-out).
    const std::string& Error() const { return _error; }
    long ResponseCode() const { return _responseCode; }
    const std::string& Url() const { return _url; }

    // Transfers currently running in the process (tests).
    static int RunningCount();

private:
    WebRequest() = default;
    friend struct WebRequestDriver;
    void* _easy = nullptr;  // CURL*
    std::string _url;
    std::string _error;
    char _errorBuffer[256] = {};
    long _responseCode = 0;
    bool _done = false;
};

}  // namespace engine
