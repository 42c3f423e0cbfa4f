#pragma once
// Moments stored as text: a JSON string holding the local date and time in ISO 8601 with
// seven fractional digits and the local UTC offset, e.g. "2024-03-05T18:22:41.1234567+01:00"
// (double quotes included).

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace fletch {

using DateTime = std::chrono::system_clock::time_point;

// The quoted text of a moment, in the machine's local time zone.
std::string WriteDateText(DateTime moment);
// The moment, or nothing for an empty or malformed text. A text without an offset is read
// as local time; "Z" means UTC.
std::optional<DateTime> ReadDateText(std::string_view text);

}  // namespace fletch
