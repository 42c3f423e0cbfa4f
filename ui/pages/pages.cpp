#include "ui/pages/pages.h"

#include "core/prefs/date_text.h"
#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/tween/tween.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "game/flow/game_manager.h"
#include "game/player/main_character.h"
#include "ui/pages/tap_to_start.h"
#include "ui/ui_style.h"

#include <chrono>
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
    if (group) *group = g;
    return root;
}

void CreateStars(engine::Transform& parent, float y, int count, float size) {
    for (int i = 0; i < count; ++i) {
        const float offset = (static_cast<float>(i) - 0.5f * static_cast<float>(count - 1));
        // The middle star stands higher and larger, as on a podium.
        const bool middle = count % 2 == 1 && i == count / 2;
        engine::Image* star =
            engine::CreateImage(parent, "Star" + std::to_string(i), kGold, {0.5f, 0.5f},
                                {offset * size * 1.05f, y + (middle ? size * 0.25f : 0.0f)},
                                glm::vec2(middle ? size * 1.2f : size));
        star->shape = engine::ImageShape::Star;
        star->gradient = true;
        star->gradientColor = {1.0f, 0.6f, 0.08f, 1.0f};
        star->outlineColor = kOutline;
        star->outlineWidth = 8.0f;
        star->shadowColor = {0.0f, 0.0f, 0.0f, 0.35f};
        star->raycastTarget = false;
    }
}

std::string LevelLine() {
    return "LEVEL " + std::to_string(PrefsContainer::Level + 1);
}

}  // namespace

void CanvasAlpha::Bind(engine::CanvasGroup* group) {
    _group = group;
}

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
    CreateStars(t, 640.0f, 3, 170.0f);
    engine::Text* level = CreateTitle(t, "Level", "LEVEL 1", 100.0f, kWhite, {0.5f, 0.5f},
                                      {0.0f, 420.0f}, {900.0f, 130.0f});
    CreateTitle(t, "Title", "COMPLETE!", 150.0f, kWinTitle, {0.5f, 0.5f}, {0.0f, 270.0f},
                {1000.0f, 190.0f});
    engine::Image* panel = CreatePanel(t, "Reward", {0.0f, -80.0f}, {760.0f, 380.0f});
    CreatePanelText(panel->GetTransform(), "Caption", "EXPERIENCE", 60.0f, {0.0f, 110.0f},
                    {640.0f, 90.0f});
    CreateCoin(panel->GetTransform(), "Coin", {0.5f, 0.5f}, {-190.0f, -50.0f}, 150.0f);
    engine::Text* xp = CreatePanelText(panel->GetTransform(), "Xp", "+0", 130.0f, {70.0f, -50.0f},
                                       {400.0f, 170.0f});
    xp->color = {0.95f, 0.55f, 0.05f, 1.0f};
    engine::Button* next =
        engine::CreateButton(t, "Continue", "CONTINUE", {0.5f, 0.5f}, {0.0f, -520.0f}, kBigButton,
                             ButtonStyle(ButtonKind::Go, kBigLabel));
    auto* page = root->GetSceneObject().AddComponent<WinPage>();
    page->_canvasGroup = group;
    page->canvasAlpha.Bind(group);
    page->_levelText = level;
    page->_xpForLevel = xp;
    page->_continueButton = next;
    next->onClick.AddListener([page] { page->Continue(); });
    return page;
}

void WinPage::OnEnable() {
    GameManager* gm = GameManager::Instance();
    MainCharacter* mc = gm ? gm->GetMainCharacter() : nullptr;
    _tmpXpForLevel = mc ? mc->XpForLevel() : 0;
    if (_canvasGroup) _canvasGroup->interactable = true;
    if (_levelText) _levelText->text = LevelLine();
    if (_xpForLevel) {
        _xpForLevel->text = "+" + std::to_string(_tmpXpForLevel);
        engine::Transform& t = _xpForLevel->GetTransform();
        engine::Tweens::Kill(&t);
        t.SetLocalScale(glm::vec3(0.0f));
        engine::Tweens::Scale(t, 1.0f, 0.45f).SetEase(engine::Ease::OutBack).SetDelay(0.15f);
    }
}

void WinPage::Continue() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    // One press per showing: a second tap during the fade would skip a level.
    if (_canvasGroup) {
        if (!_canvasGroup->interactable) return;
        _canvasGroup->interactable = false;
    }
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
    engine::Button* retry =
        engine::CreateButton(t, "Retry", "RETRY", {0.5f, 0.5f}, {0.0f, -520.0f}, kBigButton,
                             ButtonStyle(ButtonKind::Action, kBigLabel));
    auto* page = root->GetSceneObject().AddComponent<LosePage>();
    page->_levelText = level;
    page->_retryButton = retry;
    retry->onClick.AddListener([page] { page->Restart(); });
    return page;
}

void LosePage::OnEnable() {
    if (_levelText) _levelText->text = LevelLine() + "\nFAILED";
}

void LosePage::Restart() {
    if (GameManager* gm = GameManager::Instance()) gm->RestartLevel();
}

ChestsPage* ChestsPage::Create(engine::Transform& parent) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::RectTransform* root = CreateDimmedPage(parent, "ChestsPage");
    engine::Transform& t = root->GetTransform();
    CreateTitle(t, "Title", "CHESTS", 150.0f, kWinTitle, {0.5f, 0.5f}, {0.0f, 420.0f},
                {1000.0f, 190.0f});
    engine::Image* panel = CreatePanel(t, "Panel", {0.0f, -20.0f}, {800.0f, 420.0f});
    CreatePanelText(panel->GetTransform(), "Keys", "3 KEYS FOUND!", 80.0f, {0.0f, 60.0f},
                    {700.0f, 120.0f});
    CreatePanelText(panel->GetTransform(), "Soon", "CHESTS OPEN SOON", 54.0f, {0.0f, -70.0f},
                    {700.0f, 90.0f});
    engine::Button* next =
        engine::CreateButton(t, "Continue", "CONTINUE", {0.5f, 0.5f}, {0.0f, -520.0f}, kBigButton,
                             ButtonStyle(ButtonKind::Go, kBigLabel));
    auto* page = root->GetSceneObject().AddComponent<ChestsPage>();
    page->_continueButton = next;
    next->onClick.AddListener([page] { page->Done(); });
    return page;
}

void ChestsPage::Done() {
    if (GameManager* gm = GameManager::Instance()) gm->NextLevel(false);
}

RateUs* RateUs::Create(engine::Transform& parent) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::RectTransform* root = CreateDimmedPage(parent, "RateUs");
    engine::Transform& t = root->GetTransform();
    engine::Image* panel = CreatePanel(t, "Panel", {0.0f, 0.0f}, {880.0f, 900.0f});
    CreatePanelText(panel->GetTransform(), "Title", "ENJOYING\nTHE GAME?", 90.0f, {0.0f, 270.0f},
                    {760.0f, 240.0f});
    CreateStars(panel->GetTransform(), 20.0f, 5, 120.0f);
    engine::Button* later =
        engine::CreateButton(panel->GetTransform(), "Later", "LATER", {0.5f, 0.0f}, {0.0f, 160.0f},
                             {560.0f, 180.0f}, ButtonStyle(ButtonKind::Calm));
    auto* page = root->GetSceneObject().AddComponent<RateUs>();
    page->_laterButton = later;
    engine::SceneObject* object = &root->GetSceneObject();
    later->onClick.AddListener([object] { object->SetActive(false); });
    return page;
}

void RateUs::SetupOnNextDay() {
    PrefsContainer::RateUsDateShow =
        WriteDateText(std::chrono::system_clock::now() + std::chrono::hours(24));
}

bool RateUs::IsNeedShow() const {
    const std::string text = PrefsContainer::RateUsDateShow;
    if (text.empty()) return false;
    const auto when = ReadDateText(text);
    return when && std::chrono::system_clock::now() >= *when;
}

void RateUs::Show() {
    PrefsContainer::RateUsDateShow = "";
    GetSceneObject().SetActive(true);
}

DailyRewardPage* DailyRewardPage::Create(engine::Transform& parent) {
    engine::BuildScope scope(parent.GetSceneObject().GetEngine());
    engine::RectTransform* root = CreateDimmedPage(parent, "DailyRewardPage");
    engine::Transform& t = root->GetTransform();
    engine::Image* panel = CreatePanel(t, "Panel", {0.0f, 0.0f}, {880.0f, 900.0f});
    CreatePanelText(panel->GetTransform(), "Title", "DAILY REWARD", 90.0f, {0.0f, 300.0f},
                    {760.0f, 130.0f});
    CreateCoin(panel->GetTransform(), "Coin", {0.5f, 0.5f}, {0.0f, 60.0f}, 220.0f);
    CreatePanelText(panel->GetTransform(), "Soon", "COME BACK EVERY DAY", 54.0f, {0.0f, -130.0f},
                    {760.0f, 90.0f});
    engine::Button* close =
        engine::CreateButton(panel->GetTransform(), "Close", "CLOSE", {0.5f, 0.0f}, {0.0f, 160.0f},
                             {560.0f, 180.0f}, ButtonStyle(ButtonKind::Calm));
    auto* page = root->GetSceneObject().AddComponent<DailyRewardPage>();
    page->_closeButton = close;
    close->onClick.AddListener([page] { page->Close(); });
    return page;
}

void DailyRewardPage::Close() {
    GetSceneObject().SetActive(false);
    GameManager* gm = GameManager::Instance();
    if (gm && gm->GetTapToStart() && gm->GetGameState() == GameState::TapToPlay)
        gm->GetTapToStart()->GetSceneObject().SetActive(true);
}

}  // namespace fletch
