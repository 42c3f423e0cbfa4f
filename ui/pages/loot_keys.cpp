/*
 * Draws a row of key slots from plain shapes and keeps the gold keys in it equal to the count in
 * the LootKeysManager. Create only builds the objects; Init must follow to subscribe to the count
 * and, unless the indicator always shows, to the game state. A new count runs UpdateKeys, which
 * brings the window up, restarts the hide timer and fades the slots. The window and each key have
 * their own UiFader, so the row can be hidden while its slots stay up to date.
 */
#include "ui/pages/loot_keys.h"

#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "game/flow/game_manager.h"
#include "game/progression/loot_keys_manager.h"
#include "ui/ui_fader.h"
#include "ui/ui_style.h"

#include <fmt/format.h>

#include <algorithm>

namespace fletch {
namespace {

using namespace ui_style;

constexpr glm::vec4 kKeyGold{1.0f, 0.82f, 0.18f, 1.0f};
constexpr glm::vec4 kKeyGoldDark{0.86f, 0.55f, 0.06f, 1.0f};
constexpr glm::vec4 kKeyEdge{0.45f, 0.25f, 0.02f, 1.0f};
constexpr glm::vec4 kSlotBack{0.08f, 0.10f, 0.24f, 0.8f};
constexpr glm::vec4 kEmptyKey{1.0f, 1.0f, 1.0f, 0.18f};  // the silhouette of a missing key

engine::Image* Shape(engine::Transform& parent, const char* name, glm::vec4 colour,
                     glm::vec2 position, glm::vec2 size, engine::ImageShape shape) {
    engine::Image* i = engine::CreateImage(parent, name, colour, {0.5f, 0.5f}, position, size);
    i->shape = shape;
    i->raycastTarget = false;
    return i;
}

// A key of `colour` (flat, for the empty slot) or gold with a rim.
void DrawKey(engine::Transform& parent, float size, bool gold, glm::vec4 colour) {
    // Every measure below is a multiple of u, so the key keeps its proportions: at size 86.4, u is
    // 0.864 and the shaft is about 12.1 wide.
    const float u = size / 100.0f;  // the key is drawn on a 100 x 100 grid, bow at the top
    engine::RectTransform* root =
        engine::CreateUiElement(parent, "Shape", {0.5f, 0.5f}, {0.0f, 0.0f}, {size, size});
    engine::Transform& t = root->GetTransform();
    // The lean sits on the shared root, so the shapes below are placed as for an upright key and
    // turn together.
    t.SetLocalRotation(glm::quat(glm::vec3(0.0f, 0.0f, glm::radians(-35.0f))));
    const glm::vec4 top = gold ? kKeyGold : colour;
    const glm::vec4 bottom = gold ? kKeyGoldDark : colour;
    auto dress = [&](engine::Image* i) {
        i->gradient = gold;
        i->gradientColor = bottom;
        if (gold) {
            i->outlineColor = kKeyEdge;
            i->outlineWidth = 3.0f * u;
        }
    };
    engine::Image* shaft = Shape(t, "Shaft", top, {0.0f, -14.0f * u}, {14.0f * u, 60.0f * u},
                                 engine::ImageShape::Rectangle);
    dress(shaft);
    engine::Image* tooth1 = Shape(t, "Tooth", top, {11.0f * u, -36.0f * u}, {16.0f * u, 10.0f * u},
                                  engine::ImageShape::Rectangle);
    dress(tooth1);
    engine::Image* tooth2 = Shape(t, "Tooth2", top, {9.0f * u, -22.0f * u}, {12.0f * u, 8.0f * u},
                                  engine::ImageShape::Rectangle);
    dress(tooth2);
    engine::Image* bow =
        Shape(t, "Bow", top, {0.0f, 28.0f * u}, {44.0f * u, 44.0f * u}, engine::ImageShape::Ring);
    bow->thickness = 13.0f * u;
    bow->gradient = gold;
    bow->gradientColor = bottom;
    if (gold) {
        // A darker ring inside the bow stands in for the rim a ring cannot have.
        engine::Image* hole = Shape(t, "Hole", kKeyEdge, {0.0f, 28.0f * u}, {20.0f * u, 20.0f * u},
                                    engine::ImageShape::Ring);
        hole->thickness = 3.0f * u;
        engine::Image* shine = Shape(t, "Shine", {1.0f, 1.0f, 0.9f, 0.85f}, {-11.0f * u, 38.0f * u},
                                     {9.0f * u, 9.0f * u}, engine::ImageShape::Ellipse);
        (void)shine;
    }
}

// Looked up at each use and not stored. Null is a normal answer, which SetSlots reads as no keys
// held.
LootKeysManager* Manager() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->GetLootKeysManager() : nullptr;
}

}  // namespace

void CreateKeyIcon(engine::Transform& parent, float size) {
    DrawKey(parent, size, true, kKeyGold);
}

LootKeys* LootKeys::Create(engine::Transform& parent, bool alwaysShow, glm::vec2 anchor,
                           glm::vec2 position, int slots) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    // At least one slot and at most nine. Three slots give a width of 3 * 96 + 2 * 18 + 40 = 364.
    slots = std::clamp(slots, 1, 9);
    const float width =
        static_cast<float>(slots) * kSlotSize + static_cast<float>(slots - 1) * kSlotGap + 40.0f;
    engine::Image* back = engine::CreateImage(parent, "LootKeys", kSlotBack, anchor, position,
                                              {width, kSlotSize + 30.0f});
    back->cornerRadius = (kSlotSize + 30.0f) / 2;
    back->outlineColor = {1.0f, 1.0f, 1.0f, 0.9f};
    back->outlineWidth = 4.0f;
    back->shadowColor = {0.0f, 0.0f, 0.0f, 0.35f};
    back->raycastTarget = false;
    engine::Transform& t = back->GetTransform();
    auto* keys = back->GetSceneObject().AddComponent<LootKeys>();
    keys->_alwaysShow = alwaysShow;
    keys->_windowFader = back->GetSceneObject().AddComponent<UiFader>();
    for (int i = 0; i < slots; ++i) {
        // Centres the row on its parent: three slots stand at -114, 0 and 114, two at -57 and 57.
        const float x =
            (static_cast<float>(i) - static_cast<float>(slots - 1) / 2) * (kSlotSize + kSlotGap);
        engine::RectTransform* slot = engine::CreateUiElement(
            t, fmt::format("Slot_{}", i + 1), {0.5f, 0.5f}, {x, 0.0f}, {kSlotSize, kSlotSize});
        // The silhouette belongs to the slot and stays, while the gold key over it has its own
        // object and fader. Fading the key out therefore uncovers the silhouette.
        DrawKey(slot->GetTransform(), kSlotSize * 0.9f, false, kEmptyKey);
        engine::RectTransform* key = engine::CreateUiElement(
            slot->GetTransform(), "Key", {0.5f, 0.5f}, {0.0f, 0.0f}, {kSlotSize, kSlotSize});
        DrawKey(key->GetTransform(), kSlotSize * 0.9f, true, kKeyGold);
        keys->_keys.push_back(key->GetSceneObject().AddComponent<UiFader>());
    }
    return keys;
}

void LootKeys::Init() {
    // A second call would add the timer callback and the subscriptions again.
    if (_isInited) return;
    _isInited = true;
    if (LootKeysManager* manager = Manager())
        _keysChanged = manager->OnChangedValue.Subscribe([this] { UpdateKeys(); });
    if (!_windowFader) _windowFader = GetComponent<UiFader>();
    // Instant, so keys already held when the indicator starts don't fade in one by one.
    SetSlots(true);
    _hideTimer.OnComplete([this] { SetVisible(false, false); });
    // An indicator that always shows takes no state changes, and UpdateKeys skips the timer for it
    // too, so nothing ever hides it.
    if (_alwaysShow) return;
    if (GameManager* gm = GameManager::Instance())
        _stateChanged = gm->OnGameStateChanged.Subscribe(
            [this](GameState state) { OnGameStateChanged(state); });
}

void LootKeys::OnGameStateChanged(GameState state) {
    switch (state) {
        case GameState::TapToPlay:
            _hideTimer.StopTimer();
            SetVisible(true, true);
            // Opens the gate for the next round: only the first Gameplay after TapToPlay starts
            // the hide timer. A later return to Gameplay, from a pause for instance, leaves the
            // window as it is.
            _isGameplaySeted = false;
            break;
        case GameState::Gameplay:
            if (!_isGameplaySeted) {
                _hideTimer.PlayTimer(_delayToHide);
                _isGameplaySeted = true;
            }
            break;
        case GameState::Chests:
            // The chests page has its own indicator; this one would stand over it.
            _hideTimer.StopTimer();
            SetVisible(false, true);
            break;
        default:
            break;
    }
}

// Without a fader the object itself is switched, and isInst then makes no difference.
void LootKeys::SetVisible(bool isVisible, bool isInst) {
    if (_windowFader)
        _windowFader->SetActive(isVisible, isInst);
    else
        GetSceneObject().SetActive(isVisible);
}

void LootKeys::UpdateKeys() {
    if (!_alwaysShow) {
        GameManager* gm = GameManager::Instance();
        // Spending keys on the chests page shows that page's own indicator only.
        if (!gm || gm->GetGameState() != GameState::Chests) {
            SetVisible(true, false);
            _hideTimer.PlayTimer(_delayToHide);
        }
    }
    // Comes after the window is shown, because SetSlots fades only when the indicator is active in
    // the scene and otherwise sets the keys at once.
    SetSlots(false);
}

void LootKeys::SetSlots(bool isInst) {
    const LootKeysManager* manager = Manager();
    const int held = manager ? manager->Keys() : 0;
    for (size_t i = 0; i < _keys.size(); ++i) {
        if (!_keys[i]) continue;
        // Slot i needs i + 1 keys: with 2 held, slots 0 and 1 are filled and slot 2 is empty. A
        // count above the number of slots simply fills them all.
        const bool shown = held >= static_cast<int>(i) + 1;
        // A fade needs the indicator in the scene; a hidden one just takes the new state.
        _keys[i]->SetActive(shown, isInst || !_keys[i]->GetSceneObject().GetTransform().Parent() ||
                                       !GetSceneObject().ActiveInHierarchy());
    }
}

int LootKeys::ShownKeys() const {
    // The active flag alone would also count a key that is still fading out, so the group's
    // interactable flag is tested as well.
    int n = 0;
    for (const UiFader* key : _keys)
        if (key && key->GetSceneObject().ActiveSelf() && key->_canvasGroup &&
            key->_canvasGroup->interactable)
            ++n;
    return n;
}

void LootKeys::OnDestroy() {
    // The timer's callback captures `this`, so it must not fire after the indicator is gone.
    _hideTimer.StopTimer();
}

}  // namespace fletch
