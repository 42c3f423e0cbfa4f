#pragma once
// Deterministic record and replay of a session.
//
// A recording (--record FILE) is one JSON object per line:
//   {"recording": "fletch", "version": 1, "seed": 7, "step": 0.016666668,
//    "level": "", "screen": [540, 960],
//    "prefs": {"Level": {"type": "int", "value": 3}, ...}}   the start state
//                                                       ("level": the --level played, or "")
//   {"frame": 12, "pointer": "down", "x": 270.0, "y": 480.0}   input, by the frame it feeds
//   {"frame": 12, "key": 17, "down": true}
//   {"frame": 900, "level": 3, "hash": "8c1f0a..."}             after every level
//   {"frame": 4210, "end": true}
// "frame" counts the frames begun before the event is applied (Engine::GetTime().frameCount),
// so an event with frame F is queued just before frame F + 1 runs. Pointer positions are in
// pixels of the play area "screen"; a replay in a play area of another size scales them
// (the same shape replays the same game; another shape may differ, and the hashes say so). Every
// frame steps the recorded "step" of game time; the game's random source starts from "seed".
//
// A replay (--replay FILE) starts an in-memory store from "prefs", seeds the engine, queues
// the recorded events at their frames and compares the hash after every level with the
// recorded one, in order; the first level that differs (or that ends on another frame)
// stops the replay.
//
// The hash (GameStateHash) covers the stored level index, the current station, every
// enemy's position, rotation and life, the character's position and rotation, and every
// stored value except the date texts (which hold the wall-clock time of a claim).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Engine;
}

namespace fletch {

// FNV-1a over the game's state as described above; 0 before the Game scene is up.
uint64_t GameStateHash();

// Watches the game for level ends: the state turning to Win or Lose, looked at after
// every frame.
class LevelEndWatch {
public:
    // True once per level end, after the frame in which it happened.
    bool TakeLevelEnd();

private:
    int _last = -1;  // the state seen after the last frame
};

class SessionRecorder {
public:
    // Opens `path` and writes the start state (the current preference store). Nothing and an
    // error text when the file cannot be written.
    static std::unique_ptr<SessionRecorder> Start(const std::string& path, engine::Engine& engine,
                                                  uint64_t seed, float step,
                                                  const std::string& onlyLevel, std::string& error);
    ~SessionRecorder();
    // After every frame: writes the level hash when a level ended in it.
    void AfterFrame();
    // Writes the end line; false when a write failed on the way.
    bool Finish();

private:
    SessionRecorder() = default;
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

class SessionReplayer {
public:
    // Reads a recording; nothing and "FILE: line N: what is wrong" when it cannot be read.
    static std::unique_ptr<SessionReplayer> Load(const std::string& path, std::string& error);
    ~SessionReplayer();

    uint64_t Seed() const;
    float Step() const;
    // The one level the session played (--level), or empty.
    const std::string& OnlyLevel() const;
    // Opens an in-memory preference store holding the recorded start state.
    void OpenStartPrefs() const;
    // Before every frame: queues this frame's recorded events.
    void BeforeFrame(engine::Engine& engine);
    // After every frame: compares the hash when a level ended. Prints a line per level.
    void AfterFrame(engine::Engine& engine);
    // The recording is played to its end, or a level differed.
    bool IsDone() const;
    bool Diverged() const;
    // Prints the summary; the exit code (0: every hash matched).
    int Summary() const;

private:
    SessionReplayer() = default;
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace fletch
