#pragma once
// Arrays and lists as growable lists, with random picks. In this game both are
// std::vector; the operations that fail for want of an element ("nothing") return a
// value-initialised element: nullptr for pointers, 0 for numbers, an empty string.
//
// Random picks draw from the engine's seeded generator (engine::Random), so a game is
// reproducible from its seed; an engine must be current.

#include "engine/core/random.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <type_traits>
#include <utility>
#include <vector>

namespace fletch {
namespace ArrayExtensions {

template <class T, class U>
void Add(std::vector<T>& array, U&& element) {
    array.push_back(std::forward<U>(element));
}

// Appends every element of any range (vector, span, initializer list, ...).
template <class T, class Range>
void AddRange(std::vector<T>& array, const Range& elements) {
    array.insert(array.end(), std::begin(elements), std::end(elements));
}

// Inserts before `index` (0..size; size appends). False, and no change, for an index
// outside that.
template <class T, class U>
bool Insert(std::vector<T>& array, int index, U&& element) {
    if (index < 0 || static_cast<size_t>(index) > array.size()) return false;
    array.insert(array.begin() + index, std::forward<U>(element));
    return true;
}

// Removes the first element equal to `element`; false when there is none.
template <class T, class U>
bool Remove(std::vector<T>& array, const U& element) {
    const auto it = std::find(array.begin(), array.end(), element);
    if (it == array.end()) return false;
    array.erase(it);
    return true;
}

// Ignores (returns false for) an index below 0 or not below the length.
template <class T>
bool RemoveAt(std::vector<T>& array, int index) {
    if (index < 0 || static_cast<size_t>(index) >= array.size()) return false;
    array.erase(array.begin() + index);
    return true;
}

// The element at `index`, removed; nothing for an index outside the array.
template <class T>
T GetAndRemove(std::vector<T>& array, int index) {
    if (index < 0 || static_cast<size_t>(index) >= array.size()) return T{};
    T element = std::move(array[index]);
    array.erase(array.begin() + index);
    return element;
}

template <class T>
T GetFirstAndRemove(std::vector<T>& array) {
    return GetAndRemove(array, 0);
}

template <class T>
T GetLastAndRemove(std::vector<T>& array) {
    if (array.empty()) return T{};
    T element = std::move(array.back());
    array.pop_back();
    return element;
}

// The last element; nothing when empty.
template <class T>
T GetLast(const std::vector<T>& array) {
    return array.empty() ? T{} : array.back();
}

// Length minus 1 (-1 when empty).
template <class T>
int LastIndex(const std::vector<T>& array) {
    return static_cast<int>(array.size()) - 1;
}

// The element at a random index in [0, length); nothing when empty.
template <class T>
T GetRandom(const std::vector<T>& array) {
    if (array.empty()) return T{};
    return array[engine::Random::Range(0, static_cast<int>(array.size()))];
}

// A random element, removed (the others keep their order); nothing when empty.
template <class T>
T GetRandomAndRemove(std::vector<T>& array) {
    if (array.empty()) return T{};
    return GetAndRemove(array, engine::Random::Range(0, static_cast<int>(array.size())));
}

namespace detail {
template <class T, class Draw>
void ShuffleWith(std::vector<T>& array, Draw&& draw) {
    for (size_t n = array.size(); n >= 2; --n) {
        const int j = draw(static_cast<int>(n));
        using std::swap;
        swap(array[static_cast<size_t>(j)], array[n - 1]);
    }
}
}  // namespace detail

// In place, every order equally likely: for n from the length down to 2, swap element
// n - 1 with one picked in [0, n). Draws from the engine's generator.
template <class T>
std::vector<T>& Shuffle(std::vector<T>& array) {
    detail::ShuffleWith(array, [](int n) { return engine::Random::Range(0, n); });
    return array;
}

// The same, drawing from `rng`.
template <class T>
std::vector<T>& Shuffle(std::vector<T>& array, engine::RandomGenerator& rng) {
    detail::ShuffleWith(array, [&rng](int n) { return rng.Range(0, n); });
    return array;
}

// Calls action(element) or action(element, index) for each element in order.
template <class T, class F>
void ForEach(std::vector<T>& array, F&& action) {
    for (size_t i = 0; i < array.size(); ++i) {
        if constexpr (std::is_invocable_v<F&, T&, int>)
            action(array[i], static_cast<int>(i));
        else
            action(array[i]);
    }
}
template <class T, class F>
void ForEach(const std::vector<T>& array, F&& action) {
    for (size_t i = 0; i < array.size(); ++i) {
        if constexpr (std::is_invocable_v<F&, const T&, int>)
            action(array[i], static_cast<int>(i));
        else
            action(array[i]);
    }
}

template <class T>
void Clear(std::vector<T>& array) {
    array.clear();
}

}  // namespace ArrayExtensions

namespace ListExtensions {

// Replaces the first element equal to `element` in place, or appends it.
template <class T, class U>
void ChangeOrAdd(std::vector<T>& list, U&& element) {
    const auto it = std::find(list.begin(), list.end(), element);
    if (it != list.end())
        *it = std::forward<U>(element);
    else
        list.push_back(std::forward<U>(element));
}

using ArrayExtensions::GetAndRemove;
using ArrayExtensions::GetLast;
using ArrayExtensions::GetLastAndRemove;
using ArrayExtensions::GetRandom;
using ArrayExtensions::GetRandomAndRemove;
using ArrayExtensions::LastIndex;
using ArrayExtensions::Shuffle;

}  // namespace ListExtensions
}  // namespace fletch
