#pragma once
// A label that cycles through a few texts ("LOADING", "LOADING.", ...) for as long as it
// exists.

#include "engine/core/object.h"
#include "engine/tween/tween.h"

#include <string>
#include <vector>

namespace engine {
class Text;
}

namespace fletch {

class LoadingIndicator : public engine::Behaviour {
public:
    engine::Text* _text = nullptr;  // the text on this object when unset
    std::vector<std::string> _loadingTexts{"LOADING", "LOADING.", "LOADING..", "LOADING..."};
    float _delayChangeTexts = 0.15f;  // seconds (real time) each text stays, > 0

protected:
    void Start() override;
    void OnDestroy() override;

private:
    engine::Sequence _sequenceLoading;
};

}  // namespace fletch
