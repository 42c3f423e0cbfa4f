#include "services/analytics/analytics_sink.h"

#include "core/prefs/date_text.h"
#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace fletch {
namespace {

std::unique_ptr<AnalyticsSink> g_sink;
std::filesystem::path g_path;
bool g_pathSet = false;

}  // namespace

std::filesystem::path AnalyticsSink::DefaultPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && *state == '/') return std::filesystem::path(state) / "fletch" / "analytics.jsonl";
    const char* home = std::getenv("HOME");
    if (home && *home) return std::filesystem::path(home) / ".local/state/fletch/analytics.jsonl";
    return {};
}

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

void AnalyticsSink::SetConsentRequired(bool required) { _consentRequired = required; }

void AnalyticsSink::SetCollectionEnabled(bool enabled) {
    _enabled = enabled;
    if (!IsCollecting()) {
        _held.clear();
        return;
    }
    std::vector<std::string> held;
    held.swap(_held);
    for (const std::string& line : held) Write(line);
}

void AnalyticsSink::Send(std::string_view sink, std::string_view name,
                         std::vector<AnalyticsParam> params) {
    nlohmann::json p = nlohmann::json::object();
    for (const AnalyticsParam& a : params) {
        switch (a.kind) {
            case AnalyticsParam::Kind::Text: p[a.name] = a.text; break;
            case AnalyticsParam::Kind::Int: p[a.name] = a.number; break;
            case AnalyticsParam::Kind::Bool: p[a.name] = a.number != 0; break;
        }
    }
    std::string time = WriteDateText(std::chrono::system_clock::now());
    time = time.substr(1, time.size() - 2);  // without the JSON quotes
    nlohmann::json line = {{"time", time}, {"sink", sink}, {"name", name}, {"params", p}};
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    if (!IsCollecting()) {
        if (_held.size() < kMaxHeld) _held.push_back(std::move(text));
        return;
    }
    Write(text);
}

void AnalyticsSink::Write(const std::string& line) {
    ++_written;
    if (_recent.size() == 64) _recent.erase(_recent.begin());
    _recent.push_back(line);
    if (_path.empty() || _failed) return;
    std::error_code ec;
    std::filesystem::create_directories(_path.parent_path(), ec);
    std::ofstream out(_path, std::ios::app);
    out << line << '\n';
    out.flush();
    if (!out) {
        _failed = true;  // one line, not one per event
        engine::Log::Error("analytics: cannot write {}; events are no longer saved",
                           _path.string());
    }
}

}  // namespace fletch
