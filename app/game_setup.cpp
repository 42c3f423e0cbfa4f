#include "app/game_setup.h"

#include "core/settings/initializer.h"
#include "core/settings/settings.h"
#include "engine/assets/data_error.h"
#include "engine/core/engine.h"
#include "services/analytics/analytics_manager.h"

#include <exception>

namespace fletch {

bool LoadGameData(std::string& error) {
    try {
        Settings::LoadAll();
        return true;
    } catch (const engine::DataError& e) {
        error = e.what();
    } catch (const std::exception& e) {
        error = e.what();
    }
    return false;
}

void SetUpGame(engine::Engine& engine) {
    RegisterAnalyticsTemplates(engine);
    engine.RegisterScene({"Init", {[](engine::Engine& e) {
                              e.CreateObject("Initializer")->AddComponent<Initializer>();
                          }}});
    engine.RegisterScene({"Game", {[](engine::Engine& e) { e.CreateObject("GameManager"); }}});
    engine.LoadScene("Init");
}

}  // namespace fletch
