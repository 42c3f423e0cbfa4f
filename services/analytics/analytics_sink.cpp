/*
 * Writes analytics events as JSON lines to a local file and keeps them in memory while they may
 * not or cannot be written. Send builds the line; without collection it waits in _held until
 * SetCollectionEnabled writes or discards it. Write puts a line on the _pending queue, and
 * RetryPending empties that queue oldest first through AppendLine, stopping at the first failure
 * so that order is kept.
 */
#include "services/analytics/analytics_sink.h"

#include "core/prefs/date_text.h"
#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <system_error>

namespace fletch {
namespace {

long SystemWrite(int fd, const char* data, size_t size) {
    return static_cast<long>(::write(fd, data, size));
}
// Replaceable so that tests can imitate short writes and errors; being global, it stays in place
// when SetPath discards the sink.
AnalyticsSink::WriteFunction g_write = &SystemWrite;

std::unique_ptr<AnalyticsSink> g_sink;
std::filesystem::path g_path;
// Tells a path deliberately set to empty, which means no file, from one never set, which means
// DefaultPath.
bool g_pathSet = false;

}  // namespace

std::filesystem::path AnalyticsSink::DefaultPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    // A relative XDG_STATE_HOME is ignored and HOME is tried next. With neither usable the path is
    // empty, and Write then touches no file.
    if (state && *state == '/') return std::filesystem::path(state) / "fletch" / "analytics.jsonl";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local/state/fletch/analytics.jsonl";
    return {};
}

// Created on first use. SetPath destroys the object, so callers should fetch the instance each
// time instead of keeping the reference.
AnalyticsSink& AnalyticsSink::Instance() {
    if (!g_sink) {
        g_sink = std::make_unique<AnalyticsSink>();
        g_sink->_path = g_pathSet ? g_path : DefaultPath();
    }
    return *g_sink;
}

void AnalyticsSink::SetPath(std::filesystem::path path) {
    g_path = std::move(path);
    g_pathSet = true;
    g_sink.reset();  // the next use opens a fresh sink at the new path
}

// Only stores the flag; lines already held are neither written nor cleared until
// SetCollectionEnabled runs.
void AnalyticsSink::SetConsentRequired(bool required) {
    _consentRequired = required;
}

void AnalyticsSink::SetCollectionEnabled(bool enabled) {
    _enabled = enabled;
    // The decision rests on IsCollecting after the update, not on the argument alone. When it says
    // no, the held lines are discarded for good.
    if (!IsCollecting()) {
        _held.clear();
        return;
    }
    std::vector<std::string> held;
    // Emptying _held before writing means each held line is handed to Write once, in the order it
    // was sent.
    held.swap(_held);
    for (const std::string& line : held) Write(line);
}

// The time is taken here, so a line that is held or queued still carries the moment of its event.
// If two parameters share a name, the later one wins.
void AnalyticsSink::Send(std::string_view sink, std::string_view name,
                         std::vector<AnalyticsParam> params) {
    nlohmann::json p = nlohmann::json::object();
    for (const AnalyticsParam& a : params) {
        switch (a.kind) {
            case AnalyticsParam::Kind::Text:
                p[a.name] = a.text;
                break;
            case AnalyticsParam::Kind::Int:
                p[a.name] = a.number;
                break;
            case AnalyticsParam::Kind::Bool:
                // A Bool travels in the number field; any nonzero value is true.
                p[a.name] = a.number != 0;
                break;
        }
    }
    std::string time = WriteDateText(std::chrono::system_clock::now());
    // Left in, the quotes would be escaped and become part of the time value.
    time = time.substr(1, time.size() - 2);  // without the JSON quotes
    nlohmann::json line = {{"time", time}, {"sink", sink}, {"name", name}, {"params", p}};
    // Indent -1 gives compact output and line breaks inside strings are escaped, so an event stays
    // on one line. The replace handler substitutes invalid UTF-8, where the default one would
    // throw.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!IsCollecting()) {
        // When full, the newest line is discarded and the earliest are kept, the reverse of
        // _pending in Write.
        if (_held.size() < kMaxHeld) _held.push_back(std::move(text));
        return;
    }
    Write(text);
}

void AnalyticsSink::SetWriteFunctionForTests(WriteFunction write) {
    g_write = write ? write : &SystemWrite;
}

// Appends one line and its newline, or returns false with the system's message in error.
bool AnalyticsSink::AppendLine(const std::string& line, std::string& error) {
    std::error_code ec;
    // The result is not checked here, because a missing directory makes the open below fail and
    // report it.
    std::filesystem::create_directories(_path.parent_path(), ec);
    // Read access is needed for the pread of the last byte; O_APPEND puts each write at the end of
    // the file.
    const int fd = ::open(_path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        error = std::generic_category().message(errno);
        return false;
    }
    struct stat st {};
    // A size of -1 means unknown and turns off both the torn-line check and the cut after a
    // failure.
    const off_t before = ::fstat(fd, &st) == 0 ? st.st_size : -1;
    std::string data;
    data.reserve(line.size() + 2);
    if (before > 0) {
        // A line torn by a crash or a full disk stays on its own line.
        char last = '\n';
        if (::pread(fd, &last, 1, before - 1) == 1 && last != '\n') data += '\n';
    }
    data += line;
    data += '\n';
    size_t done = 0;
    int failure = 0;
    // A write may take only part of the data: if 60 of 100 bytes go in, the next round offers the
    // other 40.
    while (done < data.size()) {
        const long n = g_write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // errno is saved now because ftruncate and close may change it. A write of 0 bytes
            // sets no errno, so it is reported as a full disk.
            failure = n < 0 ? errno : ENOSPC;
            break;
        }
        done += static_cast<size_t>(n);
    }
    // If the file had 500 bytes and 30 more got in before the error, it is cut back to 500.
    if (failure != 0 && done > 0 && before >= 0) {
        // Whole lines or nothing: the part that got in is cut off again. Should that fail
        // too, the next line starts fresh after the torn one.
        [[maybe_unused]] const int cut = ::ftruncate(fd, before);
    }
    ::close(fd);
    if (failure != 0) {
        error = std::generic_category().message(failure);
        return false;
    }
    return true;
}

bool AnalyticsSink::RetryPending() {
    if (_path.empty()) {
        _pending.clear();
        return true;
    }
    while (!_pending.empty()) {
        std::string error;
        // A line leaves the queue only after it was written, so a failed one stays at the front
        // for the next attempt.
        if (!AppendLine(_pending.front(), error)) {
            // Logs once per outage; _failing stays set until the queue has been emptied.
            if (!_failing) {
                engine::Log::Error(
                    "analytics: cannot write {} ({}); events wait in memory and are tried "
                    "again",
                    _path.string(), error);
            }
            _failing = true;
            return false;
        }
        _pending.pop_front();
    }
    if (_failing) {
        engine::Log::Info("analytics: writing {} again{}", _path.string(),
                          _dropped ? fmt::format(" ({} events were lost while it could not be "
                                                 "written)",
                                                 _dropped)
                                   : std::string());
        _failing = false;
        _dropped = 0;
    }
    return true;
}

void AnalyticsSink::Write(const std::string& line) {
    ++_written;
    // Keeps the last 64 lines in memory, even when there is no file path.
    if (_recent.size() == 64) _recent.erase(_recent.begin());
    _recent.push_back(line);
    if (_path.empty()) return;
    // The queue fills only while writing fails; the oldest line then makes room, and _dropped
    // counts the loss for the recovery message.
    if (_pending.size() == kMaxPending) {
        _pending.pop_front();
        ++_dropped;
    }
    _pending.push_back(line);
    RetryPending();
}

}  // namespace fletch
