#pragma once
// Where analytics events go on this platform: one JSON object per line, appended to a file
// ({"time": ..., "sink": ..., "name": ..., "params": {...}}). Stands in for the outside
// analytics back ends; replacing it by a real SDK touches only services/.
//
// Consent: when consent is required, events wait in memory (at most kMaxHeld) until
// collection is enabled, and are dropped when it is refused. Nothing reaches the file first.
//
// A full disk or a failing file: each line is appended whole or not at all (a short write
// is cut back off the file), a file that ends in a torn line (a crash, an older build) gets
// a fresh line first, and lines that could not be written wait in memory (at most
// kMaxPending, oldest dropped first) and are tried again with the next event or
// RetryPending(). One error line when writing stops, one when it works again.

#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fletch {

// A parameter value: text, whole number or truth value.
struct AnalyticsParam {
    enum class Kind { Text, Int, Bool } kind = Kind::Text;
    std::string name;
    std::string text;
    long long number = 0;

    static AnalyticsParam Text(std::string name, std::string value) {
        return {Kind::Text, std::move(name), std::move(value), 0};
    }
    static AnalyticsParam Int(std::string name, long long value) {
        return {Kind::Int, std::move(name), {}, value};
    }
    static AnalyticsParam Bool(std::string name, bool value) {
        return {Kind::Bool, std::move(name), {}, value ? 1 : 0};
    }
};

class AnalyticsSink {
public:
    static constexpr size_t kMaxHeld = 512;     // events kept while waiting for consent
    static constexpr size_t kMaxPending = 512;  // lines kept while the file cannot be written

    // Appends `data` to the open file `fd`; returns the bytes written, or -1 with errno set,
    // as write(2) does. Tests put a full disk in its place.
    using WriteFunction = long (*)(int fd, const char* data, size_t size);
    static void SetWriteFunctionForTests(WriteFunction write);

    // $XDG_STATE_HOME/fletch/analytics.jsonl, else ~/.local/state/fletch/analytics.jsonl.
    static std::filesystem::path DefaultPath();
    // The process-wide sink (opened on first use at the path given by SetPath, else the
    // default path).
    static AnalyticsSink& Instance();
    // Points the sink at a file (the --analytics option); an empty path turns the file off
    // (events are then only counted, for tests and benchmarks).
    static void SetPath(std::filesystem::path path);

    void SetConsentRequired(bool required);
    // Consent given or refused: held events are written or dropped.
    void SetCollectionEnabled(bool enabled);
    bool IsCollecting() const { return !_consentRequired || _enabled; }

    void Send(std::string_view sink, std::string_view name, std::vector<AnalyticsParam> params);

    // Tries the lines waiting for the file again; true when none is left waiting.
    bool RetryPending();

    size_t WrittenCount() const { return _written; }
    // Lines waiting for the file to take them again.
    size_t PendingCount() const { return _pending.size(); }
    size_t HeldCount() const { return _held.size(); }
    // The last lines written (tests); at most 64 are kept.
    const std::vector<std::string>& RecentLines() const { return _recent; }
    const std::filesystem::path& Path() const { return _path; }

private:
    void Write(const std::string& line);
    // Appends one line to the file, whole or not at all; false with `error` set otherwise.
    bool AppendLine(const std::string& line, std::string& error);
    std::filesystem::path _path;
    bool _consentRequired = false;
    bool _enabled = false;
    bool _failing = false;  // the last attempt to write failed (logged once)
    std::vector<std::string> _held;
    std::deque<std::string> _pending;
    size_t _dropped = 0;  // pending lines given up on while failing
    std::vector<std::string> _recent;
    size_t _written = 0;
};

}  // namespace fletch
