/*
 * Turns the command line into one Options value, or into an error text for the user. An optional
 * command word is read first, then the flags from left to right, each checked on its own as it is
 * met. Rules that join several flags wait until the loop is over, so the order in which flags are
 * typed does not matter to them. Defaults that depend on other flags are filled in among those
 * last checks, and each has to come after the values it looks at are settled.
 */
#include "app/options.h"

#include "core/prefs/date_text.h"

#include <cstdlib>

#include <charconv>

namespace fletch {
namespace {

// True only when the whole text is one decimal number that fits: "12x", " 12", "+12" and the empty
// text all fail, while "-5" passes, so callers check the sign themselves. On failure `out` may be
// unset or hold just the leading digits, so it must not be used.
bool ParseInt(const std::string& s, long long& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

}  // namespace

// A string literal, so the caller frees nothing. The defaults named in it, such as 600 frames and
// 1000 soak levels, are plain text: ParseOptions sets the real ones, and the two must be changed
// together. The text must not contain a closing parenthesis followed directly by a double quote,
// which would end the raw string.
const char* HelpText() {
    return R"(Usage: fletch [command] [options]

Commands:
  (none)              play the game in a window
  prefs dump          print every stored preference as one JSON object
  prefs reset         clear the preference store
  validate            check every data file and print each fault
  levels              print the opening list and the loop, a line per level, and totals
  soak                autoplay a long run headless (--levels N, default 1000) on an
                      in-memory store unless --prefs is given; prints the resident memory
                      after the first level and at the end

Options:
  --headless          run without a window or sound
  --frames N          stop after N frames (headless default: 600)
  --windowed WxH      window size in pixels (default: the largest portrait window the
                      display fits; headless 540x960); any shape: the game keeps its
                      portrait play area, with bars beside it in a wide window
  --fullscreen        start on the whole display (F11 switches back and forth)
  --notch TOP[,BOTTOM]
                      keep the interface clear of this many pixels at the top (and
                      bottom) edge, as on a phone with a notch
  --screenshot FILE   write the last frame as PNG (with --frames) and exit
  --prefs FILE        preference store (default $XDG_DATA_HOME/fletch/prefs.sqlite3)
  --data DIR          data folder (default: next to the executable)
  --analytics FILE    analytics event log (default $XDG_STATE_HOME/fletch/analytics.jsonl)
  --log-level LEVEL   debug, info, warning, error or off (default info)
  --seed N            seed of the game's random generator (default 1)
  --now ISO-8601      the game's clock starts at this local moment and runs on from there,
                      e.g. 2026-03-05T18:00:00, or with an offset (+01:00, Z)
  --step SECONDS      windowed: each frame advances this much game time (0.001 to 0.1)
                      instead of the real time between frames (repeatable screenshots)
  --sandbox NAME      run a demo scene instead of the game (ragdolls)
  --autoplay          the game plays itself by pressing the screen; prints a line per
                      level and a summary; exit 0 when every level was won
  --levels N          levels --autoplay plays (default: the opening levels; 1 with --level)
  --level NAME        play only the level of data/levels/NAME.json (window, headless or
                      --autoplay)
  --record FILE       write the session to FILE: the seed, the stored values at the start,
                      every input event with its frame and a hash of the game after every
                      level (a window then steps 1/60 s per frame unless --step says)
  --replay FILE       play a recording back (headless or in the window) on its own
                      in-memory store; stops at the first level whose hash differs
  --no-ads            no banner or interstitials; every rewarded offer pays at once
  --consent ANSWER    accept or decline: answers the consent question ahead (scripts)
  --help              this text
  --version           the version
)";
}

// Expects the arguments without the program name. Every nullopt return has set `error` first; on
// success `error` is left as it was. When a flag is repeated, the last one wins.
std::optional<Options> ParseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    size_t i = 0;
    // Moves `i` onto the flag's value, so the loop's own ++i then steps past it. The next argument
    // is taken whatever it looks like: in "--prefs --headless" the store's path is "--headless".
    // The pointer points into `args`, so nothing is copied.
    auto value = [&](const std::string& flag) -> const std::string* {
        if (i + 1 >= args.size()) {
            error = flag + " needs a value";
            return nullptr;
        }
        return &args[++i];
    };
    if (!args.empty()) {
        // Command words count only as the first argument; anywhere else they end up as an unknown
        // argument. `i` is left at the first argument after the command, which is 2 for prefs with
        // its second word.
        if (args[0] == "prefs") {
            if (args.size() < 2 || (args[1] != "dump" && args[1] != "reset")) {
                error = "prefs needs \"dump\" or \"reset\"";
                return std::nullopt;
            }
            o.command = args[1] == "dump" ? Command::PrefsDump : Command::PrefsReset;
            i = 2;
        } else if (args[0] == "validate") {
            o.command = Command::Validate;
            i = 1;
        } else if (args[0] == "levels") {
            o.command = Command::Levels;
            i = 1;
        } else if (args[0] == "soak") {
            // A long headless autoplay run on its own store, with the memory at both ends.
            o.soak = true;
            // soak sets switches rather than a command of its own, so the rules for --headless and
            // --autoplay further down apply to it as well.
            o.headless = true;
            o.autoplay = true;
            i = 1;
        }
    }
    for (; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Parsing goes on after this, so a bad argument later on is still reported instead of the
        // help. --help, --version and --sandbox each replace the command chosen before them.
        if (a == "--help" || a == "-h") {
            o.command = Command::Help;
        } else if (a == "--version") {
            o.command = Command::Version;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--frames") {
            const std::string* v = value(a);
            long long n;
            if (!v) return std::nullopt;
            // `n` has no value until ParseInt succeeds, so ParseInt must stay the first test. The
            // upper bound keeps the cast to int below from overflowing; 0 is accepted.
            if (!ParseInt(*v, n) || n < 0 || n > 100000000) {
                error = "--frames needs a whole number of frames, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.frames = static_cast<int>(n);
        } else if (a == "--windowed") {
            const std::string* v = value(a);
            if (!v) return std::nullopt;
            const size_t x = v->find('x');
            long long w, h;
            // "540x960" splits at index 3 into "540" and "960". The npos test has to come first,
            // because npos + 1 wraps to 0 and the height would be read from the whole text. A
            // second x, as in "540x960x2", fails in ParseInt.
            if (x == std::string::npos || !ParseInt(v->substr(0, x), w) ||
                !ParseInt(v->substr(x + 1), h) || w < 64 || h < 64 || w > 8192 || h > 8192) {
                error = "--windowed needs WIDTHxHEIGHT in pixels (64 to 8192), not \"" + *v + "\"";
                return std::nullopt;
            }
            o.windowWidth = static_cast<int>(w);
            o.windowHeight = static_cast<int>(h);
            // While fitWindow is set, main passes 0 by 0 to the window instead of this size.
            o.fitWindow = false;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--notch") {
            const std::string* v = value(a);
            if (!v) return std::nullopt;
            const size_t comma = v->find(',');
            long long top = 0, bottom = 0;
            // Without a comma substr(0, npos) is the whole text and bottom stays 0; "40,20" gives
            // 40 and 20. "40," is refused, since the part after the comma is empty.
            const bool ok = ParseInt(v->substr(0, comma), top) &&
                            (comma == std::string::npos || ParseInt(v->substr(comma + 1), bottom));
            if (!ok || top < 0 || bottom < 0 || top > 1000 || bottom > 1000) {
                error = "--notch needs TOP or TOP,BOTTOM in pixels (0 to 1000), not \"" + *v + "\"";
                return std::nullopt;
            }
            o.notchTop = static_cast<int>(top);
            o.notchBottom = static_cast<int>(bottom);
        } else if (a == "--seed") {
            const std::string* v = value(a);
            long long n;
            if (!v) return std::nullopt;
            // The seed is read as a signed number, so its largest value is that of long long, not
            // of uint64_t.
            if (!ParseInt(*v, n) || n < 0) {
                error = "--seed needs a whole number, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--now") {
            const std::string* v = value(a);
            if (!v) return std::nullopt;
            std::string text = *v;
            // "2026-03-05" has 10 characters and becomes "2026-03-05T12:00:00". Only the copy is
            // changed, so the error message shows what was typed.
            if (text.size() == 10) text += "T12:00:00";  // a bare date: its noon
            const auto moment = fletch::ReadDateText("\"" + text + "\"");
            if (!moment) {
                error = "--now needs a date and time like 2026-03-05T18:00:00, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.now = *moment;
        } else if (a == "--step") {
            const std::string* v = value(a);
            if (!v) return std::nullopt;
            char* end = nullptr;
            const float f = std::strtof(v->c_str(), &end);
            // `end` must reach the end of the text, which refuses "0.1s". The range is written as
            // a negated "inside" test because every comparison with NaN is false: "nan" is refused
            // here, but would pass a test for "below or above".
            if (v->empty() || end != v->c_str() + v->size() || !(f >= 0.001f && f <= 0.1f)) {
                error = "--step needs seconds per frame from 0.001 to 0.1, not \"" + *v + "\"";
                return std::nullopt;
            }
            o.step = f;
        } else if (a == "--autoplay") {
            o.autoplay = true;
        } else if (a == "--no-ads") {
            o.noAds = true;
        } else if (a == "--consent") {
            const std::string* v = value(a);
            if (!v) return std::nullopt;
            // main takes every non-empty answer other than "accept" as a refusal, so a misspelt
            // one has to be stopped here.
            if (*v != "accept" && *v != "decline") {
                error = "--consent needs \"accept\" or \"decline\", not \"" + *v + "\"";
                return std::nullopt;
            }
            o.consent = *v;
        } else if (a == "--levels") {
            const std::string* v = value(a);
            long long n;
            if (!v) return std::nullopt;
            // The minimum of 1 lets a count below 1 mean "not given" in the checks after the loop.
            if (!ParseInt(*v, n) || n < 1 || n > 100000) {
                error = "--levels needs a whole number of levels (1 or more), not \"" + *v + "\"";
                return std::nullopt;
            }
            o.autoplayLevels = static_cast<int>(n);
        } else if (a == "--sandbox") {
            const std::string* v = value(a);
            if (!v) return std::nullopt;
            if (*v != "ragdolls") {
                error = "unknown sandbox \"" + *v + "\" (there is: ragdolls)";
                return std::nullopt;
            }
            o.command = Command::Sandbox;
            o.sandbox = *v;
        } else if (a == "--prefs" || a == "--data" || a == "--analytics" || a == "--screenshot" ||
                   a == "--log-level" || a == "--level" || a == "--record" || a == "--replay") {
            // `a` still refers to the flag after value() has moved `i`, so the comparisons below
            // see the flag and not its value.
            const std::string* v = value(a);
            if (!v) return std::nullopt;
            // An empty value is refused because main reads an empty string in these options as
            // "not given".
            if (v->empty()) {
                error = a + " needs a non-empty value";
                return std::nullopt;
            }
            if (a == "--prefs") o.prefsPath = *v;
            if (a == "--data") o.dataDir = *v;
            if (a == "--analytics") o.analyticsPath = *v;
            if (a == "--screenshot") o.screenshotPath = *v;
            if (a == "--log-level") o.logLevel = *v;
            if (a == "--level") o.level = *v;
            if (a == "--record") o.recordPath = *v;
            if (a == "--replay") o.replayPath = *v;
        } else {
            error = "unknown argument \"" + a + "\" (see --help)";
            return std::nullopt;
        }
    }
    // Runs before the next check, which it passes because soak has already switched autoplay on.
    // "soak --levels 50" keeps its 50.
    if (o.soak && o.autoplayLevels < 1) o.autoplayLevels = 1000;
    if (o.autoplayLevels > 0 && !o.autoplay) {
        error = "--levels goes with --autoplay";
        return std::nullopt;
    }
    if (o.autoplay && o.command == Command::Sandbox) {
        error = "--autoplay plays the game, not a sandbox";
        return std::nullopt;
    }
    if (o.headless && !o.screenshotPath.empty()) {
        // Without a window there is no picture to write.
        error = "--screenshot needs a window; it cannot go with --headless";
        return std::nullopt;
    }
    // main takes the seed and the level from the recording, so a --level beside it would be
    // overridden. soak is refused here too, through its autoplay switch.
    if (!o.replayPath.empty() && (o.autoplay || !o.recordPath.empty() || !o.level.empty() ||
                                  o.command == Command::Sandbox)) {
        error =
            "--replay plays a recording; it cannot go with --autoplay, --record, --level or "
            "--sandbox";
        return std::nullopt;
    }
    // Catches what the check above lets through, such as --record with --sandbox, or either flag
    // with validate or levels.
    if ((!o.replayPath.empty() || !o.recordPath.empty()) && o.command != Command::Play) {
        error = "--record and --replay go with playing the game";
        return std::nullopt;
    }
    // A recording steps a fixed time per frame, so that its frames can be played back.
    if (!o.recordPath.empty() && o.step <= 0.0f) o.step = 1.0f / 60.0f;
    // The autoplayer runs until its levels are played.
    if (o.headless && o.frames < 0 && !o.autoplay && o.replayPath.empty()) o.frames = 600;
    // `frames` can still be negative here for a window, an autoplayer or a replay. The windowed
    // loop takes that as no frame limit, and the headless autoplayer puts its own cap in its
    // place.
    return o;
}

}  // namespace fletch
