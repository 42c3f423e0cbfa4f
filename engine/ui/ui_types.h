#pragma once
// Small value types shared by the interface: rectangles, 2-D affine maps, alignment, padding
// and the listener lists that buttons and toggles raise.

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// An axis-aligned rectangle: (x, y) is the minimum corner. In screen pixels the minimum corner
// is the top-left one (y grows downwards); in canvas units it is the bottom-left one.
struct UiRect {
    float x = 0, y = 0, width = 0, height = 0;

    glm::vec2 Min() const { return {x, y}; }
    glm::vec2 Max() const { return {x + width, y + height}; }
    glm::vec2 Size() const { return {width, height}; }
    glm::vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(glm::vec2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    bool operator==(const UiRect&) const = default;
};

// p' = x * p.x + y * p.y + t (the columns of a 2 x 3 matrix).
struct UiMatrix {
    glm::vec2 x{1, 0}, y{0, 1}, t{0, 0};

    glm::vec2 Apply(glm::vec2 p) const { return x * p.x + y * p.y + t; }
    glm::vec2 ApplyVector(glm::vec2 v) const { return x * v.x + y * v.y; }
    UiMatrix operator*(const UiMatrix& o) const {
        return {ApplyVector(o.x), ApplyVector(o.y), Apply(o.t)};
    }
    float Determinant() const { return x.x * y.y - y.x * x.y; }
    // Identity when the map is singular (an element scaled to zero).
    UiMatrix Inverse() const;
};

// Where content sits inside a rectangle (text, layout children).
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
// 0 = left, 0.5 = centre, 1 = right.
float AnchorX(TextAnchor a);
// 0 = lower, 0.5 = middle, 1 = upper.
float AnchorY(TextAnchor a);

// Inner margins of a layout group, canvas units.
struct UiPadding {
    float left = 0, right = 0, top = 0, bottom = 0;
};

// A list of listeners raised in the order they were added. A listener removed during a call is
// not called afterwards; one added during a call waits for the next call.
template <class... Args>
class UiEvent {
public:
    using Handler = std::function<void(Args...)>;

    UiEvent() = default;
    UiEvent(const UiEvent&) = delete;
    UiEvent& operator=(const UiEvent&) = delete;

    // Returns an id for RemoveListener (0 for an empty handler, which is not added).
    int AddListener(Handler handler) {
        if (!handler) return 0;
        const int id = _nextId++;
        _entries.push_back(std::make_unique<Entry>(Entry{id, std::move(handler), true}));
        return id;
    }
    bool RemoveListener(int id) {
        for (auto& e : _entries)
            if (e->alive && e->id == id) {
                e->alive = false;
                Compact();
                return true;
            }
        return false;
    }
    void RemoveAllListeners() {
        for (auto& e : _entries) e->alive = false;
        Compact();
    }
    size_t ListenerCount() const {
        size_t n = 0;
        for (const auto& e : _entries) n += e->alive ? 1 : 0;
        return n;
    }
    void Invoke(Args... args) {
        const size_t count = _entries.size();
        ++_depth;
        struct End {
            UiEvent& e;
            ~End() {
                --e._depth;
                e.Compact();
            }
        } end{*this};
        for (size_t i = 0; i < count; ++i) {
            Entry* e = _entries[i].get();
            if (e->alive) e->fn(args...);
        }
    }

private:
    struct Entry {
        int id;
        Handler fn;
        bool alive;
    };
    void Compact() {
        if (_depth == 0) std::erase_if(_entries, [](const auto& e) { return !e->alive; });
    }
    std::vector<std::unique_ptr<Entry>> _entries;  // stable addresses while a call runs
    int _nextId = 1;
    int _depth = 0;
};

}  // namespace engine
