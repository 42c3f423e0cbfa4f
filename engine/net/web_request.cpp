#include "engine/net/web_request.h"

#include <curl/curl.h>

#include <algorithm>
#include <vector>

namespace engine {

// One multi handle for the process; every request in flight is listed so that a finished
// transfer can be handed back to its request.
struct WebRequestDriver {
    CURLM* multi = nullptr;
    std::vector<WebRequest*> running;

    static WebRequestDriver& Get() {
        static WebRequestDriver d;
        return d;
    }
    WebRequestDriver() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
    }
    ~WebRequestDriver() {
        if (multi) curl_multi_cleanup(multi);
    }

    void Poll() {
        if (!multi) return;
        int still = 0;
        curl_multi_perform(multi, &still);  // non-blocking by design of the multi interface
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            auto it = std::find_if(running.begin(), running.end(),
                                   [&](WebRequest* r) { return r->_easy == m->easy_handle; });
            if (it == running.end()) continue;
            WebRequest* r = *it;
            running.erase(it);
            const CURLcode code = m->data.result;
            curl_easy_getinfo(r->_easy, CURLINFO_RESPONSE_CODE, &r->_responseCode);
            if (code != CURLE_OK) {
                r->_error = r->_errorBuffer[0] ? r->_errorBuffer : curl_easy_strerror(code);
                if (r->_error.empty()) r->_error = "request failed";
            } else if (r->_responseCode >= 400) {
                r->_error = "HTTP " + std::to_string(r->_responseCode);
            }
            r->_done = true;
            curl_multi_remove_handle(multi, r->_easy);
        }
    }

    void Forget(WebRequest* r) {
        auto it = std::find(running.begin(), running.end(), r);
        if (it != running.end()) {
            running.erase(it);
            curl_multi_remove_handle(multi, r->_easy);
        }
    }
};

namespace {
size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}
}  // namespace

std::unique_ptr<WebRequest> WebRequest::Get(const std::string& url, float timeoutSeconds) {
    std::unique_ptr<WebRequest> r(new WebRequest());
    r->_url = url;
    WebRequestDriver& d = WebRequestDriver::Get();
    CURL* easy = curl_easy_init();
    if (!easy || !d.multi) {
        r->_error = "web requests are not available";
        r->_done = true;
        if (easy) curl_easy_cleanup(easy);
        return r;
    }
    r->_easy = easy;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Discard);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, r->_errorBuffer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Only web addresses; never file:, ftp: or the like, even after a redirect.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (timeoutSeconds > 0.0f)
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000.0f));
    if (curl_multi_add_handle(d.multi, easy) != CURLM_OK) {
        r->_error = "the request could not be started";
        r->_done = true;
        return r;
    }
    d.running.push_back(r.get());
    d.Poll();  // starts the connection without waiting for it
    return r;
}

WebRequest::~WebRequest() {
    if (!_easy) return;
    WebRequestDriver::Get().Forget(this);
    curl_easy_cleanup(static_cast<CURL*>(_easy));
}

bool WebRequest::IsDone() {
    if (!_done) WebRequestDriver::Get().Poll();
    return _done;
}

int WebRequest::RunningCount() {
    return static_cast<int>(WebRequestDriver::Get().running.size());
}

}  // namespace engine
