#include "engine/net/web_request.h"

#include "engine/core/shared_library.h"

#include <curl/curl.h>

#include <algorithm>
#include <vector>

namespace engine {
namespace {

// libcurl is opened at run time, not linked: with TLS, Kerberos, LDAP and the rest it pulls
// in some thirty libraries, which would be mapped and relocated before main() while the
// first probe only goes out once the game runs. The first request opens it on a worker.
struct CurlApi {
    decltype(&curl_global_init) global_init;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
};
CurlApi g_curl{};

std::string BindCurl(SharedLibrary& lib) {
    const bool ok = lib.Bind(g_curl.global_init, "curl_global_init") &&
                    lib.Bind(g_curl.multi_init, "curl_multi_init") &&
                    lib.Bind(g_curl.multi_cleanup, "curl_multi_cleanup") &&
                    lib.Bind(g_curl.multi_perform, "curl_multi_perform") &&
                    lib.Bind(g_curl.multi_info_read, "curl_multi_info_read") &&
                    lib.Bind(g_curl.multi_add_handle, "curl_multi_add_handle") &&
                    lib.Bind(g_curl.multi_remove_handle, "curl_multi_remove_handle") &&
                    lib.Bind(g_curl.easy_init, "curl_easy_init") &&
                    lib.Bind(g_curl.easy_cleanup, "curl_easy_cleanup") &&
                    lib.Bind(g_curl.easy_setopt, "curl_easy_setopt") &&
                    lib.Bind(g_curl.easy_getinfo, "curl_easy_getinfo") &&
                    lib.Bind(g_curl.easy_strerror, "curl_easy_strerror");
    return ok ? std::string() : lib.Error();
}

SharedLibrary& CurlLibrary() {
    static SharedLibrary* lib = new SharedLibrary({"libcurl.so.4", "libcurl.so"}, &BindCurl);
    return *lib;
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

}  // namespace

// One multi handle for the process; every request in flight is listed so that a finished
// transfer can be handed back to its request. Requests made while the library is still being
// opened wait in `pending` and start at the first poll after it is ready.
struct WebRequestDriver {
    CURLM* multi = nullptr;
    bool started = false;  // the library has finished loading (maybe failed)
    std::vector<WebRequest*> running;
    struct Pending {
        WebRequest* request;
        float timeoutSeconds;
    };
    std::vector<Pending> pending;

    static WebRequestDriver& Get() {
        static WebRequestDriver d;
        return d;
    }
    ~WebRequestDriver() {
        if (multi) g_curl.multi_cleanup(multi);
    }

    // True once requests can be started (or failed for good); never waits.
    bool Ready() {
        if (started) return true;
        if (!CurlLibrary().IsFinished()) return false;
        started = true;
        // The global set-up runs here, on the thread that polls, not on the loading worker:
        // it starts the TLS library, whose clean-up at exit must not race with its start.
        if (CurlLibrary().Load() && g_curl.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK)
            multi = g_curl.multi_init();
        for (const Pending& p : pending) Start(p.request, p.timeoutSeconds);
        pending.clear();
        return true;
    }

    void Start(WebRequest* r, float timeoutSeconds) {
        CURL* easy = multi ? g_curl.easy_init() : nullptr;
        if (!easy) {
            r->_error = "web requests are not available";
            if (!CurlLibrary().Error().empty()) r->_error += ": " + CurlLibrary().Error();
            r->_done = true;
            return;
        }
        r->_easy = easy;
        g_curl.easy_setopt(easy, CURLOPT_URL, r->_url.c_str());
        g_curl.easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
        g_curl.easy_setopt(easy, CURLOPT_ERRORBUFFER, r->_errorBuffer);
        g_curl.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        g_curl.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        g_curl.easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // Only web addresses; never file:, ftp: or the like, even after a redirect.
        g_curl.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        g_curl.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        g_curl.easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        g_curl.easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        if (timeoutSeconds > 0.0f)
            g_curl.easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                               static_cast<long>(timeoutSeconds * 1000.0f));
        if (g_curl.multi_add_handle(multi, easy) != CURLM_OK) {
            r->_error = "the request could not be started";
            r->_done = true;
            return;
        }
        running.push_back(r);
    }

    void Poll() {
        if (!Ready() || !multi) return;
        int still = 0;
        g_curl.multi_perform(multi, &still);  // non-blocking by design of the multi interface
        int left = 0;
        while (CURLMsg* m = g_curl.multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            auto it = std::find_if(running.begin(), running.end(),
                                   [&](WebRequest* r) { return r->_easy == m->easy_handle; });
            if (it == running.end()) continue;
            WebRequest* r = *it;
            running.erase(it);
            const CURLcode code = m->data.result;
            g_curl.easy_getinfo(r->_easy, CURLINFO_RESPONSE_CODE, &r->_responseCode);
            if (code != CURLE_OK) {
                r->_error = r->_errorBuffer[0] ? r->_errorBuffer : g_curl.easy_strerror(code);
                if (r->_error.empty()) r->_error = "request failed";
            } else if (r->_responseCode >= 400) {
                r->_error = "HTTP " + std::to_string(r->_responseCode);
            }
            r->_done = true;
            g_curl.multi_remove_handle(multi, r->_easy);
        }
    }

    void Forget(WebRequest* r) {
        std::erase_if(pending, [&](const Pending& p) { return p.request == r; });
        auto it = std::find(running.begin(), running.end(), r);
        if (it != running.end()) {
            running.erase(it);
            g_curl.multi_remove_handle(multi, r->_easy);
        }
    }
};

std::unique_ptr<WebRequest> WebRequest::Get(const std::string& url, float timeoutSeconds) {
    std::unique_ptr<WebRequest> r(new WebRequest());
    r->_url = url;
    WebRequestDriver& d = WebRequestDriver::Get();
    if (!d.Ready()) {
        d.pending.push_back({r.get(), timeoutSeconds});
        return r;
    }
    d.Start(r.get(), timeoutSeconds);
    if (!r->_done) d.Poll();  // starts the connection without waiting for it
    return r;
}

WebRequest::~WebRequest() {
    WebRequestDriver::Get().Forget(this);
    if (_easy) g_curl.easy_cleanup(static_cast<CURL*>(_easy));
}

bool WebRequest::IsDone() {
    if (!_done) WebRequestDriver::Get().Poll();
    return _done;
}

int WebRequest::RunningCount() {
    WebRequestDriver& d = WebRequestDriver::Get();
    return static_cast<int>(d.running.size() + d.pending.size());
}

}  // namespace engine
