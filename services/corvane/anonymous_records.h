#pragma once
// The services launcher's own records, JSON files in the folder of the preference store:
// the anonymous user ("userInfo.uid": identifier and consent answer) and the statistics
// ("statsInfo.uid"). Each save writes a temporary file and renames it over the old one, so a
// crash leaves the old record or the new one, never half of one. A damaged file is moved
// aside (with a line naming the file and the field) and a fresh record starts.

#include <filesystem>
#include <optional>
#include <string>

namespace fletch {

enum class ConsentValue { none = 0, accepted = 1, declined = 2 };

struct AnonymusUserData {
    std::string m_uuid;
    int m_consentSatus = 0;  // a ConsentValue
    ConsentValue Consent() const;
};

struct AnonStatisticsData {
    int m_levelCount = 0;
    int m_interCount = 0;
    int m_rewardCount = 0;
};

class CorvaneStorage {
public:
    static constexpr const char* kUserFile = "userInfo.uid";
    static constexpr const char* kStatsFile = "statsInfo.uid";

    // The folder of the records; empty keeps them in memory only (an in-memory preference
    // store, tests).
    static void SetDirectory(std::filesystem::path dir);
    static const std::filesystem::path& Directory();

    // The stored user, or a new one with a fresh random identifier (saved at once). Nothing
    // only when no record can be had at all.
    static std::optional<AnonymusUserData> LoadUserData();
    static bool SaveUserData(const AnonymusUserData& data);
    static AnonStatisticsData LoadStatistics();
    static bool SaveStatistics(const AnonStatisticsData& data);
    // A new random identifier (from the system's entropy: identifiers must differ between
    // installations, so the game's seed is not used).
    static std::string NewUuid();
    // Tests: forget the in-memory records.
    static void ResetForTests();
};

}  // namespace fletch
