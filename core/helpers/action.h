#pragma once
// Multicast callbacks (OnReturned, OnKilled, OnGameStateChanged, ...), raised synchronously.
//
//   Action<GameState> OnGameStateChanged;
//
//   // 1. Keep the handle and remove by it:
//   ActionHandle h = OnGameStateChanged.Add([](GameState s) { ... });
//   OnGameStateChanged.Remove(h);
//
//   // 2. Add with a token (usually `this`) and remove everything of that token at once,
//   //    e.g. in OnDestroy. A member function is added with its object as the token:
//   OnGameStateChanged.Add(this, &Hud::OnStateChanged);
//   OnGameStateChanged.RemoveAll(this);
//
//   // 3. Let a Subscription member remove the handler when it goes (RAII):
//   _stateSubscription = OnGameStateChanged.Subscribe([this](GameState s) { ... });
//
// Invoke calls the handlers in the order they were added. During a call:
//   - a handler that is removed (itself or another) before its turn is not called;
//   - a handler added is not called in this pass, only from the next Invoke on;
//   - handlers may invoke the same Action again (the inner pass sees the current list);
//   - a handler may destroy the object that owns the Action: the handler list stays alive
//     until the pass ends, and the rest of the pass still runs.
// An exception thrown by a handler ends the pass and reaches the caller of Invoke; the
// Action stays usable. Everything runs on the main thread; there is no locking.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace fletch {

// Names one handler added to an Action. A default handle names none.
struct ActionHandle {
    uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const ActionHandle&) const = default;
};

namespace detail {
class ActionStateBase {
public:
    virtual ~ActionStateBase() = default;
    virtual bool RemoveById(uint64_t id) = 0;
    virtual bool HasId(uint64_t id) const = 0;
};
}  // namespace detail

// Removes its handler from its Action when destroyed, reset or assigned over. Outliving the
// Action is fine: there is then nothing left to remove.
class Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::ActionStateBase> state, uint64_t id)
        : _state(std::move(state)), _id(id) {}
    ~Subscription() { Reset(); }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& o) noexcept : _state(std::move(o._state)), _id(o._id) { o._id = 0; }
    Subscription& operator=(Subscription&& o) noexcept {
        if (this != &o) {
            Reset();
            _state = std::move(o._state);
            _id = o._id;
            o._id = 0;
        }
        return *this;
    }

    // Removes the handler now (nothing when already removed).
    void Reset() {
        if (auto state = _state.lock(); state && _id != 0) state->RemoveById(_id);
        _state.reset();
        _id = 0;
    }
    // Forgets the handler without removing it.
    void Release() {
        _state.reset();
        _id = 0;
    }
    // True while the handler is still added to a living Action.
    bool IsActive() const {
        const auto state = _state.lock();
        return state && state->HasId(_id);
    }

private:
    std::weak_ptr<detail::ActionStateBase> _state;
    uint64_t _id = 0;
};

template <class... Args>
class Action {
public:
    using Handler = std::function<void(Args...)>;

    Action() = default;
    Action(const Action&) = delete;
    Action& operator=(const Action&) = delete;
    Action(Action&&) noexcept = default;
    Action& operator=(Action&&) noexcept = default;

    // Adds a handler; an empty std::function is refused (returns a default handle).
    ActionHandle Add(Handler handler) { return Add(nullptr, std::move(handler)); }
    // Adds a handler under a token, for RemoveAll(token).
    ActionHandle Add(const void* token, Handler handler) {
        if (!handler) return {};
        State& s = GetState();
        const uint64_t id = s.nextId++;
        s.entries.push_back(std::make_unique<Entry>(Entry{id, token, std::move(handler), true}));
        ++s.alive;
        return ActionHandle{id};
    }
    // Adds object->method, with the object as the token.
    template <class C>
    ActionHandle Add(C* object, void (C::*method)(Args...)) {
        if (!object || !method) return {};
        return Add(static_cast<const void*>(object),
                   [object, method](Args... args) { (object->*method)(args...); });
    }
    // Adds a handler that stays until the returned Subscription goes.
    [[nodiscard]] Subscription Subscribe(Handler handler) {
        const ActionHandle h = Add(std::move(handler));
        if (!h) return {};
        return Subscription(std::weak_ptr<detail::ActionStateBase>(_state), h.id);
    }

    // False when the handle names no handler of this Action (already removed, or none).
    bool Remove(ActionHandle handle) { return _state && _state->RemoveById(handle.id); }
    // Removes every handler added with this token; returns how many.
    size_t RemoveAll(const void* token) {
        if (!_state || !token) return 0;
        size_t removed = 0;
        for (auto& e : _state->entries) {
            if (e->alive && e->token == token) {
                _state->Kill(*e);
                ++removed;
            }
        }
        _state->CompactIfIdle();
        return removed;
    }
    void Clear() {
        if (!_state) return;
        for (auto& e : _state->entries)
            if (e->alive) _state->Kill(*e);
        _state->CompactIfIdle();
    }

    bool Empty() const { return !_state || _state->alive == 0; }
    size_t Count() const { return _state ? _state->alive : 0; }
    bool Contains(ActionHandle handle) const { return _state && _state->HasId(handle.id); }
    bool Contains(const void* token) const {
        if (!_state || !token) return false;
        for (const auto& e : _state->entries)
            if (e->alive && e->token == token) return true;
        return false;
    }

    void Invoke(Args... args) const {
        if (!_state || _state->alive == 0) return;
        // Holds the list alive even if a handler destroys this Action.
        const std::shared_ptr<State> keep = _state;
        State& s = *keep;
        const size_t count = s.entries.size();  // handlers added from here on wait
        ++s.depth;
        struct PassEnd {
            State& s;
            ~PassEnd() {
                --s.depth;
                s.CompactIfIdle();
            }
        } passEnd{s};
        // Entries are only appended while a pass runs, so indices below `count` stay put.
        for (size_t i = 0; i < count; ++i) {
            Entry* e = s.entries[i].get();
            if (e->alive) e->fn(args...);
        }
    }
    void operator()(Args... args) const { Invoke(args...); }

private:
    struct Entry {
        uint64_t id;
        const void* token;
        Handler fn;
        bool alive;
    };
    struct State final : detail::ActionStateBase {
        // unique_ptr: a handler being run must not move when another is added meanwhile.
        std::vector<std::unique_ptr<Entry>> entries;
        uint64_t nextId = 1;
        size_t alive = 0;
        int depth = 0;  // passes of Invoke running
        bool dirty = false;

        // Marks only: a running handler's captures must outlive its call.
        void Kill(Entry& e) {
            e.alive = false;
            --alive;
            dirty = true;
        }
        void CompactIfIdle() {
            if (depth > 0 || !dirty) return;
            std::erase_if(entries, [](const std::unique_ptr<Entry>& e) { return !e->alive; });
            dirty = false;
        }
        bool RemoveById(uint64_t id) override {
            if (id == 0) return false;
            for (auto& e : entries) {
                if (e->id == id && e->alive) {
                    Kill(*e);
                    CompactIfIdle();
                    return true;
                }
            }
            return false;
        }
        bool HasId(uint64_t id) const override {
            for (const auto& e : entries)
                if (e->id == id && e->alive) return true;
            return false;
        }
    };

    State& GetState() {
        if (!_state) _state = std::make_shared<State>();
        return *_state;
    }

    std::shared_ptr<State> _state;  // made on the first Add
};

}  // namespace fletch
