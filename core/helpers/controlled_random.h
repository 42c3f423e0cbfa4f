#pragma once
// A random bag: every item is drawn once per cycle, in random order, and the next cycle
// starts as soon as one ends. Two draws can repeat an item only across a cycle boundary.

#include "core/helpers/collection_extensions.h"

#include <utility>
#include <vector>

namespace fletch {

template <class T>
class ControlledRandom {
public:
    ControlledRandom() = default;
    // Copies the list; later changes to it do not reach the bag.
    explicit ControlledRandom(std::vector<T> items)
        : _refList(std::move(items)), _workingList(_refList) {}

    // Removes and returns a uniformly random item of the current cycle; refills the cycle
    // from the full list when that was its last item. An empty bag returns nothing (a
    // value-initialised T) every time.
    T GetRandom() {
        T item = ArrayExtensions::GetRandomAndRemove(_workingList);
        if (_workingList.empty()) _workingList = _refList;
        return item;
    }

    // The full list, and the items not drawn yet in this cycle.
    const std::vector<T>& RefList() const { return _refList; }
    const std::vector<T>& WorkingList() const { return _workingList; }

private:
    std::vector<T> _refList;
    std::vector<T> _workingList;
};

}  // namespace fletch
