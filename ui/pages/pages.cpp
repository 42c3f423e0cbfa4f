/*
 * Builds the win and lose pages in code and runs what happens on them. Each Create lays out the
 * widgets, ties them to the page's fields and gives the RewardedBlock its reward and decline
 * callbacks. On the win page OnEnable resets the showing, and every credit goes through AddXp,
 * which starts PlayPayout; AfterPayout then opens the gift page, leaves or waits. _moneyAdded and
 * _isLeaving hold the credit and the leave to one each per showing. The lose page chooses between
 * revive and retry each time it is enabled.
 */
#include "ui/pages/pages.h"

#include "core/prefs/date_text.h"
#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_manager.h"
#include "game/flow/level_types.h"
#include "game/flow/tutorial_controller.h"
#include "game/player/main_character.h"
#include "game/progression/gift_controller.h"
#include "game/progression/multiplier_xp.h"
#include "game/progression/rank_controller.h"
#include "services/advertising/advertising_manager.h"
#include "ui/pages/claim_gift_page.h"
#include "ui/pages/start_screen_widgets.h"
#include "ui/pages/tap_to_start.h"
#include "ui/press_guard.h"
#include "ui/rewarded/rewarded_block.h"
#include "ui/ui_style.h"

#include <fmt/format.h>

#include <chrono>
#include <memory>
#include <string>

namespace fletch {
namespace {

using namespace ui_style;

constexpr glm::vec2 kBigButton{720.0f, 220.0f};  // canvas units
constexpr float kBigLabel = 88.0f;               // canvas units

// A page over the game: the object filling the parent, a dim backdrop and a canvas group.
engine::RectTransform* CreateDimmedPage(engine::Transform& parent, std::string name,
                                        engine::CanvasGroup** group = nullptr) {
    engine::RectTransform* root = CreatePage(parent, std::move(name));
    CreateBackdrop(root->GetTransform());
    auto* g = root->GetSceneObject().AddComponent<engine::CanvasGroup>();
    // The caller and the PressGuard get the same group. The out pointer may be null, as it is for
    // the lose page, which keeps no group of its own.
    if (group) *group = g;
    root->GetSceneObject().AddComponent<PressGuard>()->_canvasGroup = g;
    return root;
}

std::string LevelLine() {
    // The stored level counts from zero, so a stored 0 reads "LEVEL 1".
    return "LEVEL " + std::to_string(PrefsContainer::Level + 1);
}

}  // namespace

void CanvasAlpha::Bind(engine::CanvasGroup* group) {
    _group = group;
}

// The assignment is const because it changes the bound group's alpha and not this object. With no
// group the value is dropped, and a later read still gives 1.
const CanvasAlpha& CanvasAlpha::operator=(float alpha) const {
    if (engine::CanvasGroup* g = _group.Get()) g->alpha = alpha;
    return *this;
}

CanvasAlpha::operator float() const {
    const engine::CanvasGroup* g = _group.Get();
    return g ? g->alpha : 1.0f;
}

WinPage* WinPage::Create(engine::Transform& parent) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::CanvasGroup* group = nullptr;
    engine::RectTransform* root = CreateDimmedPage(parent, "WinPage", &group);
    engine::Transform& t = root->GetTransform();
    LevelProgression* strip = LevelProgression::Create(t, 110.0f);
    // No stars: the game has no measure they could stand for, and three every time said
    // nothing. The level line and the title take their place.
    engine::Text* level = CreateTitle(t, "Level", "LEVEL 1", 110.0f, kWhite, {0.5f, 0.5f},
                                      {0.0f, 560.0f}, {900.0f, 140.0f});
    CreateTitle(t, "Title", "COMPLETE!", 160.0f, kWinTitle, {0.5f, 0.5f}, {0.0f, 340.0f},
                {1000.0f, 200.0f});
    engine::Image* panel = CreatePanel(t, "Reward", {0.0f, -20.0f}, {760.0f, 300.0f});
    CreatePanelText(panel->GetTransform(), "Caption", "EXPERIENCE", 60.0f, {0.0f, 90.0f},
                    {640.0f, 90.0f});
    CreateCoin(panel->GetTransform(), "Coin", {0.5f, 0.5f}, {-190.0f, -40.0f}, 140.0f);
    engine::Text* xp = CreatePanelText(panel->GetTransform(), "Xp", "+0", 120.0f, {70.0f, -40.0f},
                                       {400.0f, 160.0f});
    xp->color = {0.95f, 0.55f, 0.05f, 1.0f};

    // The multiply offer: a dial whose needle swings over the factors, on the button whose
    // label shows what the press would pay.
    engine::Button* multiply =
        engine::CreateButton(t, "Multiply", "", {0.5f, 0.5f}, {0.0f, -290.0f}, {640.0f, 170.0f},
                             ButtonStyle(ButtonKind::Action, 60.0f));
    engine::Transform& mt = multiply->GetTransform();
    engine::Image* dial = engine::CreateImage(mt, "Dial", {0.10f, 0.12f, 0.26f, 0.9f}, {0.0f, 0.5f},
                                              {100.0f, -10.0f}, {130.0f, 130.0f});
    dial->shape = engine::ImageShape::Ellipse;
    dial->outlineColor = kWhite;
    dial->outlineWidth = 6.0f;
    // The dial and its needle take no pointer hits, so a press over them is left to the button
    // they lie on.
    dial->raycastTarget = false;
    engine::Image* needle = engine::CreateImage(dial->GetTransform(), "Needle", kWhite,
                                                {0.5f, 0.5f}, {0.0f, 0.0f}, {12.0f, 58.0f});
    // With its pivot at the bottom middle the needle turns about the dial's centre, where it is
    // anchored, and not about its own middle.
    needle->GetRectTransform().pivot = {0.5f, 0.0f};
    needle->cornerRadius = 6.0f;
    needle->raycastTarget = false;
    engine::Text* get = CreateTitle(mt, "Get", "GET\n0", 56.0f, kWhite, {0.5f, 0.5f}, {60.0f, 0.0f},
                                    {420.0f, 150.0f});
    get->lineSpacing = 1.0f;
    auto* dialXp = multiply->GetSceneObject().AddComponent<MultiplierXp>();
    dialXp->_needle = &needle->GetTransform();
    dialXp->_xpCountText = get;
    dialXp->RestartAnimation();

    RankProgressMenu* rank = RankProgressMenu::Create(t, 1410.0f);
    engine::Button* next =
        engine::CreateButton(t, "Continue", "CONTINUE", {0.5f, 0.5f}, {0.0f, -640.0f},
                             {720.0f, 200.0f}, ButtonStyle(ButtonKind::Go, kBigLabel));
    // The multiply offer is a rewarded button; CONTINUE is its no-thanks, shown after a delay.
    auto* offer = multiply->GetSceneObject().AddComponent<RewardButton>();
    offer->SetButton(multiply);
    DressRewardButton(*offer, mt);
    // The block resets itself on enabling before the page makes its choice.
    auto* block = root->GetSceneObject().AddComponent<RewardedBlock>();
    block->_rewaededLoadedParent = &multiply->GetSceneObject();
    block->_rewardedButton = offer;
    block->_noThanksButton = next;
    block->_noThanksCanvasGroup = next->GetSceneObject().AddComponent<engine::CanvasGroup>();
    auto* page = root->GetSceneObject().AddComponent<WinPage>();
    page->_rewardedBlock = block;
    page->_multiplierXp = dialXp;
    page->_canvasGroup = group;
    // The same group is held in two ways: _canvasGroup for the interactable check in AfterPayout,
    // and canvasAlpha for reading and writing its alpha.
    page->canvasAlpha.Bind(group);
    page->_levelText = level;
    page->_levelProgression = strip;
    page->_rankProgressMenu = rank;
    page->_xpForLevel = xp;
    // Read from the label as built, so that OnEnable and PlayPayout can put it back here without
    // repeating the numbers of the layout.
    page->_xpLabelPosition = xp->GetRectTransform().anchoredPosition;
    page->_multiplyButton = multiply;
    page->_continueButton = next;
    // Init comes after the page's fields are filled, because both callbacks work through them. The
    // reward leads to the multiplied credit and the decline to Continue, which credits the plain
    // amount if nothing has been paid yet.
    block->Init(
        AdRewardType::multiply, [page] { page->OnMultiplyWatched(); },
        [page] { page->Continue(); });
    return page;
}

// The page object is used again for later wins, so each showing has to clear what the last one
// left. With _moneyAdded still set, for example, AddXp would return at once and the new level
// would pay nothing.
void WinPage::OnEnable() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    MainCharacter* mc = gm->GetMainCharacter();
    // A payout left from the last showing would otherwise reach its final callback and act on this
    // one.
    _payoutSequence.Kill();
    _moneyAdded = false;
    // Read once and kept: the label, the dial and the credit all work from this copy, so they
    // agree even if the character's own count changes while the page is open.
    _tmpXpForLevel = mc ? mc->XpForLevel() : 0;
    _isLeaving = false;
    _leaveAfterPayout = false;
    _isRankUpPending = false;
    if (_levelText) _levelText->text = LevelLine();
    if (_levelProgression) {
        // The strip fills from the level's place to the next one.
        LevelManager* lm = gm->GetLevelManager();
        const LevelGroupPosition where = lm ? lm->GetCurrentLevelGroups() : LevelGroupPosition{};
        const LevelGroupsData group = _levelProgression->ResetProgression(where);
        // An index of 2 in the group gives 3 levels done; a negative index is raised to 0 first
        // and gives 1. The size check below keeps the read inside the list, and past its end the
        // strip keeps the fill ResetProgression gave it.
        const size_t after = static_cast<size_t>(std::max(0, where.indexLevelInGroup)) + 1;
        if (after < group.FillsByIndex.size())
            _levelProgression->SetFill(group.FillsByIndex[after], false);
        _levelProgression->ShowLevelsDone(static_cast<int>(after));  // this level is won
    }
    if (_xpForLevel) {
        _xpForLevel->text = "+" + std::to_string(_tmpXpForLevel);
        _xpForLevel->color.a = 1.0f;
        _xpForLevel->GetRectTransform().anchoredPosition = _xpLabelPosition;
        engine::Transform& t = _xpForLevel->GetTransform();
        // Older tweens on this transform are ended before the scale is set to zero, or they would
        // write over it. The label then waits 0.15 seconds and grows for 0.45, so it stands at
        // full size after 0.6 seconds.
        engine::Tweens::Kill(&t);
        t.SetLocalScale(glm::vec3(0.0f));
        engine::Tweens::Scale(t, 1.0f, 0.45f).SetEase(engine::Ease::OutBack).SetDelay(0.15f);
    }
    if (const RankController* ranks = gm->GetRankController(); ranks && _rankProgressMenu) {
        const RankData current = ranks->GetCurrentRankData();
        const RankData next = ranks->GetNextRankData();
        // The bar is set from the XP before this level's credit. It has to happen ahead of the
        // AddXp call below, which on a tutorial level pays at once and counts up from this state.
        _rankProgressMenu->ResetMenu(PrefsContainer::XP, next.ReachAfter, current.ReachAfter,
                                     current.RankIcon, next.RankIcon);
    }
    if (_multiplierXp) _multiplierXp->Enable(_tmpXpForLevel);
    const TutorialController* tutorial = gm->GetTutorialController();
    // With 3 tutorials the levels stored as 0, 1 and 2 count as tutorial levels and 3 is the first
    // ordinary one. Without a controller no level does.
    const bool isTutorial = tutorial && PrefsContainer::Level < tutorial->TutorialsCount();
    if (_multiplyButton) _multiplyButton->interactable = !isTutorial;
    // An interstitial may follow the win, half a second in.
    _interstitialCall.Kill();
    _interstitialCall = engine::Tweens::DelayedCall(kInterstitialDelay, [] {
                            if (AdvertisingManager* ads = AdvertisingManager::Instance())
                                ads->TryShowInterstitial();
                        }).SetLink(&GetSceneObject());
    if (isTutorial) {
        // Tutorial levels pay the plain total at once and offer no multiplier; CONTINUE shows
        // at once.
        if (_rewardedBlock) {
            _rewardedBlock->DisableAll();
            _rewardedBlock->BeginShowNoThanks(true);
        }
        // Last on purpose: it starts the count-up, which needs the flags, the label and the bar
        // already reset. _leaveAfterPayout is still false here, so after the payout the page waits
        // for CONTINUE unless a gift opens.
        AddXp(false);
    } else if (_rewardedBlock) {
        _rewardedBlock->BeginShowNoThanks(false);
    }
}

void WinPage::OnDisable() {
    // Only the advertisement call is stopped here. A payout still running is held back by the
    // active check in AfterPayout and killed by the next OnEnable or by OnDestroy.
    _interstitialCall.Kill();  // the page is gone before its interstitial was due
}

void WinPage::OnDestroy() {
    _payoutSequence.Kill();
    _interstitialCall.Kill();
}

void WinPage::Multiply() {
    // Nothing is credited by this call; the XP follows in OnMultiplyWatched once the block reports
    // the reward.
    if (_moneyAdded) return;
    if (_rewardedBlock && _rewardedBlock->GetRewardButton())
        _rewardedBlock->GetRewardButton()->Press();
}

void WinPage::OnMultiplyWatched() {
    // A reward that arrives after CONTINUE has already paid is ignored. SelectMultiplier runs
    // before AddXp because AddXp takes the factor from the dial's LastMuiltiplier.
    if (_moneyAdded) return;
    if (_multiplierXp) _multiplierXp->SelectMultiplier();
    if (_rewardedBlock) _rewardedBlock->DisableAll();
    AddXp(true);
}

// Credits the XP first and animates afterwards, so the stored total does not depend on the
// animation finishing. Without a RankController it returns before _moneyAdded is set, and the
// showing still counts as unpaid.
void WinPage::AddXp(bool withMultiplier) {
    if (_moneyAdded) return;
    GameManager* gm = GameManager::Instance();
    RankController* ranks = gm ? gm->GetRankController() : nullptr;
    if (!ranks) return;
    // Both ranks are copied before the credit changes them: the comparison below needs the old
    // rank, and the payout starts its bar from the old bounds.
    const RankData current = ranks->GetCurrentRankData();
    const RankData next = ranks->GetNextRankData();
    _moneyAdded = true;
    const float m = withMultiplier && _multiplierXp ? _multiplierXp->LastMuiltiplier : 1.0f;
    const float total = m * static_cast<float>(_tmpXpForLevel);
    // The label may show a fraction (x1.5 of 25 is 37.5); the credit is truncated.
    if (_xpForLevel) _xpForLevel->text = fmt::format("+{}", total);
    const int before = PrefsContainer::XP;
    ranks->AddXP(static_cast<int>(total));
    // Can be told only after AddXP. Continue reads this flag to hold back a tap during the
    // count-up; AfterPayout checks the keys again for itself before it picks a gift.
    _isRankUpPending = !(ranks->GetCurrentRankData() == current) && PrefsContainer::LootKey <= 2;
    PlayPayout(before, current, next);
}

// Plays the count-up for XP that is already stored. When the bar, the label or the ranks are
// missing it returns without a sequence, so AfterPayout is not called; Continue then finds no
// payout running and leaves by itself.
void WinPage::PlayPayout(int totalBefore, const RankData& current, const RankData& next) {
    GameManager* gm = GameManager::Instance();
    const RankController* ranks = gm ? gm->GetRankController() : nullptr;
    RankProgressMenu* bar = _rankProgressMenu;
    if (!ranks || !bar || !_xpForLevel) return;
    // The ranks before the credit; a threshold crossed during the count-up re-reads them
    // once (several thresholds crossed at once show as one jump to the final rank).
    struct Payout {
        float shown = 0.0f;
        RankData current, next;
        bool isNewRank = false;
    };
    // The tween's functions and the closing callback run after this method has returned, so they
    // share the state through a shared_ptr and not through references to locals.
    auto state = std::make_shared<Payout>();
    state->shown = static_cast<float>(totalBefore);
    state->current = current;
    state->next = next;
    const float target = static_cast<float>(static_cast<int>(PrefsContainer::XP));
    engine::Text* label = _xpForLevel;
    engine::RectTransform* rect = &label->GetRectTransform();
    engine::Transform& lt = label->GetTransform();
    const glm::vec2 from = _xpLabelPosition;
    auto count =
        engine::Tweens::Float([state] { return state->shown; },
                              [state, bar, ranks](float f) {
                                  state->shown = f;
                                  // Counting from 90 to 130 with the next rank at 100, values
                                  // below 100 fill the old rank's span. The first value at or
                                  // above 100 swaps the ranks, and SetFill below uses the new
                                  // bounds in that same step. When next equals current there is no
                                  // further threshold to cross.
                                  if (!(state->next == state->current) && !state->isNewRank &&
                                      f >= static_cast<float>(state->next.ReachAfter)) {
                                      state->current = ranks->GetCurrentRankData();
                                      state->next = ranks->GetNextRankData();
                                      bar->NextRankAnimation(state->current.RankIcon);
                                      bar->ShowNextRankIcon(state->next.RankIcon);
                                      state->isNewRank = true;
                                  }
                                  bar->SetFill(static_cast<int>(f), state->next.ReachAfter,
                                               state->current.ReachAfter);
                              },
                              target, kPayoutCountTime)
            .SetEase(engine::Ease::Linear);
    // The number stays on the EXPERIENCE panel after the count-up: it is what the level paid,
    // and the panel would otherwise be left with a coin and nothing next to it.
    label->color.a = 1.0f;
    rect->anchoredPosition = from;
    _payoutSequence.Kill();
    // Ends the pop-in that OnEnable started on this transform, which on a tutorial level has only
    // just begun. Otherwise two tweens would write the scale at once.
    engine::Tweens::Kill(&lt);
    // The label grows for 0.25 seconds, then shrinks back while the bar counts for 0.6. With the
    // pause of 0.5 the whole takes about 1.35 seconds before AfterPayout runs. The link and the
    // kill in OnDestroy keep the callback from using a destroyed page.
    _payoutSequence = engine::Tweens::Sequence()
                          .Append(engine::Tweens::Scale(lt, 1.3f, 0.25f))
                          .Append(engine::Tweens::Scale(lt, 1.0f, 0.25f))
                          .Join(count)
                          .AppendInterval(0.5f)
                          .AppendCallback([this, state] { AfterPayout(state->isNewRank); })
                          .SetLink(&GetSceneObject());
}

bool WinPage::IsPayoutRunning() const {
    return _payoutSequence.IsActive();
}

void WinPage::AfterPayout(bool isNewRank) {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // Not once the player has gone on.
    if (_isLeaving || gm->GetGameState() != GameState::Win || !GetSceneObject().ActiveInHierarchy())
        return;
    // A page whose group takes no input is not to act by itself either, so it neither opens the
    // gift nor leaves.
    if (_canvasGroup && !_canvasGroup->interactable) return;
    GiftController* gifts = gm->GetGiftController();
    ClaimGiftPage* claim = gm->GetClaimGiftPage();
    // A skin is drawn only when a rank was crossed, at most 2 keys are held and the claim page
    // exists. A null result is handled as no gift, so the page leaves or waits as usual.
    GiftData* gift = isNewRank && PrefsContainer::LootKey <= 2 && gifts && claim
                         ? gifts->GetRandomLockedSkin()
                         : nullptr;
    // The payout is over, so this no longer holds back a press of CONTINUE.
    _isRankUpPending = false;
    if (gift)
        claim->Activate(gift);  // its OnClaim leaves the win
    else if (_leaveAfterPayout)
        NextEvent();
}

void WinPage::Continue() {
    if (_isLeaving) return;
    GameManager* gm = GameManager::Instance();
    // The rank-up gift is on show over the page: it decides when the win goes on.
    if (ClaimGiftPage* claim = gm ? gm->GetClaimGiftPage() : nullptr;
        claim && claim->GetSceneObject().ActiveInHierarchy())
        return;
    // Set before the returns below, because AfterPayout reads it to know that the player has asked
    // to go on.
    _leaveAfterPayout = true;
    if (!_moneyAdded) {
        if (_rewardedBlock) _rewardedBlock->DisableAll();
        AddXp(false);
        if (IsPayoutRunning()) return;  // else nothing to count: go on now
    }
    // A second tap during an ordinary count-up falls through and leaves at once. During one that
    // brings a rank-up it stops here, and AfterPayout takes over.
    if (IsPayoutRunning() && _isRankUpPending) return;
    NextEvent();
}

void WinPage::NextEvent() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // One leave per showing: a second tap during the fade would skip a level.
    if (_isLeaving) return;
    // Set before the game is told to move on, so that a call arriving during the change finds the
    // page already leaving.
    _isLeaving = true;
    if (PrefsContainer::LootKey >= 3)
        gm->SetGameStateIfChanged(GameState::Chests);
    else
        gm->NextLevel(true);
}

LosePage* LosePage::Create(engine::Transform& parent) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::RectTransform* root = CreateDimmedPage(parent, "LosePage");
    engine::Transform& t = root->GetTransform();
    engine::Image* badge = engine::CreateImage(t, "Badge", {1.0f, 0.42f, 0.36f, 1.0f}, {0.5f, 0.5f},
                                               {0.0f, 560.0f}, {260.0f, 260.0f});
    badge->shape = engine::ImageShape::Ellipse;
    badge->gradient = true;
    badge->gradientColor = {0.80f, 0.14f, 0.16f, 1.0f};
    badge->outlineColor = kWhite;
    badge->outlineWidth = 12.0f;
    badge->shadowColor = {0.0f, 0.0f, 0.0f, 0.4f};
    badge->raycastTarget = false;
    engine::Image* cross = engine::CreateImage(badge->GetTransform(), "Cross", kWhite, {0.5f, 0.5f},
                                               {0.0f, 0.0f}, {130.0f, 130.0f});
    cross->shape = engine::ImageShape::Cross;
    cross->thickness = 30.0f;
    cross->raycastTarget = false;
    engine::Text* level = CreateTitle(t, "Level", "LEVEL 1\nFAILED", 140.0f, kLoseTitle,
                                      {0.5f, 0.5f}, {0.0f, 170.0f}, {1000.0f, 400.0f});
    level->lineSpacing = 1.05f;
    // The revive offer (a rewarded advertisement) with a no-thanks restart under it; after a
    // death at the first station only RETRY (the alternative) is shown.
    engine::UiButtonStyle reviveStyle = ButtonStyle(ButtonKind::Go, kBigLabel);
    reviveStyle.withIcon = true;
    reviveStyle.icon = engine::ImageShape::Play;
    engine::Button* revive = engine::CreateButton(t, "Revive", "REVIVE", {0.5f, 0.5f},
                                                  {0.0f, -420.0f}, kBigButton, reviveStyle);
    auto* offer = revive->GetSceneObject().AddComponent<RewardButton>();
    offer->SetButton(revive);
    DressRewardButton(*offer, revive->GetTransform());
    engine::UiButtonStyle noThanksStyle = ButtonStyle(ButtonKind::Calm, 56.0f);
    engine::Button* noThanks =
        engine::CreateButton(t, "NoThanks", "NO, RESTART", {0.5f, 0.5f}, {0.0f, -660.0f},
                             {520.0f, 140.0f}, noThanksStyle);
    // RETRY covers heights -410 to -630 and so overlaps both REVIVE (-310 to -530) and NO, RESTART
    // (-590 to -730). The block therefore has to show either the pair or RETRY alone.
    engine::Button* retry =
        engine::CreateButton(t, "Retry", "RETRY", {0.5f, 0.5f}, {0.0f, -520.0f}, kBigButton,
                             ButtonStyle(ButtonKind::Action, kBigLabel));
    auto* block = root->GetSceneObject().AddComponent<RewardedBlock>();
    block->_rewaededLoadedParent = &revive->GetSceneObject();
    block->_alternativeParent = &retry->GetSceneObject();
    block->_alternativeButton = retry;
    block->_rewardedButton = offer;
    block->_noThanksButton = noThanks;
    block->_noThanksCanvasGroup = noThanks->GetSceneObject().AddComponent<engine::CanvasGroup>();
    auto* page = root->GetSceneObject().AddComponent<LosePage>();
    page->_levelText = level;
    page->_retryButton = retry;
    page->_rewardedBlock = block;
    // The revive callback looks the GameManager up when it runs and needs nothing from the page,
    // while the decline goes through the page so that the advertisement attempt comes before the
    // restart.
    block->Init(
        AdRewardType::revive,
        [] {
            if (GameManager* gm = GameManager::Instance()) gm->Revive();
        },
        [page] { page->DeclineRevive(); });
    return page;
}

void LosePage::OnEnable() {
    if (_levelText) _levelText->text = LevelLine() + "\nFAILED";
    GameManager* gm = GameManager::Instance();
    if (!gm || !_rewardedBlock) return;
    // The revive is offered on a chase level or past the first station.
    LevelManager* lm = gm->GetLevelManager();
    // Stays false without a LevelManager, so the page falls back to RETRY.
    bool revive = false;
    if (lm) {
        const LevelType type = lm->CurrentLevel().Type;
        const Level* level = lm->CurrentLevel().GetLevel<Level>();
        // Outside a chase, index 0 gives RETRY and index 1 or more gives the revive. A level that
        // is not a Level comes back null and counts as index 0.
        revive = type == LevelType::Chase || (level && level->CurrentPressetIndex() > 0);
    }
    if (revive)
        _rewardedBlock->BeginShowNoThanks(true);
    else
        _rewardedBlock->EnableAlternative();
}

void LosePage::DeclineRevive() {
    // The declined revive may be followed by an interstitial, then the restart.
    if (AdvertisingManager* ads = AdvertisingManager::Instance()) ads->TryShowInterstitial();
    Restart();
}

void LosePage::Restart() {
    if (GameManager* gm = GameManager::Instance()) gm->RestartLevel();
}

}  // namespace fletch
