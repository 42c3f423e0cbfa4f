/*
 * Shows the daily rewards as a grid of tiles and lets the player claim the one that is due,
 * doubled for an advertisement on XP days. Create builds the tiles and buttons, Init ties them to
 * the reward manager's data and adds the listeners, and each later enabling calls Refresh to
 * redraw the claim state. A claim goes to the manager and then through Return, which closes the
 * page and may bring back the start screen. Init doesn't refresh by itself, so it has to come
 * before the page is enabled or be followed by Refresh.
 */
#include "ui/pages/daily_reward_page.h"

#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/flow/game_manager.h"
#include "ui/pages/tap_to_start.h"
#include "ui/press_guard.h"
#include "ui/rewarded/rewarded_block.h"
#include "ui/ui_style.h"

#include <fmt/format.h>

#include <algorithm>

namespace fletch {
namespace {

using namespace ui_style;

constexpr glm::vec2 kTile{200.0f, 250.0f};  // canvas units
constexpr float kTileGap = 24.0f;           // canvas units between tiles
// A full row is 4 * 200 + 3 * 24 = 872 units wide, which fits the 900-unit rewards area; a wider
// tile or a fifth column would not.
constexpr int kTilesPerRow = 4;
constexpr glm::vec4 kTileColour{0.86f, 0.90f, 1.0f, 1.0f};
constexpr glm::vec4 kSkinsTileColour{0.93f, 0.84f, 1.0f, 1.0f};
constexpr glm::vec4 kClaimedShade{0.10f, 0.12f, 0.22f, 0.9f};  // hides the claimed reward

// Looked up anew on each use instead of being stored. The result is null while there is no game
// manager, so callers have to check it.
DailyRewardManager* Manager() {
    GameManager* gm = GameManager::Instance();
    return gm ? gm->GetDailyRewardManager() : nullptr;
}

// The position of tile `i` of `count`, rows of kTilesPerRow centred, from the top.
glm::vec2 TilePosition(size_t i, size_t count, float top) {
    const size_t row = i / kTilesPerRow;
    // The last row may be short and is centred by its own length. The subtraction is unsigned and
    // relies on i being below count, which leaves at least one tile in the row.
    const size_t inRow = std::min<size_t>(kTilesPerRow, count - row * kTilesPerRow);
    // With 7 tiles the step is 224: tile 0 is in a row of 4 and lands at x = (0 - 1.5) * 224 =
    // -336, while tile 5 is the middle of a row of 3 and lands at x = 0, one row (274 units)
    // lower.
    const float step = kTile.x + kTileGap;
    const float x =
        (static_cast<float>(i % kTilesPerRow) - (static_cast<float>(inRow) - 1) / 2) * step;
    return {x, top - static_cast<float>(row) * (kTile.y + kTileGap)};
}

}  // namespace

// Keeps its own copy of the data and fills in the parts that stay fixed for the day. The index
// counts from 0 and the label from 1, so index 0 reads "DAY 1". Claim state is set separately by
// Refresh.
void DailyRewardElement::Init(const DailyRewardData& data, int index) {
    _data = data;
    _index = index;
    if (_dayText) _dayText->text = fmt::format("DAY {}", index + 1);
    // An XP reward builds its text from the amount, so 100 gives "100" over "XP"; other kinds
    // bring their own text.
    if (_rewardText)
        _rewardText->text = data.RewardType == DailyRewardType::Xp
                                ? fmt::format("{}\nXP", data.XpCount)
                                : data.RewardText;
    if (_card)
        _card->color = data.RewardType == DailyRewardType::Skins ? kSkinsTileColour : kTileColour;
}

void DailyRewardElement::SetClaimed(bool isClaimed) {
    if (_claimedScreen) _claimedScreen->SetActive(isClaimed);
}

void DailyRewardElement::SetCanClaim(bool isClaim) {
    if (_claimBackground) _claimBackground->GetSceneObject().SetActive(isClaim);
}

// Builds one tile per day, with days capped at kMaxDays. The tiles hold placeholder text and the
// claim and back buttons have no listeners until Init has run.
DailyRewardPage* DailyRewardPage::Create(engine::Transform& parent, size_t days) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    days = std::min(days, DailyRewardSettings::kMaxDays);
    engine::RectTransform* root = CreatePage(parent, "DailyRewardPage");
    CreateBackdrop(root->GetTransform());
    auto* group = root->GetSceneObject().AddComponent<engine::CanvasGroup>();
    root->GetSceneObject().AddComponent<PressGuard>()->_canvasGroup = group;
    // Division rounded up: 7 days give 10 / 4 = 2 rows and 8 give 11 / 4 = 2. The lower bound of 1
    // keeps the panel a row high when there are no days.
    const size_t rows = std::max<size_t>(1, (days + kTilesPerRow - 1) / kTilesPerRow);
    const float gridHeight = static_cast<float>(rows) * (kTile.y + kTileGap);
    const float panelHeight = gridHeight + 640.0f;
    engine::Image* panel =
        CreatePanel(root->GetTransform(), "Panel", {0.0f, 0.0f}, {960.0f, panelHeight});
    engine::Transform& p = panel->GetTransform();
    CreatePanelText(p, "Title", "DAILY REWARD", 90.0f, {0.0f, panelHeight / 2 - 110.0f},
                    {860.0f, 130.0f});
    engine::RectTransform* rewards =
        engine::CreateUiElement(p, "Rewards", {0.5f, 0.5f}, {0.0f, 0.0f}, {900.0f, gridHeight});
    // The rewards area is centred on the panel, so panel coordinates hold inside it. For 2 rows
    // the panel is 548 + 640 = 1188 high and top is 594 - 230 - 125 = 239, which puts the first
    // row's upper edge 230 units below the panel's.
    const float top = panelHeight / 2 - 230.0f - kTile.y / 2;
    for (size_t i = 0; i < days; ++i) {
        engine::RectTransform* tileRoot =
            engine::CreateUiElement(rewards->GetTransform(), fmt::format("Day_{}", i + 1),
                                    {0.5f, 0.5f}, TilePosition(i, days, top), kTile);
        auto* element = tileRoot->GetSceneObject().AddComponent<DailyRewardElement>();
        // The highlight of the day that can be claimed: a gold frame behind the card.
        engine::Image* glow =
            engine::CreateImage(tileRoot->GetTransform(), "ClaimBackground", kGold, {0.5f, 0.5f},
                                {0.0f, 0.0f}, kTile + glm::vec2(26.0f));
        // The frame is 26 units larger than the card, so 13 show on each side. That stays within
        // the 24-unit gap and doesn't touch the next card.
        glow->cornerRadius = 42.0f;
        glow->raycastTarget = false;
        element->_claimBackground = glow;
        engine::Image* tile = engine::CreateImage(tileRoot->GetTransform(), "Card", kTileColour,
                                                  {0.5f, 0.5f}, {0.0f, 0.0f}, kTile);
        tile->cornerRadius = 30.0f;
        tile->raycastTarget = false;
        element->_card = tile;
        element->_dayText = CreatePanelText(tile->GetTransform(), "Day", "DAY", 40.0f,
                                            {0.0f, 85.0f}, {180.0f, 60.0f});
        element->_rewardText = CreatePanelText(tile->GetTransform(), "Reward", "", 44.0f,
                                               {0.0f, -25.0f}, {184.0f, 150.0f});
        // Created after the card so that it lies over it, under the tile's root rather than the
        // card, which lets it be switched on its own.
        engine::Image* shade = engine::CreateImage(
            tileRoot->GetTransform(), "Claimed", kClaimedShade, {0.5f, 0.5f}, {0.0f, 0.0f}, kTile);
        shade->cornerRadius = 30.0f;
        shade->raycastTarget = false;
        engine::Text* done = CreatePanelText(shade->GetTransform(), "Label", "CLAIMED", 40.0f,
                                             {0.0f, 0.0f}, {190.0f, 70.0f});
        done->color = kWhite;
        element->_claimedScreen = &shade->GetSceneObject();
    }
    // The three buttons share this height. The claims span -420 to -20 and 20 to 420, and the back
    // button overlaps both, so Refresh never shows it together with them.
    const float buttonsY = -panelHeight / 2 + 130.0f;
    auto* page = root->GetSceneObject().AddComponent<DailyRewardPage>();
    page->_rewardsParent = &rewards->GetTransform();
    page->_claimButton =
        engine::CreateButton(p, "Claim", "CLAIM", {0.5f, 0.5f}, {-220.0f, buttonsY},
                             {400.0f, 170.0f}, ButtonStyle(ButtonKind::Go, 70.0f));
    page->_rewardButton =
        engine::CreateButton(p, "ClaimX2", "CLAIM X2", {0.5f, 0.5f}, {220.0f, buttonsY},
                             {400.0f, 170.0f}, ButtonStyle(ButtonKind::Action, 64.0f));
    // This page doesn't listen to the plain button's clicks; the doubled claim arrives through
    // OnRewarded, which Init connects.
    page->_rewardedButton = page->_rewardButton->GetSceneObject().AddComponent<RewardButton>();
    page->_rewardedButton->SetRewardType(AdRewardType::daily_x2);
    page->_rewardedButton->SetButton(page->_rewardButton);
    DressRewardButton(*page->_rewardedButton, page->_rewardButton->GetTransform());
    page->_returnButton =
        engine::CreateButton(p, "Return", "BACK", {0.5f, 0.5f}, {0.0f, buttonsY}, {480.0f, 170.0f},
                             ButtonStyle(ButtonKind::Calm, 70.0f));
    return page;
}

// Does its work on the first call only, so listeners aren't added twice. The manager should exist
// by then: without it the tiles get default data, and a later call won't replace it.
void DailyRewardPage::Init() {
    if (!_isInited) {
        _dailyRewardElements.clear();
        DailyRewardManager* manager = Manager();
        if (_rewardsParent) {
            int position = 0;
            // Create adds the tiles in day order, so a tile's place among the children is its day
            // index. Children without the component are skipped and use up no index.
            for (engine::Transform* child : _rewardsParent->Children()) {
                auto* element = child->GetSceneObject().GetComponent<DailyRewardElement>();
                if (!element) continue;
                element->Init(manager ? manager->GetData(position) : DailyRewardData{}, position);
                _dailyRewardElements.push_back(element);
                ++position;
            }
        }
        if (_rewardedButton) {
            // Drops whatever was listening before, so one finished advertisement leads to one
            // claim from this page.
            _rewardedButton->OnRewarded.RemoveAllListeners();
            _rewardedButton->OnRewarded.AddListener([this] { ClaimReward(2.0f); });
        }
        if (_claimButton) _claimButton->onClick.AddListener([this] { ClaimReward(1.0f); });
        if (_returnButton) _returnButton->onClick.AddListener([this] { Return(); });
    }
    _isInited = true;
}

void DailyRewardPage::OnEnable() {
    // Being enabled before Init is harmless: there are no tiles listed yet, so nothing is drawn.
    if (_isInited) Refresh();
}

// Redraws from two values: the stored index, below which days count as claimed, and the optional
// index that can be claimed now. With a stored index of 3, tiles 0 to 2 are shaded; if 3 is also
// claimable, tile 3 gets the frame.
void DailyRewardPage::Refresh() {
    DailyRewardManager* manager = Manager();
    const std::optional<int> c = manager ? manager->GetClaimingDataIndex() : std::nullopt;
    const int claimed = DailyRewardManager::StoredIndex();
    for (DailyRewardElement* element : _dailyRewardElements) {
        const int i = element->Index();
        element->SetClaimed(i < claimed);
        element->SetCanClaim(c && i == *c);
    }
    // Only an XP day offers the doubled claim. Without a claimable index or a manager this is
    // false, and the index is not read.
    const bool xpDay = c && manager && manager->GetData(*c).RewardType == DailyRewardType::Xp;
    if (_claimButton) {
        _claimButton->GetSceneObject().SetActive(c.has_value());
        // Alone it stands in the middle; with the doubled claim on the left.
        if (auto* rect = _claimButton->GetSceneObject().GetComponent<engine::RectTransform>())
            rect->anchoredPosition.x = xpDay ? -220.0f : 0.0f;
    }
    if (_rewardButton) _rewardButton->GetSceneObject().SetActive(xpDay);
    // The back button shows just when there is nothing to claim; otherwise a claim is the way out,
    // since ClaimReward ends in Return.
    if (_returnButton) _returnButton->GetSceneObject().SetActive(!c.has_value());
}

// Both claim buttons end here, with 1 for the plain claim and 2 for the doubled one. The claim
// state is asked for again rather than taken from the last Refresh, which may be out of date by
// the time an advertisement ends.
void DailyRewardPage::ClaimReward(float multiplier) {
    DailyRewardManager* manager = Manager();
    // A second press (or a late advertisement) after the claim finds nothing to claim.
    if (!manager || !manager->GetClaimingDataIndex()) return;
    manager->ClaimLast(multiplier);
    // The tiles aren't redrawn after the claim because the page closes at once; the next enabling
    // refreshes them.
    Return();
}

// The page closes in any case, but the start screen returns only while the game is still waiting
// for the first tap, so a late call can't put it over a running level.
void DailyRewardPage::Return() {
    GameManager* gm = GameManager::Instance();
    TapToStart* start = gm ? gm->GetTapToStart() : nullptr;
    GetSceneObject().SetActive(false);
    // A non-null start also proves that gm is not null, since it was fetched through it.
    if (start && gm->GetGameState() == GameState::TapToPlay) {
        start->GetSceneObject().SetActive(true);
        start->RefreshPage();
    }
}

}  // namespace fletch
