#pragma once
// The chests page, opened after a win with 3 loot keys: a grid of closed chests, each
// opened with one key; the last chest opened always holds the best reward shown at the
// top (a locked skin, or the alternative reward once every random skin is open). When the
// keys run out the page offers keys for rewarded advertisements (3, then 2, then 1), with
// a no-thanks after the advertising manager's delay, and after the third only CONTINUE.
// Leaving goes to the next level without raising the level index again (entering the
// chests raised it).
//
// The chests are drawn from shapes: a wooden box with gold bands and a lock whose lid
// swings back (the lid's face foreshortens as its inside comes up behind it), a glow and
// a burst of sparks, and the reward rising out of it.

#include "core/helpers/action.h"
#include "engine/core/object.h"
#include "engine/tween/tween.h"
#include "game/progression/gift_data.h"

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <string>
#include <vector>

namespace engine {
class Button;
class CanvasGroup;
class Image;
class RectTransform;
class Text;
class Transform;
}  // namespace engine

namespace fletch {

class ChestsPage;
class ChestsSettings;
class LootKeys;
class RewardButton;
class UiFader;

// The chest animator's triggers; "Void" is also the name of its closed idle state.
enum class ChestAnimationTrigger { Void = 0, Show = 1, Open = 2 };

// A burst of sparks on the interface: small shapes that fly out from the centre and fade.
class UiParticleBurst : public engine::Behaviour {
public:
    float _lifetime = 0.8f;  // game s of one spark's flight
    float _spread = 260.0f;  // canvas units a spark travels at most
    std::vector<engine::Image*> _sparks;

    // `count` sparks of `colours` (taken in turn), `size` canvas units across.
    static UiParticleBurst* Create(engine::Transform& parent, std::string name, int count,
                                   float size, const std::vector<glm::vec4>& colours);
    void Play();
    void Stop();
    bool IsPlaying() const { return _plays > 0; }

protected:
    void OnDestroy() override;

private:
    std::vector<glm::vec4> _colours;
    int _plays = 0;  // sparks still flying
};

// The chest's animator: the Void (closed, waiting to appear), Show (pops in) and Open (the
// lid swings back, the glow and the reward come up) states, driven by triggers.
class ChestAnimator : public engine::Behaviour {
public:
    static constexpr float kShowTime = 0.35f;  // game s of the pop-in
    static constexpr float kOpenTime = 0.6f;   // game s from the trigger to the lid fully open

    engine::Transform* _body = nullptr;  // scales in, shakes before it opens
    engine::RectTransform* _lid = nullptr;
    engine::RectTransform* _lidInside = nullptr;  // the lid's underside, up once open
    engine::Image* _glow = nullptr;
    engine::Image* _rays = nullptr;
    engine::Image* _inside = nullptr;          // the lit inside of the open box
    engine::RectTransform* _reward = nullptr;  // rises out of the open chest

    void SetTrigger(ChestAnimationTrigger trigger);
    void ResetAllTriggers();
    // Jumps to a state: only Void is a state one plays directly.
    void Play(ChestAnimationTrigger state);
    ChestAnimationTrigger State() const { return _state; }

protected:
    void OnDestroy() override;

private:
    void KillAll();
    void Show();
    void Open();

    ChestAnimationTrigger _state = ChestAnimationTrigger::Void;
    glm::vec2 _lidAt{0.0f};
    glm::vec2 _rewardAt{0.0f};
    float _rewardScale = -1.0f;  // the reward's authored scale; < 0 until read
    std::vector<engine::Tween> _tweens;
    engine::Sequence _sequence;
};

// One reward on show: an amount of XP with a coin, or a skin's picture and name.
class ChestRewardPanel : public engine::Behaviour {
public:
    bool _isUseBestRewardParticle = false;
    UiParticleBurst* _bestRewardParticle = nullptr;
    engine::SceneObject* _xpRewardParent = nullptr;
    engine::Image* _xpIcon = nullptr;
    engine::Text* _xpCountText = nullptr;
    engine::SceneObject* _skinRewardParent = nullptr;
    engine::Image* _skinIcon = nullptr;
    engine::Text* _skinNameText = nullptr;  // optional: the skin's name under its picture

    void Set(const RewardedGiftData& data);
};

class ChestUiElement : public engine::Behaviour {
public:
    engine::Button* _openButton = nullptr;
    UiParticleBurst* _openParticle = nullptr;
    engine::Transform* _centerPlayOpenParticle = nullptr;
    ChestRewardPanel* _chestRewardPanel = nullptr;
    ChestAnimator* _animatorController = nullptr;

    // Raised after every opening.
    Action<> OnOpened;

    // Wires the press; `page` deals the rewards.
    void Init(ChestsPage* page);
    void Show();
    // Opens the chest with `data`: one key spent, the reward shown and granted.
    void Open(const RewardedGiftData& data);
    void ResetChest();
    bool IsOpened() const { return _isOpened; }
    // The press: with a key held the chest opens with the page's next reward; else nothing.
    void Press();

private:
    ChestsPage* _page = nullptr;
    bool _isOpened = false;
};

class ChestsPage : public engine::Behaviour {
public:
    static ChestsPage* Create(engine::Transform& parent);

    engine::Transform* _content = nullptr;
    float _showElementsDelay = 0.1f;  // game s between two chests' appearances
    ChestRewardPanel* _bestRewardPanel = nullptr;
    std::vector<RewardedGiftData> _rewards;
    RewardedGiftData _alternativeBestReward;
    LootKeys* _lootKeys = nullptr;
    std::vector<int> _addKeysByRewardState{3, 2, 1};
    RewardButton* _rewardedButton = nullptr;
    engine::Text* _rewardedKeysCountText = nullptr;
    engine::Button* _noThanksButton = nullptr;
    engine::Button* _continueButton = nullptr;
    UiFader* _rewardedFader = nullptr;
    UiFader* _noThanksFader = nullptr;
    UiFader* _continueFader = nullptr;

    // Takes the tables of `settings` (the chest count is the one the page was built with).
    void ApplySettings(const ChestsSettings& settings);
    void Init();
    RewardedGiftData GetReward();
    RewardedGiftData GetBestReward();

    // The page's state, for tests and the autoplayer's reports.
    const std::vector<ChestUiElement*>& ChestUiElements() const { return _chestUiElements; }
    const RewardedGiftData& BestReward() const { return _bestReward; }
    int OpenedChests() const { return _openedChests; }
    int RewardState() const { return _rewardState; }
    size_t TempRewardsLeft() const { return _tempRewards.size(); }
    bool IsInited() const { return _isInited; }

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    void OpenedChest();
    // With no key left: the next key offer, or CONTINUE after the last.
    void OfferKeysOrContinue();
    void OnKeysWatched();
    void Leave();
    void HideButtons();

    std::vector<ChestUiElement*> _chestUiElements;
    engine::Tween _delayNotThanksTween;
    std::vector<engine::Tween> _showCalls;
    std::vector<RewardedGiftData> _tempRewards;
    RewardedGiftData _bestReward;
    int _openedChests = 0;
    bool _isInited = false;
    int _rewardState = 0;
    bool _isLeaving = false;
};

}  // namespace fletch
