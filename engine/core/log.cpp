/*
 * Filters lines against one shared level, then hands each survivor to the installed sink or, with
 * none set, to standard error. LogCapture takes over that shared level and sink for its lifetime:
 * it lowers the level to Debug, stores lines as they arrive, and puts the earlier level back when
 * destroyed.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <vector>

namespace engine {
namespace {
LogLevel g_level = LogLevel::Info;
Log::Sink g_sink;

const char* Prefix(LogLevel level) {
    switch (level) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
        default: return "";
    }
}
}  // namespace

void Log::SetLevel(LogLevel level) { g_level = level; }
LogLevel Log::Level() { return g_level; }

// The match is exact and case-sensitive; on failure `out` keeps its old value.
bool Log::ParseLevel(std::string_view text, LogLevel& out) {
    static constexpr std::pair<std::string_view, LogLevel> kNames[] = {
        {"debug", LogLevel::Debug},     {"info", LogLevel::Info}, {"warning", LogLevel::Warning},
        {"error", LogLevel::Error},     {"off", LogLevel::Off},
    };
    for (const auto& [name, level] : kNames) {
        if (name == text) {
            out = level;
            return true;
        }
    }
    return false;
}

void Log::SetSink(Sink sink) { g_sink = std::move(sink); }

void Log::Write(LogLevel level, std::string_view line) {
    // Off ranks above the other levels, so without the second test a line written at Off would
    // pass the filter.
    if (level < g_level || level == LogLevel::Off) return;
    if (g_sink) {
        g_sink(level, line);
        return;
    }
    // A string_view need not end in a null, so its length goes along as the precision.
    std::fprintf(stderr, "[%s] %.*s\n", Prefix(level), static_cast<int>(line.size()), line.data());
}

LogCapture::LogCapture() : _previousLevel(Log::Level()) {
    Log::SetLevel(LogLevel::Debug);
    Log::SetSink([this](LogLevel level, std::string_view text) {
        _lines.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    // The sink captured `this`, so it is removed before `_lines` goes away.
    Log::SetSink({});
    Log::SetLevel(_previousLevel);
}

bool LogCapture::Contains(std::string_view fragment) const { return Count(fragment) > 0; }

size_t LogCapture::Count(std::string_view fragment) const {
    size_t n = 0;
    for (const auto& l : _lines)
        if (l.text.find(fragment) != std::string::npos) ++n;
    return n;
}

}  // namespace engine
