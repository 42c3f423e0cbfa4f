/*
 * Keeps two small JSON records, the user and the statistics, either in files or, while the folder
 * is empty, in process-wide variables. Loading goes through ReadRecord, which hands back only an
 * object whose listed fields exist with the right type; otherwise the caller falls back to a fresh
 * record. Saving goes through WriteAtomically. The folder has to be set before the first load,
 * because nothing copies a record from memory into files afterwards. The shared state has no lock.
 */
#include "services/corvane/anonymous_records.h"

#include "core/prefs/date_text.h"
#include "engine/core/log.h"

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace fletch {
namespace {

std::filesystem::path g_dir;
std::optional<AnonymusUserData> g_memoryUser;
std::optional<AnonStatisticsData> g_memoryStats;

// Reads a record file: nothing when it does not exist; a damaged one is moved aside.
std::optional<nlohmann::json> ReadRecord(const std::filesystem::path& file,
                                         const char* const* fields, size_t count) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return std::nullopt;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    std::string problem;
    // With exceptions turned off, bad text gives a discarded value instead of a throw. An empty
    // file ends up here as well.
    nlohmann::json j = nlohmann::json::parse(text.str(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        problem = ": not a JSON object";
    } else {
        // Stops at the first bad field, so the log line names just that one. m_uuid must be a
        // string and the other fields whole numbers; a count stored as 3.0 is a wrong type.
        for (size_t i = 0; i < count && problem.empty(); ++i) {
            const auto it = j.find(fields[i]);
            if (it == j.end())
                problem = std::string(": ") + fields[i] + ": missing";
            else if (std::string_view(fields[i]) == "m_uuid" ? !it->is_string()
                                                             : !it->is_number_integer())
                problem = std::string(": ") + fields[i] + ": wrong type";
        }
    }
    if (problem.empty()) return j;
    std::string stamp = WriteDateText(std::chrono::system_clock::now());
    // Colons, quotes and plus signs from the date text become dashes, since the stamp is used as
    // part of a file name.
    for (char& c : stamp)
        if (c == ':' || c == '"' || c == '+') c = '-';
    const std::filesystem::path aside = file.string() + ".damaged" + stamp;
    std::filesystem::rename(file, aside, ec);
    engine::Log::Error("{}{}; moved aside to {} and a fresh record started", file.string(), problem,
                       aside.string());
    return std::nullopt;
}

bool WriteAtomically(const std::filesystem::path& file, const std::string& text) {
    std::error_code ec;
    // The error is not looked at here: if the folder could not be made, opening the temporary file
    // below fails and is reported there.
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        out << text << '\n';
        // Pushes the buffered text out before the check, so a failed write shows in the stream's
        // state. The enclosing block then closes the file before it is renamed.
        out.flush();
        if (!out) {
            engine::Log::Error("{}: cannot be written", tmp.string());
            return false;
        }
    }
    // The temporary file lies in the same folder as its target, so the rename does not have to
    // cross file systems.
    std::filesystem::rename(tmp, file, ec);
    if (ec) {
        engine::Log::Error("{}: cannot be replaced: {}", file.string(), ec.message());
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

}  // namespace

// Numbers other than 1 and 2 count as no answer.
ConsentValue AnonymusUserData::Consent() const {
    return m_consentSatus == 1   ? ConsentValue::accepted
           : m_consentSatus == 2 ? ConsentValue::declined
                                 : ConsentValue::none;
}

void CorvaneStorage::SetDirectory(std::filesystem::path dir) {
    g_dir = std::move(dir);
}
const std::filesystem::path& CorvaneStorage::Directory() {
    return g_dir;
}

void CorvaneStorage::ResetForTests() {
    g_dir.clear();
    g_memoryUser.reset();
    g_memoryStats.reset();
}

std::string CorvaneStorage::NewUuid() {
    std::random_device device;  // entropy, not a game draw
    // Draws int values because the standard does not allow this distribution for character types;
    // each draw fits one byte.
    std::uniform_int_distribution<int> byte(0, 255);
    unsigned char b[16];
    for (unsigned char& x : b) x = static_cast<unsigned char>(byte(device));
    // Keeps the low four bits and sets the high four to 4: 0xAB becomes 0x4B. The next line fixes
    // the top two bits in the same way, so 0xFF becomes 0xBF.
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // variant 1
    // 32 hex digits, 4 dashes and the closing zero make 37.
    char out[37];
    std::snprintf(out, sizeof out,
                  "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13],
                  b[14], b[15]);
    return out;
}

std::optional<AnonymusUserData> CorvaneStorage::LoadUserData() {
    if (g_dir.empty()) {
        // Made once and kept, so later loads return the same identifier until a save or a reset.
        if (!g_memoryUser) g_memoryUser = AnonymusUserData{NewUuid(), 0};
        return g_memoryUser;
    }
    static const char* const kFields[] = {"m_uuid", "m_consentSatus"};
    const std::filesystem::path file = g_dir / kUserFile;
    if (auto j = ReadRecord(file, kFields, 2)) {
        AnonymusUserData d{(*j)["m_uuid"].get<std::string>(), (*j)["m_consentSatus"].get<int>()};
        // A number outside the enum, such as 7, loses only the answer: the identifier survives,
        // and the file keeps the old number until the next save.
        if (d.m_consentSatus < 0 || d.m_consentSatus > 2) {
            engine::Log::Error("{}: m_consentSatus: {} is not a consent value; asked again",
                               file.string(), d.m_consentSatus);
            d.m_consentSatus = 0;
        }
        if (!d.m_uuid.empty()) return d;
        engine::Log::Error("{}: m_uuid: empty; a new identifier is made", file.string());
    }
    // Reached when the file is absent, was moved aside or holds an empty identifier.
    AnonymusUserData fresh{NewUuid(), 0};
    SaveUserData(fresh);
    return fresh;
}

bool CorvaneStorage::SaveUserData(const AnonymusUserData& d) {
    if (g_dir.empty()) {
        g_memoryUser = d;
        return true;
    }
    const nlohmann::json j = {{"m_uuid", d.m_uuid}, {"m_consentSatus", d.m_consentSatus}};
    return WriteAtomically(g_dir / kUserFile, j.dump(2));
}

AnonStatisticsData CorvaneStorage::LoadStatistics() {
    // Unlike the user record, a load stores nothing: the counts are zero until the first save.
    if (g_dir.empty()) return g_memoryStats.value_or(AnonStatisticsData{});
    static const char* const kFields[] = {"m_levelCount", "m_interCount", "m_rewardCount"};
    if (auto j = ReadRecord(g_dir / kStatsFile, kFields, 3))
        return {(*j)["m_levelCount"].get<int>(), (*j)["m_interCount"].get<int>(),
                (*j)["m_rewardCount"].get<int>()};
    return {};
}

bool CorvaneStorage::SaveStatistics(const AnonStatisticsData& d) {
    if (g_dir.empty()) {
        g_memoryStats = d;
        return true;
    }
    const nlohmann::json j = {{"m_levelCount", d.m_levelCount},
                              {"m_interCount", d.m_interCount},
                              {"m_rewardCount", d.m_rewardCount}};
    return WriteAtomically(g_dir / kStatsFile, j.dump(2));
}

}  // namespace fletch
