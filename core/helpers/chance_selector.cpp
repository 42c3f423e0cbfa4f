/*
 * Builds a weighted table of callbacks and runs one by random draw. AddChance starts each stretch
 * where the previous one ended; SelectChance draws up to the table's total and looks up the
 * stretch holding the result.
 */
#include "core/helpers/chance_selector.h"

#include "engine/core/log.h"
#include "engine/core/random.h"

namespace fletch {
namespace detail {

float CheckedChance(float chanceValue) {
    // NaN fails this comparison too, so it is refused along with negatives.
    if (chanceValue >= 0.0f) return chanceValue;
    engine::Log::Error("ChanceSelector: chance {} refused (must be 0 or more); counted as 0",
                       chanceValue);
    return 0.0f;
}

float DrawChance(float total) {
    return engine::Random::Range(0.01f, total);
}

}  // namespace detail

void ChanceSelector<void>::AddChance(float chanceValue, std::function<void()> onSelected) {
    const glm::vec2 range = detail::NextRange(_datas, chanceValue);
    _datas.push_back(ChanceData<void>{std::move(onSelected), range});
}

void ChanceSelector<void>::SelectChance() const {
    if (_datas.empty()) return;
    const int index = IndexFor(detail::DrawChance(Total()));
    // When every chance is 0, all stretches are empty and no draw fits.
    if (index < 0) return;
    // A copy: the callback may clear or refill this selector.
    const std::function<void()> selected = _datas[static_cast<size_t>(index)].OnSelected;
    if (selected) selected();
}

}  // namespace fletch
