#pragma once
// Character faces: an emotion value picks the face texture a character's head shows. The
// face lives in a small slot component on the head's mesh object; rendering reads the
// slot's texture name when it draws the head.

#include "core/helpers/enum_extensions.h"
#include "engine/core/object.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fletch {

// The main texture of one renderer's own material (each character has its own copy).
class FaceTextureSlot : public engine::Component {
public:
    // Empty: no texture.
    const std::string& MainTexture() const { return _mainTexture; }
    // Assigned in place: a face changes often in play and must not allocate each time.
    void SetMainTexture(std::string_view name) {
        _mainTexture.assign(name);
        ++_changes;
    }
    // Bumped on every change, so a renderer can tell when to look the texture up again.
    unsigned Changes() const { return _changes; }

private:
    std::string _mainTexture;
    unsigned _changes = 0;
};

template <NamedEnum T>
struct EmotionData {
    std::string Texture;  // texture name
    T EmotionType{};
};

template <NamedEnum T>
class Emotion {
public:
    Emotion() = default;
    Emotion(FaceTextureSlot* meshForChange, std::vector<EmotionData<T>> emotionDatas)
        : _meshForChange(meshForChange), _emotionDatas(std::move(emotionDatas)) {}

    // Shows the texture of the first entry for `emotion`; no entry shows none.
    void SetEmotion(T emotion) {
        FaceTextureSlot* slot = _meshForChange.Get();
        if (!slot) return;
        for (const EmotionData<T>& d : _emotionDatas) {
            if (d.EmotionType == emotion) {
                slot->SetMainTexture(d.Texture);
                return;
            }
        }
        slot->SetMainTexture({});
    }

    void SetMesh(FaceTextureSlot* slot) { _meshForChange = slot; }
    std::vector<EmotionData<T>>& Datas() { return _emotionDatas; }

private:
    engine::Ref<FaceTextureSlot> _meshForChange;
    std::vector<EmotionData<T>> _emotionDatas;
};

}  // namespace fletch
