#pragma once
// Component lookups over arrays of scene objects or components.

#include "engine/core/object.h"

#include <vector>

namespace fletch::ArrayExtensions {

// The component C of each element's object, index for index: nullptr where an element is
// null or its object has no C. Elements are scene objects or components.
template <class C, class E>
std::vector<C*> GetComponents(const std::vector<E*>& elements) {
    std::vector<C*> out;
    out.reserve(elements.size());
    for (E* element : elements)
        out.push_back(element ? element->template GetComponent<C>() : nullptr);
    return out;
}

}  // namespace fletch::ArrayExtensions

namespace fletch::ListExtensions {
using ArrayExtensions::GetComponents;
}  // namespace fletch::ListExtensions
