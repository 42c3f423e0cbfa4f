#include "game/flow/game_scene.h"

#include "engine/core/engine.h"
#include "engine/scene/render_system.h"
#include "engine/scene/scene_camera.h"
#include "engine/physics/physics_types.h"
#include "engine/rig/hands_rig.h"
#include "engine/ui/ui_system.h"
#include "engine/world/navigation.h"
#include "engine/world/physics_system.h"
#include "game/flow/level.h"
#include "game/flow/game_manager.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/targets_manager.h"
#include "game/flow/tutorial_controller.h"
#include "game/player/aim_controller.h"
#include "game/player/arrow_ammo.h"
#include "game/player/bow_weapon.h"
#include "game/player/main_character.h"
#include "game/player/super_shoot.h"
#include "game/progression/progression.h"
#include "ui/pages/fade_screen.h"
#include "ui/pages/gameplay_page.h"
#include "ui/pages/pages.h"
#include "ui/pages/tap_to_start.h"
#include "ui/pages/ui_timer.h"
#include "ui/ui_style.h"

namespace fletch {
namespace {

template <class T>
T* Make(engine::Engine& e, const char* name, engine::Transform* parent = nullptr) {
    return e.CreateObject(name, parent)->AddComponent<T>();
}

}  // namespace

void BuildGameScene(engine::Engine& e, std::shared_ptr<const LevelCatalogue> catalogue) {
    // The systems exist before the first collider or agent, in drawing and stepping order.
    engine::RenderSystem::Get();
    engine::PhysicsSystem::Of(e);
    engine::NavSystem::Of(e);
    engine::UiSystem::Get(e);  // takes the pointer before the game; draws over the world
    engine::BuildScope scope(e);
    GameSceneParts p;

    engine::SceneObject* light = e.CreateObject("Directional Light");
    light->AddComponent<engine::SceneLight>();
    light->GetTransform().SetEulerAngles({50, -30, 0});

    p.mainCharacter = Make<MainCharacter>(e, "MainCharacter");
    engine::SceneObject* camObj = e.CreateObject("Main Camera", &p.mainCharacter->GetTransform());
    camObj->SetTag("MainCamera");
    camObj->GetTransform().SetLocalPosition({0, p.mainCharacter->_eyeHeight, 0});
    auto* camera = camObj->AddComponent<engine::SceneCamera>();
    camera->fieldOfView = 60.0f;
    camera->cullingMask = ~engine::LayerBit(engine::HandsRig::kLayer);
    // The hands and the weapon, drawn over the world by their own camera.
    engine::SceneObject* handsCam = e.CreateObject("Hands Camera", &camObj->GetTransform());
    auto* hands = handsCam->AddComponent<engine::SceneCamera>();
    hands->depth = 1;
    hands->fieldOfView = 60.0f;
    hands->nearPlane = 0.02f;
    hands->fog = false;
    hands->cullingMask = engine::LayerBit(engine::HandsRig::kLayer);
    engine::HandsRig& handsRig = engine::HandsRig::Build(*handsCam);

    // The bow: arrows from a pool, aimed by the finger through the main camera.
    constexpr float kArrowSpeed = 30.0f;  // metres per real second
    e.RegisterTemplate({"Arrow", [](engine::SceneObject& r) { BuildArrow(r, kArrowSpeed); }});
    auto* aim = e.CreateObject("AimController", &p.mainCharacter->GetTransform())
                    ->AddComponent<AimController>();
    aim->_shootingInputType = ShootingInputType::AimTapPosition;  // the arrow goes where you tap
    auto* bow = e.CreateObject("Bow", &p.mainCharacter->GetTransform())->AddComponent<BowWeapon>();
    bow->SetAmmoTemplate(*e.FindTemplate("Arrow"));
    bow->SetParent(&camObj->GetTransform());
    bow->SetAimController(aim);
    bow->SetVisualArrow(&handsRig.Arrow());

    engine::Transform& controllers = e.CreateObject("Controllers")->GetTransform();
    p.tutorialController = Make<TutorialController>(e, "TutorialController", &controllers);
    p.targetsManager = Make<TargetsManager>(e, "TargetsManager", &controllers);
    p.xpDropper = Make<Dropper>(e, "Dropper", &controllers);
    p.giftController = Make<GiftController>(e, "GiftController", &controllers);
    p.rankController = Make<RankController>(e, "RankController", &controllers);
    p.dailyRewardManager = Make<DailyRewardManager>(e, "DailyRewardManager", &controllers);
    p.lootKeysManager = Make<LootKeysManager>(e, "LootKeysManager", &controllers);

    p.levelManager = Make<LevelManager>(e, "LevelManager");
    LevelSceneLinks links;
    links.mainCharacter = &p.mainCharacter->GetTransform();
    links.renderSettings = &engine::RenderSystem::Get().Settings();
    TargetsManager* targets = p.targetsManager;
    links.disableAllTargets = [targets] { targets->DisableAllTargets(); };
    // Escape levels walk their enemies on a navigation mesh built from the level's solid
    // scenery, one frame after the level starts.
    links.navigation.buildNavMesh = [](Level& level) {
        engine::SceneObject& root = level.GetSceneObject();
        auto* surface = root.GetComponent<engine::NavMeshSurface>();
        if (!surface) surface = root.AddComponent<engine::NavMeshSurface>();
        surface->BuildNavMesh();
    };
    links.navigation.removeAllNavigationData = [] { engine::NavMeshSurface::RemoveAllNavMeshData(); };
    links.enableLootKeyTarget = [targets](engine::Transform& t, const glm::vec3& offset) {
        targets->EnableTarget(&t, TargetType::LootKey, offset);
    };
    p.levelManager->SetSceneLinks(std::move(links));
    p.levelManager->SetCatalogue(std::move(catalogue));

    // The pages share one canvas; later siblings draw over earlier ones, the fade over all.
    engine::Transform& ui = ui_style::CreatePagesCanvas(e, "UI")->GetTransform();
    p.bloodScreen = BloodScreen::Create(ui);
    p.gameplayPage = GameplayPage::Create(ui);
    p.bonusLevelTimer = p.gameplayPage->BonusLevelTimer();
    p.superShootButton = Make<SuperShoot>(e, "SuperShootButton", &ui);
    p.tapToStartPage = TapToStart::Create(ui);
    p.winPage = WinPage::Create(ui);
    p.claimGiftPage = Make<ClaimGiftPage>(e, "ClaimGiftPage", &ui);
    p.losePage = LosePage::Create(ui);
    p.chestsPage = ChestsPage::Create(ui);
    p.dailyRewardPage = DailyRewardPage::Create(ui);
    p.lootKeys = Make<LootKeys>(e, "LootKeys", &ui);
    p.luckyWheelPage = Make<LuckyWheelPage>(e, "LuckyWheelPage", &ui);
    p.useRewardTicketsPopup = Make<UseRewardTicketsPopup>(e, "UseRewardTicketsPopup", &ui);
    p.rateUs = RateUs::Create(ui);
    p.fadeScreen = FadeScreen::Create(ui);
    p.rateUs->GetSceneObject().SetActive(false);
    p.useRewardTicketsPopup->GetSceneObject().SetActive(false);

    p.mainCharacter->SetParts(camera, p.superShootButton, bow);
    Make<GameManager>(e, "GameManager")->SetParts(p);
}

}  // namespace fletch
