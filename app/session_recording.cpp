/*
 * Records a session's input to a text file and plays it back, checking that the game reaches the
 * same state. Start writes the start state and hooks the engine's input callbacks, so events reach
 * the file as they are queued; Load parses that file into events keyed by frame and a list of
 * level hashes. Around each frame of a replay, BeforeFrame queues the input and AfterFrame
 * compares GameStateHash with the next recorded hash. Both sides detect level ends with their own
 * LevelEndWatch and read the same engine frame counter, so a frame number means the same moment in
 * both.
 */
#include "app/session_recording.h"

#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/transform.h"
#include "engine/prefs/prefs.h"
#include "game/enemies/enemy.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_preset.h"
#include "game/player/main_character.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <glm/gtc/quaternion.hpp>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>

namespace fletch {
namespace {

using Json = nlohmann::json;

// Written to the header and compared for equality in Load, so raising it makes this build refuse
// recordings made before.
constexpr int kVersion = 1;

// The texts that hold the wall-clock time of a claim or a prompt: they differ between two
// runs of the same session and stay out of the hash.
bool IsDateKey(const std::string& key) {
    return key == PrefsKeyName(PrefsKey::LastDateClaimDailyReward) ||
           key == PrefsKeyName(PrefsKey::RateUsDateShow);
}

// Running 64-bit hash over raw bytes. Floats are hashed by their bits, so the smallest difference
// in a position changes the result. Value takes the object's own memory, so pass plain numbers: a
// struct's padding or a pointer's address could differ between equal states.
class Fnv {
public:
    void Bytes(const void* data, size_t size) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            _h ^= p[i];
            _h *= 1099511628211ull;
        }
    }
    template <class T>
    void Value(const T& v) {
        Bytes(&v, sizeof v);
    }
    void Vec(const glm::vec3& v) {
        for (int i = 0; i < 3; ++i) Value(v[i]);
    }
    void Quat(const glm::quat& q) {
        for (int i = 0; i < 4; ++i) Value(q[i]);
    }
    void Text(const std::string& s) {
        // The length goes in first so neighbouring texts cannot run together: "ab" then "c" hashes
        // differently from "a" then "bc".
        Value(s.size());
        Bytes(s.data(), s.size());
    }
    uint64_t Get() const { return _h; }

private:
    uint64_t _h = 14695981039346656037ull;
};

const char* PointerName(engine::PointerAction a) {
    switch (a) {
        case engine::PointerAction::Down:
            return "down";
        case engine::PointerAction::Move:
            return "move";
        case engine::PointerAction::Up:
            return "up";
    }
    // Reached only for a value outside the three cases; Load likewise reads a name it does not
    // know as a move.
    return "move";
}

std::string Hex(uint64_t h) {
    // Padded to 16 digits, so equal hashes give equal texts and the replayer can compare strings.
    return fmt::format("{:016x}", h);
}

}  // namespace

// Feeds the values in a fixed order, and the result depends on that order. Adding, dropping or
// reordering a value here changes the hash, so recordings made before the change no longer match.
uint64_t GameStateHash() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return 0;
    Fnv h;
    // The cast matters because Value hashes the bytes of whatever type it is given; this way the
    // level goes in as a plain int.
    h.Value(static_cast<int>(PrefsContainer::Level));
    h.Value(static_cast<int>(gm->GetGameState()));
    if (LevelManager* lm = gm->GetLevelManager()) {
        if (Level* level = lm->CurrentLevel().GetLevel<Level>()) {
            h.Value(level->CurrentPressetIndex());
            for (const LevelPreset* station : level->LevelPresets()) {
                // Empty slots add nothing to the hash, neither here nor for enemies below.
                if (!station) continue;
                for (const Enemy* e : station->Enemies()) {
                    if (!e) continue;
                    h.Vec(e->GetTransform().Position());
                    h.Quat(e->GetTransform().Rotation());
                    h.Value(e->IsLive());
                }
            }
        }
    }
    if (MainCharacter* c = gm->GetMainCharacter()) {
        h.Vec(c->GetTransform().Position());
        h.Quat(c->GetTransform().Rotation());
    }
    engine::PrefsStore& store = engine::Prefs::Current();
    for (const std::string& key : store.Keys()) {
        if (IsDateKey(key)) continue;
        h.Text(key);
        // Hashing by type reads each value through its matching getter; a key without a known type
        // is hashed as text.
        switch (store.TypeOf(key).value_or(engine::PrefsType::String)) {
            case engine::PrefsType::Int:
                h.Value(store.GetInt64(key).value_or(0));
                break;
            case engine::PrefsType::Float:
                h.Value(store.GetFloat(key));
                break;
            case engine::PrefsType::String:
                h.Text(store.GetString(key));
                break;
        }
    }
    return h.Get();
}

// Detects the change of state, not the state itself: frames seen as Win, Win, other, Win give
// true, false, false, true. Each call overwrites the remembered state, so call it once per frame;
// a second call in the same frame returns false. Without a GameManager the state counts as -1,
// which is no level end.
bool LevelEndWatch::TakeLevelEnd() {
    GameManager* gm = GameManager::Instance();
    const int state = gm ? static_cast<int>(gm->GetGameState()) : -1;
    const bool ended = state != _last && (state == static_cast<int>(GameState::Win) ||
                                          state == static_cast<int>(GameState::Lose));
    _last = state;
    return ended;
}

// ---- SessionRecorder ----

struct SessionRecorder::Impl {
    engine::Engine* engine = nullptr;
    std::ofstream out;
    LevelEndWatch watch;
    bool ok = true;

    void Line(const Json& j) {
        // An indent of -1 keeps the object on one line, which Load relies on as it parses line by
        // line. The replace handler substitutes invalid UTF-8 instead of throwing.
        out << j.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
        // Flushed per line so that the input up to a crash is already handed to the file, and so
        // that a write error shows in the stream state checked next.
        out.flush();
        // Stays false after the first failure; Finish reports it at the end.
        ok = ok && static_cast<bool>(out);
    }
    uint64_t Frame() const { return engine->GetTime().frameCount; }
};

std::unique_ptr<SessionRecorder> SessionRecorder::Start(const std::string& path,
                                                        engine::Engine& engine, uint64_t seed,
                                                        float step, const std::string& onlyLevel,
                                                        std::string& error) {
    std::unique_ptr<SessionRecorder> r(new SessionRecorder());
    r->_impl = std::make_unique<Impl>();
    Impl& impl = *r->_impl;
    impl.engine = &engine;
    impl.out.open(path, std::ios::trunc);
    if (!impl.out) {
        error = fmt::format("{}: cannot write the recording: {}", path, std::strerror(errno));
        return nullptr;
    }
    Json header = {{"recording", "fletch"},
                   {"version", kVersion},
                   {"seed", seed},
                   {"step", step},
                   {"level", onlyLevel},
                   {"screen", {engine.ScreenWidth(), engine.ScreenHeight()}},
                   {"prefs", Json::parse(engine::Prefs::Current().DumpJson())}};
    impl.Line(header);
    // The callbacks hold a pointer to the heap-allocated Impl, which stays at its address when the
    // returned unique_ptr is moved.
    Impl* self = &impl;
    engine.onPointerQueued = [self](const engine::PointerEvent& e) {
        self->Line({{"frame", self->Frame()},
                    {"pointer", PointerName(e.action)},
                    {"x", e.position.x},
                    {"y", e.position.y}});
    };
    engine.onKeyQueued = [self](const engine::KeyEvent& e) {
        self->Line({{"frame", self->Frame()}, {"key", static_cast<int>(e.key)}, {"down", e.down}});
    };
    return r;
}

// Unhooks the callbacks, which would otherwise point to a freed Impl. The engine therefore has to
// outlive the recorder.
SessionRecorder::~SessionRecorder() {
    if (_impl && _impl->engine) {
        _impl->engine->onPointerQueued = nullptr;
        _impl->engine->onKeyQueued = nullptr;
    }
}

void SessionRecorder::AfterFrame() {
    if (!_impl->watch.TakeLevelEnd()) return;
    // Taken after the frame has run, the same point at which the replayer reads its counter and
    // hash, so the two can be compared directly.
    _impl->Line({{"frame", _impl->Frame()},
                 {"level", static_cast<int>(PrefsContainer::Level)},
                 {"hash", Hex(GameStateHash())}});
}

bool SessionRecorder::Finish() {
    // This frame becomes the replay's endFrame, and Load rejects a recording without this line, so
    // call Finish before destroying the recorder.
    _impl->Line({{"frame", _impl->Frame()}, {"end", true}});
    return _impl->ok;
}

// ---- SessionReplayer ----

struct SessionReplayer::Impl {
    struct Event {
        // Selects which of the two members below is filled; the other keeps its defaults.
        bool isKey = false;
        engine::PointerEvent pointer{};
        engine::KeyEvent key{};
    };
    struct LevelHash {
        uint64_t frame = 0;
        int level = 0;
        std::string hash;
    };
    uint64_t seed = 1;
    float step = 1.0f / 60.0f;
    std::string onlyLevel;
    // Stays zero when the header has no "screen", and BeforeFrame then leaves positions unscaled.
    glm::vec2 screen{0.0f};  // the play area the pointer positions were taken in
    Json prefs;
    // A multimap keeps entries with equal keys in insertion order, so a down and an up on the same
    // frame are replayed in the order they were recorded.
    std::multimap<uint64_t, Event> events;
    std::vector<LevelHash> levels;
    uint64_t endFrame = 0;

    LevelEndWatch watch;
    // Both the count of levels that matched and the index in levels of the next one expected.
    size_t matched = 0;
    bool diverged = false;
    bool done = false;
};

std::unique_ptr<SessionReplayer> SessionReplayer::Load(const std::string& path,
                                                       std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = fmt::format("{}: cannot read the recording: {}", path, std::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<SessionReplayer> r(new SessionReplayer());
    r->_impl = std::make_unique<Impl>();
    Impl& impl = *r->_impl;
    int lineNumber = 0;
    bool ended = false;
    // Reads lineNumber by reference, so the message names the line being parsed. The nullptr it
    // returns converts to Load's result, and the half-filled replayer is destroyed on return.
    auto fail = [&](const std::string& problem) {
        error = fmt::format("{}: line {}: {}", path, lineNumber, problem);
        return nullptr;
    };
    try {
        for (std::string text; std::getline(in, text);) {
            ++lineNumber;
            // Blank lines are skipped but still counted, so error messages keep the file's real
            // line numbers.
            if (text.empty()) continue;
            const Json j = Json::parse(text);
            if (!j.is_object()) return fail("expected an object");
            if (lineNumber == 1) {
                if (j.value("recording", "") != "fletch")
                    return fail("not a fletch recording (no \"recording\": \"fletch\")");
                if (j.at("version").get<int>() != kVersion)
                    return fail(fmt::format("version {} is not known to this build (it reads {})",
                                            j.at("version").get<int>(), kVersion));
                impl.seed = j.at("seed").get<uint64_t>();
                impl.step = j.at("step").get<float>();
                // Written as a negated range so that a NaN would fail as well. A step of 1/60,
                // about 0.0167, passes; 0.2 is refused.
                if (!(impl.step >= 0.001f && impl.step <= 0.1f))
                    return fail("step must be from 0.001 to 0.1 seconds");
                impl.onlyLevel = j.value("level", "");
                if (j.contains("screen"))
                    impl.screen = {j.at("screen").at(0).get<float>(),
                                   j.at("screen").at(1).get<float>()};
                impl.prefs = j.at("prefs");
                if (!impl.prefs.is_object()) return fail("prefs: expected an object");
                continue;
            }
            const uint64_t frame = j.at("frame").get<uint64_t>();
            if (j.contains("pointer")) {
                Impl::Event e;
                const std::string action = j.at("pointer").get<std::string>();
                e.pointer.action = action == "down" ? engine::PointerAction::Down
                                   : action == "up" ? engine::PointerAction::Up
                                                    : engine::PointerAction::Move;
                e.pointer.position = {j.at("x").get<float>(), j.at("y").get<float>()};
                impl.events.emplace(frame, e);
            } else if (j.contains("key")) {
                Impl::Event e;
                e.isKey = true;
                const int key = j.at("key").get<int>();
                // Checked before the cast, so that no number outside the enum becomes a Key; Count
                // itself is already out of range.
                if (key < 0 || key >= static_cast<int>(engine::Key::Count))
                    return fail(fmt::format("key {} is not a known key", key));
                e.key = {static_cast<engine::Key>(key), j.at("down").get<bool>()};
                impl.events.emplace(frame, e);
            } else if (j.contains("level")) {
                impl.levels.push_back(
                    {frame, j.at("level").get<int>(), j.at("hash").get<std::string>()});
            } else if (j.contains("end")) {
                impl.endFrame = frame;
                ended = true;
            } else {
                return fail("neither an event, a level hash nor the end");
            }
        }
    } catch (const Json::exception& e) {
        // Malformed JSON, a missing field and a wrong type all throw from the library and end here
        // with their line number.
        return fail(e.what());
    }
    if (lineNumber == 0) return fail("the recording is empty");
    if (!ended) {
        ++lineNumber;
        return fail("the recording has no end line (was the recording cut short?)");
    }
    return r;
}

SessionReplayer::~SessionReplayer() = default;

uint64_t SessionReplayer::Seed() const {
    return _impl->seed;
}
float SessionReplayer::Step() const {
    return _impl->step;
}
const std::string& SessionReplayer::OnlyLevel() const {
    return _impl->onlyLevel;
}

// Restores each entry by its recorded type, so the hash reads it back through the same getter as
// in the recorded session.
void SessionReplayer::OpenStartPrefs() const {
    engine::PrefsStore& store = engine::Prefs::OpenInMemory();
    for (const auto& [key, entry] : _impl->prefs.items()) {
        const std::string type = entry.value("type", "");
        const Json& value = entry.at("value");
        if (type == "int") store.SetInt(key, value.get<int>());
        if (type == "float") store.SetFloat(key, value.get<float>());
        if (type == "string") store.SetString(key, value.get<std::string>());
    }
}

void SessionReplayer::BeforeFrame(engine::Engine& engine) {
    const uint64_t frame = engine.GetTime().frameCount;
    // Matches the exact frame number, so this has to run once before each frame: a skipped call
    // loses that frame's events, a repeated one queues them twice.
    const auto [from, to] = _impl->events.equal_range(frame);
    for (auto it = from; it != to; ++it) {
        if (it->second.isKey) {
            engine.QueueKey(it->second.key);
            continue;
        }
        // A window of another size shows the same screen scaled: so is the finger.
        engine::PointerEvent e = it->second.pointer;
        // Each axis scales by its own ratio: recorded at 540 x 960 and replayed at 1080 x 1920,
        // the point (270, 480) becomes (540, 960). The check also prevents a division by zero.
        if (_impl->screen.x > 0 && _impl->screen.y > 0) {
            e.position *= glm::vec2(static_cast<float>(engine.ScreenWidth()),
                                    static_cast<float>(engine.ScreenHeight())) /
                          _impl->screen;
        }
        engine.QueuePointer(e);
    }
}

// Compares a level end first and tests for the end of the recording second, so a level that ends
// on the last frame still counts as matched.
void SessionReplayer::AfterFrame(engine::Engine& engine) {
    Impl& impl = *_impl;
    if (impl.done) return;
    const uint64_t frame = engine.GetTime().frameCount;
    if (impl.watch.TakeLevelEnd()) {
        const int level = PrefsContainer::Level;
        const std::string hash = Hex(GameStateHash());
        // Every recorded level has been matched already, so there is no entry left to compare this
        // one with.
        if (impl.matched >= impl.levels.size()) {
            std::printf(
                "replay: level %d ended at frame %llu, after the last level of the "
                "recording; the replay differs from the recording\n",
                level, static_cast<unsigned long long>(frame));
            impl.diverged = impl.done = true;
            return;
        }
        const Impl::LevelHash& want = impl.levels[impl.matched];
        // Frame, level and hash must all agree; a level reached one frame late is a difference
        // even if its hash is equal.
        if (want.frame != frame || want.level != level || want.hash != hash) {
            std::printf(
                "replay: level %d differs from the recording: recorded level %d at frame "
                "%llu with hash %s, replayed level %d at frame %llu with hash %s; "
                "stopping here\n",
                want.level, want.level, static_cast<unsigned long long>(want.frame),
                want.hash.c_str(), level, static_cast<unsigned long long>(frame), hash.c_str());
            // Setting done along with diverged makes later calls return at once, so only the first
            // difference is printed.
            impl.diverged = impl.done = true;
            return;
        }
        ++impl.matched;
        std::printf("replay: level %d at frame %llu, hash %s matches\n", level,
                    static_cast<unsigned long long>(frame), hash.c_str());
        // Shows progress right away even when stdout is buffered, as in a pipe.
        std::fflush(stdout);
    }
    if (frame >= impl.endFrame) {
        impl.done = true;
        // Catches a level that ended in the recording but not here: with three recorded and two
        // matched, levels[2] is the one reported.
        if (impl.matched < impl.levels.size()) {
            const Impl::LevelHash& want = impl.levels[impl.matched];
            std::printf(
                "replay: level %d differs from the recording: it ended at frame %llu "
                "there, not in the replay; stopping here\n",
                want.level, static_cast<unsigned long long>(want.frame));
            impl.diverged = true;
        }
    }
}

bool SessionReplayer::IsDone() const {
    return _impl->done;
}
bool SessionReplayer::Diverged() const {
    return _impl->diverged;
}

// Call it once IsDone() is true, since it looks only at the diverged flag. A difference returns 1
// without printing, because AfterFrame has already described it.
int SessionReplayer::Summary() const {
    if (_impl->diverged) return 1;
    std::printf("replay: %zu level%s, every hash matches the recording (%llu frames)\n",
                _impl->matched, _impl->matched == 1 ? "" : "s",
                static_cast<unsigned long long>(_impl->endFrame));
    return 0;
}

}  // namespace fletch
