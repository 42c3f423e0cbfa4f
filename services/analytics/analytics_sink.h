#pragma once
// Where analytics events go on this platform: one JSON object per line, appended to a file
// ({"time": ..., "sink": ..., "name": ..., "params": {...}}). Stands in for the outside
// analytics back ends; replacing it by a real SDK touches only services/.
//
// Consent: when consent is required, events wait in memory (at most kMaxHeld) until
// collection is enabled, and are dropped when it is refused. Nothing reaches the file first.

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
    static constexpr size_t kMaxHeld = 512;  // events kept while waiting for consent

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

    size_t WrittenCount() const { return _written; }
    size_t HeldCount() const { return _held.size(); }
    // The last lines written (tests); at most 64 are kept.
    const std::vector<std::string>& RecentLines() const { return _recent; }
    const std::filesystem::path& Path() const { return _path; }

private:
    void Write(const std::string& line);
    std::filesystem::path _path;
    bool _consentRequired = false;
    bool _enabled = false;
    bool _failed = false;
    std::vector<std::string> _held;
    std::vector<std::string> _recent;
    size_t _written = 0;
};

}  // namespace fletch
