#pragma once
// The engine's log: levelled lines to standard error, with a hook for tests and tools.

#include <fmt/format.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3, Off = 4 };

class Log {
public:
    using Sink = std::function<void(LogLevel, std::string_view)>;

    // Lines below this level are dropped before formatting.
    static void SetLevel(LogLevel level);
    static LogLevel Level();
    static bool Enabled(LogLevel level) { return level >= Level(); }

    // Parses "debug", "info", "warning", "error", "off"; false on anything else.
    static bool ParseLevel(std::string_view text, LogLevel& out);

    // Replaces where lines go (standard error by default); an empty sink restores it.
    static void SetSink(Sink sink);

    static void Write(LogLevel level, std::string_view line);

    template <class... A>
    static void Debug(fmt::format_string<A...> f, A&&... a) {
        if (Enabled(LogLevel::Debug)) Write(LogLevel::Debug, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Info(fmt::format_string<A...> f, A&&... a) {
        if (Enabled(LogLevel::Info)) Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Warning(fmt::format_string<A...> f, A&&... a) {
        if (Enabled(LogLevel::Warning))
            Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...));
    }
    template <class... A>
    static void Error(fmt::format_string<A...> f, A&&... a) {
        if (Enabled(LogLevel::Error)) Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...));
    }
};

// Collects log lines for the lifetime of the object (tests, tools).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    struct Line {
        LogLevel level;
        std::string text;
    };
    const std::vector<Line>& Lines() const { return _lines; }
    bool Contains(std::string_view fragment) const;
    size_t Count(std::string_view fragment) const;
    void Clear() { _lines.clear(); }

private:
    std::vector<Line> _lines;
    LogLevel _previousLevel;
};

}  // namespace engine
