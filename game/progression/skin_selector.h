#pragma once
// Shows exactly one skin's models out of a list: SkinSelector<KillEffect> for bows,
// SkinSelector<HandType> for hands (the claim-gift page's displays, the hands' skins).

#include "engine/core/object.h"

#include <vector>

namespace fletch {

template <class T>
struct SkinSelectorDataOf {
    T Type{};
    std::vector<engine::SceneObject*> Visuals;  // shown only while this skin is selected
};

template <class T>
class SkinSelector {
public:
    using Data = SkinSelectorDataOf<T>;

    void SetData(std::vector<Data> data) { _skinSelectorData = std::move(data); }
    void Add(T type, std::vector<engine::SceneObject*> visuals) {
        _skinSelectorData.push_back({type, std::move(visuals)});
    }
    const std::vector<Data>& Datas() const { return _skinSelectorData; }

    // Every entry's visuals active exactly when its Type is `type`; the last matching entry
    // (the empty value when none matches: then every visual is hidden).
    const Data& SelectSkin(T type) {
        const Data* selected = &Empty();
        for (const Data& d : _skinSelectorData) {
            const bool match = d.Type == type;
            for (engine::SceneObject* o : d.Visuals)
                if (o) o->SetActive(match);
            if (match) selected = &d;
        }
        return *selected;
    }
    // The first entry of `type`, or the empty value.
    const Data& GetSkinSelectorData(T type) const {
        for (const Data& d : _skinSelectorData)
            if (d.Type == type) return d;
        return Empty();
    }
    void DisableAll() {
        for (const Data& d : _skinSelectorData)
            for (engine::SceneObject* o : d.Visuals)
                if (o) o->SetActive(false);
    }

private:
    static const Data& Empty() {
        static const Data empty;
        return empty;
    }
    std::vector<Data> _skinSelectorData;
};

}  // namespace fletch
