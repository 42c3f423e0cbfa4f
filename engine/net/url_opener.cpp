/*
 * Hands web and store links to the system through SDL. A link first has to pass the scheme and
 * character check; it is then recorded in file-wide state, and in headless mode the call ends
 * there with success, before SDL is loaded.
 */
#include "engine/net/url_opener.h"

#include "engine/core/log.h"
#include "engine/platform/sdl_api.h"

#include <algorithm>
#include <cctype>

namespace engine {
namespace {
bool g_headless = false;
std::string g_last;
int g_count = 0;

// Only `text` is lowercased, so `prefix` must be given in lower case or letters never match.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}
}  // namespace

bool UrlOpener::IsAllowed(std::string_view url) {
    const bool scheme = StartsWithNoCase(url, "https://") || StartsWithNoCase(url, "http://") ||
                        StartsWithNoCase(url, "market://");
    // No control characters or spaces: the text goes to another program as it stands.
    const bool clean = std::none_of(url.begin(), url.end(), [](char c) {
        // Without the cast, UTF-8 bytes would be negative where char is signed and count as
        // control characters.
        return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f;
    });
    return scheme && clean;
}

bool UrlOpener::Open(std::string_view url) {
    if (!IsAllowed(url)) {
        Log::Error("url: refusing to open \"{}\": only http, https and market links", url);
        return false;
    }
    // Recorded before the launch, so failed attempts count too, while refused links leave both
    // values alone. The copy also supplies the terminating null that c_str() needs below.
    g_last = std::string(url);
    ++g_count;
    if (g_headless) return true;
    std::string error;
    if (!LoadSdl(&error)) {
        Log::Warning("url: the system could not open {}: {}", g_last, error);
        return false;
    }
    if (g_sdl.OpenURL(g_last.c_str()) != 0) {
        Log::Warning("url: the system could not open {}: {}", g_last, g_sdl.GetError());
        return false;
    }
    return true;
}

void UrlOpener::SetHeadless(bool headless) {
    g_headless = headless;
}
// The reference is to the shared string, so a later accepted Open or ResetCounters changes what
// the caller sees.
const std::string& UrlOpener::LastOpened() {
    return g_last;
}
int UrlOpener::OpenCount() {
    return g_count;
}
void UrlOpener::ResetCounters() {
    g_last.clear();
    g_count = 0;
}

}  // namespace engine
