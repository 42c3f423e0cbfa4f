#pragma once
// The primary pointer (mouse or first finger) and a few keys, as seen by one frame.
// Events are queued by the front end (or a test) and applied at the start of a frame.

#include <glm/vec2.hpp>

#include <cstdint>
#include <vector>

namespace engine {

enum class PointerAction : uint8_t { Down, Move, Up };

struct PointerEvent {
    PointerAction action;
    glm::vec2 position;  // screen pixels, origin top-left
};

enum class Key : uint16_t {
    Unknown, Escape, Space, Return, Tab, Backspace, Left, Right, Up, Down,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Num0, Num1, Num2, Num3, Num4, Num5, Num6, Num7, Num8, Num9,
    MouseRight,  // the secondary mouse button, reported as a key
    Count
};

struct KeyEvent {
    Key key;
    bool down;
};

struct InputState {
    bool held = false;          // the pointer is down this frame
    bool pressedThisFrame = false;
    bool releasedThisFrame = false;
    glm::vec2 position{0.0f};
    // Set by the interface when it took this frame's pointer (a button under the finger).
    bool consumedByUi = false;
    bool keys[static_cast<int>(Key::Count)] = {};
    bool keysDown[static_cast<int>(Key::Count)] = {};
    bool keysUp[static_cast<int>(Key::Count)] = {};
};

class Input {
public:
    static bool PointerHeld();
    static bool PointerPressed();   // went down this frame
    static bool PointerReleased();  // went up this frame
    static glm::vec2 PointerPosition();
    static bool PointerOverUi();
    static bool GetKey(Key k);
    static bool GetKeyDown(Key k);
    static bool GetKeyUp(Key k);
};

class Screen {
public:
    static int Width();
    static int Height();
};

}  // namespace engine
