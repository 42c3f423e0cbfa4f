#include "ui/pages/pages.h"

#include "core/prefs/date_text.h"
#include "core/prefs/prefs_container.h"
#include "game/flow/game_manager.h"

#include <chrono>

namespace fletch {

void WinPage::Continue() {
    GameManager* gm = GameManager::Instance();
    if (!gm) return;
    if (PrefsContainer::LootKey >= 3)
        gm->SetGameStateIfChanged(GameState::Chests);
    else
        gm->NextLevel(true);
}

void LosePage::Restart() {
    if (GameManager* gm = GameManager::Instance()) gm->RestartLevel();
}

void ChestsPage::Done() {
    if (GameManager* gm = GameManager::Instance()) gm->NextLevel(false);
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

}  // namespace fletch
