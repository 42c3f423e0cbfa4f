/*
 * Turns a moment into quoted ISO 8601 text and back, in steps of 100 ns. Writing takes the
 * calendar fields and the offset from the system's time zone. Reading checks the first 19
 * characters by position, then an optional fraction and offset; with an offset the result comes
 * from calendar arithmetic, without one from `mktime` and the machine's zone.
 */
#include "core/prefs/date_text.h"

#include <cstdio>
#include <ctime>

namespace fletch {
namespace {

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
long long DaysFromCivil(int y, unsigned m, unsigned d) {
    // Years start in March here, so the leap day comes last. 1970-01-01 becomes year 1969: era 4,
    // yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 is 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// Accepts digits alone, no sign or blank. After false, `out` may be unset or hold a partial
// number.
bool Digits(std::string_view s, size_t pos, size_t n, int& out) {
    if (pos + n > s.size()) return false;
    out = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[pos + i];
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

}  // namespace

std::string WriteDateText(DateTime moment) {
    using namespace std::chrono;
    const auto ticks =
        duration_cast<duration<long long, std::ratio<1, 10000000>>>(moment.time_since_epoch());
    long long secs = ticks.count() / 10000000;
    long long frac = ticks.count() % 10000000;
    // Division truncates toward zero, so a moment one tick before 1970 gives 0 and -1; this makes
    // it -1 s and 9999999.
    if (frac < 0) {
        frac += 10000000;
        --secs;
    }
    const std::time_t t = static_cast<std::time_t>(secs);
    std::tm local{};
    localtime_r(&t, &local);
    const long off = local.tm_gmtoff;
    const char sign = off < 0 ? '-' : '+';
    const long aoff = off < 0 ? -off : off;
    char buf[64];
    std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02dT%02d:%02d:%02d.%07lld%c%02ld:%02ld\"",
                  local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, frac, sign, aoff / 3600, (aoff % 3600) / 60);
    return buf;
}

std::optional<DateTime> ReadDateText(std::string_view text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::nullopt;
    const std::string_view s = text.substr(1, text.size() - 2);
    int y, mo, d, h, mi, se;
    // The length test must precede `s[4]` and the later indexing, which check no bounds.
    if (!Digits(s, 0, 4, y) || s.size() < 19 || s[4] != '-' || !Digits(s, 5, 2, mo) ||
        s[7] != '-' || !Digits(s, 8, 2, d) || s[10] != 'T' || !Digits(s, 11, 2, h) ||
        s[13] != ':' || !Digits(s, 14, 2, mi) || s[16] != ':' || !Digits(s, 17, 2, se))
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || se > 60) return std::nullopt;
    size_t pos = 19;
    long long ticks = 0;  // 100 ns
    if (pos < s.size() && s[pos] == '.') {
        ++pos;
        int n = 0;
        while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
            // Digits past the seventh are dropped, not rounded; shorter fractions are padded
            // below, so ".5" becomes 5000000.
            if (n < 7) ticks = ticks * 10 + (s[pos] - '0');
            ++n;
            ++pos;
        }
        if (n == 0) return std::nullopt;
        for (int i = n; i < 7; ++i) ticks *= 10;
    }
    long long seconds;
    if (pos == s.size()) {
        // No offset: local time.
        std::tm tm{};
        tm.tm_year = y - 1900;
        tm.tm_mon = mo - 1;
        tm.tm_mday = d;
        tm.tm_hour = h;
        tm.tm_min = mi;
        tm.tm_sec = se;
        // -1 makes `mktime` work out whether daylight saving time applies.
        tm.tm_isdst = -1;
        seconds = static_cast<long long>(std::mktime(&tm));
    } else {
        long long offset = 0;
        if (s[pos] == 'Z' && pos + 1 == s.size()) {
            offset = 0;
        } else if ((s[pos] == '+' || s[pos] == '-') && pos + 6 == s.size() && s[pos + 3] == ':') {
            int oh, om;
            if (!Digits(s, pos + 1, 2, oh) || !Digits(s, pos + 4, 2, om) || oh > 14 || om > 59)
                return std::nullopt;
            // Subtracted below, since local time is UTC plus offset: 18:00 at -05:30 has offset
            // -19800 and is 23:30 UTC.
            offset = (oh * 3600LL + om * 60LL) * (s[pos] == '-' ? -1 : 1);
        } else {
            return std::nullopt;
        }
        seconds = DaysFromCivil(y, mo, d) * 86400LL + h * 3600LL + mi * 60LL + se - offset;
    }
    using namespace std::chrono;
    return DateTime(duration_cast<system_clock::duration>(
        duration<long long, std::ratio<1, 10000000>>(seconds * 10000000LL + ticks)));
}

}  // namespace fletch
