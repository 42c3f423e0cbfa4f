#pragma once
// A weighted chance table. Each entry covers a stretch of the number line as long as its
// chance, laid end to end in the order added; a draw in [0.01, total] picks the entry whose
// stretch (start, end] holds it. Chances are relative weights (any non-negative float).
//
//   ChanceSelector<int> reward;            // value form
//   reward.AddChance(1.0f, 10);            // (0, 1]
//   reward.AddChance(3.0f, 50);            // (1, 4]
//   int coins = reward.GetRandom();
//
//   ChanceSelector<> effect;               // callback form
//   effect.AddChance(2.0f, [] { ... });
//   effect.SelectChance();
//
// The draw comes from the engine's seeded generator; an engine must be current. Because the
// draw starts at 0.01, an entry whose stretch lies wholly below 0.01 is never picked.

#include <glm/vec2.hpp>

#include <functional>
#include <utility>
#include <vector>

namespace fletch {

// One entry: Range.x = start, Range.y = end.
template <class T = void>
struct ChanceData {
    T Value{};
    glm::vec2 Range{0.0f};
};
template <>
struct ChanceData<void> {
    std::function<void()> OnSelected;
    glm::vec2 Range{0.0f};
};

namespace detail {
// The chance to use: a negative or NaN chance is logged as an error and counts as 0.
float CheckedChance(float chanceValue);
// Uniform in [0.01, total], both ends possible.
float DrawChance(float total);
template <class Data>
int FindChance(const std::vector<Data>& datas, float r) {
    for (size_t i = 0; i < datas.size(); ++i)
        if (datas[i].Range.x < r && r <= datas[i].Range.y) return static_cast<int>(i);
    return -1;
}
template <class Data>
glm::vec2 NextRange(const std::vector<Data>& datas, float chanceValue) {
    const float start = datas.empty() ? 0.0f : datas.back().Range.y;
    return {start, start + CheckedChance(chanceValue)};
}
}  // namespace detail

// Value form.
template <class T = void>
class ChanceSelector {
public:
    void AddChance(float chanceValue, T item) {
        const glm::vec2 range = detail::NextRange(_datas, chanceValue);
        _datas.push_back(ChanceData<T>{std::move(item), range});
    }

    // The value of the entry a draw picks; the first entry's value when the draw falls in
    // no entry; nothing (value-initialised T) when the table is empty.
    T GetRandom() const {
        if (_datas.empty()) return T{};
        const int index = IndexFor(detail::DrawChance(Total()));
        return _datas[index < 0 ? 0 : static_cast<size_t>(index)].Value;
    }

    // The entry a draw of `r` picks: the first with start < r <= end; -1 when none.
    int IndexFor(float r) const { return detail::FindChance(_datas, r); }
    // The end of the last entry (0 when empty).
    float Total() const { return _datas.empty() ? 0.0f : _datas.back().Range.y; }
    const std::vector<ChanceData<T>>& Datas() const { return _datas; }
    void Clear() { _datas.clear(); }

private:
    std::vector<ChanceData<T>> _datas;
};

// Callback form.
template <>
class ChanceSelector<void> {
public:
    void AddChance(float chanceValue, std::function<void()> onSelected);
    // Invokes the picked entry's callback; nothing when the draw falls in no entry or the
    // table is empty.
    void SelectChance() const;

    int IndexFor(float r) const { return detail::FindChance(_datas, r); }
    float Total() const { return _datas.empty() ? 0.0f : _datas.back().Range.y; }
    const std::vector<ChanceData<void>>& Datas() const { return _datas; }
    void Clear() { _datas.clear(); }

private:
    std::vector<ChanceData<void>> _datas;
};

}  // namespace fletch
