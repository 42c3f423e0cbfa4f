#pragma once
// Opens a link with the system's browser (or store app). Only http:, https: and market:
// links are opened; anything else (file:, javascript:, a bare path) is refused, so a link
// taken from a settings file can never start a program or open a local file.

#include <string>
#include <string_view>

namespace engine {

class UrlOpener {
public:
    // True when the link was handed to the system (or recorded while headless).
    static bool Open(std::string_view url);
    static bool IsAllowed(std::string_view url);
    // Headless (tests, --headless): links are only recorded, never opened.
    static void SetHeadless(bool headless);
    static const std::string& LastOpened();
    static int OpenCount();
    static void ResetCounters();
};

}  // namespace engine
