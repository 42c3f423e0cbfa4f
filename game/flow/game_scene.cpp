#include "game/flow/game_scene.h"

#include "core/pools/pool.h"
#include "core/update/mono_updator.h"
#include "engine/animation/two_bone_ik.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/physics/physics_types.h"
#include "engine/rig/hands_rig.h"
#include "engine/scene/render_system.h"
#include "engine/scene/scene_camera.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builders.h"
#include "engine/ui/ui_system.h"
#include "engine/world/navigation.h"
#include "engine/world/physics_system.h"
#include "game/flow/animation_data.h"
#include "game/flow/game_manager.h"
#include "game/flow/level.h"
#include "game/flow/level_catalogue.h"
#include "game/flow/level_manager.h"
#include "game/flow/targets_manager.h"
#include "game/flow/tutorial_controller.h"
#include "game/player/aim_controller.h"
#include "game/player/arrow_ammo.h"
#include "game/player/bow_weapon.h"
#include "game/player/copy_camera_fields.h"
#include "game/player/hands.h"
#include "game/player/knife_ammo.h"
#include "game/player/knife_weapon.h"
#include "game/player/main_character.h"
#include "game/player/skin_models.h"
#include "game/player/super_shoot.h"
#include "game/player/weapon_skin_selector.h"
#include "game/progression/gift_controller.h"
#include "game/progression/progression.h"
#include "game/vehicles/car_models.h"
#include "ui/pages/chests_page.h"
#include "ui/pages/claim_gift_page.h"
#include "ui/pages/daily_reward_page.h"
#include "ui/pages/fade_screen.h"
#include "ui/pages/gameplay_page.h"
#include "ui/pages/loot_keys.h"
#include "ui/pages/lucky_wheel_page.h"
#include "ui/pages/pages.h"
#include "ui/pages/tap_to_start.h"
#include "ui/pages/ui_timer.h"
#include "ui/rewarded/ad_placements.h"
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
    RegisterCarLayer();        // before the weapons read their obstacle layers
    if (!e.FindTemplate(kBackgroundCarTemplate)) RegisterVehicleTemplates(e);
    engine::BuildScope scope(e);
    GameSceneParts p;

    // The button exists before the bow that listens to it; it is placed on the pages below.
    p.superShootButton = Make<SuperShoot>(e, "SuperShootButton");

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
    EnsureAnimationController("Hands");
    engine::HandsRig& handsRig = engine::HandsRig::Build(*handsCam);
    // The hands camera sees what the world camera sees, zoom included.
    handsCam->AddComponent<CopyCameraFields>()->SetCameras(camera, hands);

    // The hands' states, bob and zipline grip (the right hand reaches up to the handle).
    auto* handsControl = handsRig.GetSceneObject().AddComponent<Hands>();
    handsControl->SetAnimator(&handsRig.GetAnimator());
    handsControl->SetBlendTreeDatas(DefaultHandsBlendTree());
    handsControl->SetRig(&handsRig);
    skin_models::BuildHandSkins(handsRig, *handsControl);
    // Our arms hang 0.4 m in front of the eyes: a gentle breath, not the default's sway.
    handsControl->_idleShakingStrange = 0.03f;  // units
    handsControl->_idleShakingDuration = 1.0f;  // s each way
    engine::SceneObject* handle = e.CreateObject("ZiplineHandle", &handsCam->GetTransform());
    handle->GetTransform().SetLocalPosition({0.12f, 0.45f, 0.35f});
    auto* grip = handsRig.GetSceneObject().AddComponent<engine::TwoBoneIK>();
    grip->SetBones(handsRig.FindBone("UpperArm.R"), handsRig.FindBone("Forearm.R"),
                   handsRig.FindBone("Hand.R"));
    grip->SetTarget(&handle->GetTransform());
    handsControl->SetZiplineConstraint(grip);

    // The weapons sit in front of the hands camera and aim through the world camera; the
    // blade held by the knife and the shurikens is drawn with the hands.
    constexpr float kArrowSpeed = 30.0f;  // units per real second
    constexpr float kBladeSpeed = 25.0f;  // units per real second
    e.RegisterTemplate({"Arrow", [](engine::SceneObject& r) {
                            skin_models::AddArrowLooks(*BuildArrow(r, kArrowSpeed));
                        }});
    // The super-shot glows of the "FX_SuperShoot" pools (the start-up registers them first;
    // scenes built without it get them here).
    skin_models::RegisterSuperShootTemplates(e);
    e.RegisterTemplate({"KnifeAmmo", [](engine::SceneObject& r) { BuildKnife(r, kBladeSpeed); }});
    e.RegisterTemplate(
        {"ShurikenAmmo", [](engine::SceneObject& r) { BuildShuriken(r, kBladeSpeed); }});
    auto* aim = e.CreateObject("AimController", &p.mainCharacter->GetTransform())
                    ->AddComponent<AimController>();
    aim->_shootingInputType = ShootingInputType::AimTapPosition;  // the shot goes where you tap
    auto weaponObject = [&](const char* name, glm::vec3 localPosition) {
        engine::SceneObject* o = e.CreateObject(name, &handsCam->GetTransform());
        o->GetTransform().SetLocalPosition(localPosition);
        o->SetLayer(engine::HandsRig::kLayer);
        return o;
    };
    auto setUp = [&](CharacterWeapon* weapon, const char* ammoTemplate) {
        weapon->SetAmmoTemplate(*e.FindTemplate(ammoTemplate));
        weapon->SetParent(&camObj->GetTransform());
        weapon->SetAimController(aim);
    };
    auto* bow = weaponObject("Bow", {-0.05f, -0.12f, 0.35f})->AddComponent<BowWeapon>();
    setUp(bow, "Arrow");
    bow->SetVisualArrow(&handsRig.Arrow());
    bow->SetSuperShootButton(p.superShootButton);
    // The equipped bow skin decides the kill effect and the super-shot effect.
    bow->_isUseGameProgressForKillEffect = true;
    bow->SetSkinKillEffectQuery([] {
        const GiftController* gifts = GiftController::Current();
        return gifts ? gifts->SelectedBowEffectData().KillEffect : KillEffect::Default;
    });
    bow->SetSuperShootEffectKindQuery([] {
        const GiftController* gifts = GiftController::Current();
        return gifts ? gifts->SelectedBowEffectData().SuperShootEffect
                     : PoolEnums::FX_SuperShoot::DefaultSuperShootEffect;
    });
    handsRig.Arrow().SetTag("Arrow");
    engine::SceneObject* bowItem = handsRig.ItemObject(engine::HeldItem::Bow);
    auto* skins = bowItem->AddComponent<WeaponSkinSelector>();
    skins->SetChargePoint(&handsRig.Arrow().GetTransform());
    skin_models::BuildBowSkins(handsRig, *skins);
    bow->SetWeaponSkinSelector(skins);
    // The knife and the stars are held in the right hand where the rig's own knife sits, so
    // the blade bobs, runs and jumps with the hand at every station and on every way.
    auto inHand = [&](const char* name) {
        engine::SceneObject* o = weaponObject(name, {0.0f, 0.0f, 0.0f});
        if (engine::Transform* hand = handsRig.FindBone("Hand.R")) {
            o->GetTransform().SetParent(hand, false);
            o->GetTransform().SetLocalPosition({0.0f, 0.0f, 0.05f});
            o->GetTransform().SetLocalRotation(glm::quat(1, 0, 0, 0));
        }
        return o;
    };
    auto* knife = inHand("Knife")->AddComponent<KnifeWeapon>();
    setUp(knife, "KnifeAmmo");
    auto* shuriken = inHand("Shuriken")->AddComponent<ShurikenWeapon>();
    setUp(shuriken, "ShurikenAmmo");
    p.mainCharacter->AddWeaponSelector({WeaponType::Bow, bow, handsControl, engine::HeldItem::Bow});
    // The blade in the hand is the knife or star itself, so the rig shows nothing of its own.
    p.mainCharacter->AddWeaponSelector(
        {WeaponType::Knife, knife, handsControl, engine::HeldItem::None});
    p.mainCharacter->AddWeaponSelector(
        {WeaponType::Shuriken, shuriken, handsControl, engine::HeldItem::None});
    p.mainCharacter->SetHandCamera(hands);
    p.mainCharacter->SetHands(handsControl);
    p.mainCharacter->SetAimController(aim);

    engine::Transform& controllers = e.CreateObject("Controllers")->GetTransform();
    p.tutorialController = Make<TutorialController>(e, "TutorialController", &controllers);
    p.targetsManager = Make<TargetsManager>(e, "TargetsManager", &controllers);
    p.xpDropper = Make<Dropper>(e, "Dropper", &controllers);
    p.giftController = Make<GiftController>(e, "GiftController", &controllers);
    p.rankController = Make<RankController>(e, "RankController", &controllers);
    p.dailyRewardManager = Make<DailyRewardManager>(e, "DailyRewardManager", &controllers);
    p.lootKeysManager = Make<LootKeysManager>(e, "LootKeysManager", &controllers);

    p.levelManager = Make<LevelManager>(e, "LevelManager");
    // Traffic of every level comes from one pool (LevelManagerSettings names it).
    Pool::Create(kBackgroundCarTemplate, 4, "BackgroundCarPool");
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
    links.navigation.removeAllNavigationData = [] {
        engine::NavMeshSurface::RemoveAllNavMeshData();
    };
    links.enableLootKeyTarget = [targets](engine::Transform& t, const glm::vec3& offset) {
        targets->EnableTarget(&t, TargetType::LootKey, offset);
    };
    p.levelManager->SetSceneLinks(std::move(links));
    p.levelManager->SetCatalogue(std::move(catalogue));

    // The pages share one canvas; later siblings draw over earlier ones, the fade over all.
    engine::Canvas* pagesCanvas = ui_style::CreatePagesCanvas(e, "UI");
    // Every page is built showing; the game manager's start hides those that wait.
    pagesCanvas->drawn = false;
    p.pagesCanvas = pagesCanvas;
    engine::Transform& ui = pagesCanvas->GetTransform();
    p.bloodScreen = BloodScreen::Create(ui);
    p.gameplayPage = GameplayPage::Create(ui);
    // The held loot keys, under the start screen's rank bar; the pages cover it.
    p.lootKeys = LootKeys::Create(ui, false, {0.5f, 1.0f}, {0.0f, -600.0f});
    {
        // The aim marker over the gameplay page: a thin white ring with a red centre.
        engine::Image* ring = engine::CreateImage(ui, "AimSprite", {1.0f, 1.0f, 1.0f, 0.9f},
                                                  {0.0f, 0.0f}, {0.0f, 0.0f}, {84.0f, 84.0f});
        ring->shape = engine::ImageShape::Ring;
        ring->thickness = 6.0f;
        ring->raycastTarget = false;
        ring->shadowColor = {0.0f, 0.0f, 0.0f, 0.4f};
        engine::Image* dot =
            engine::CreateImage(ring->GetTransform(), "Centre", {1.0f, 0.2f, 0.15f, 1.0f},
                                {0.5f, 0.5f}, {0.0f, 0.0f}, {12.0f, 12.0f});
        dot->shape = engine::ImageShape::Ellipse;
        dot->raycastTarget = false;
        aim->SetAimSprite(ring->GetSceneObject().GetComponent<engine::RectTransform>());
    }
    p.bonusLevelTimer = p.gameplayPage->BonusLevelTimer();
    {
        // The super-shot button: at the right edge in the upper half, over the sky and away
        // from the guards (they stand below the eye line) and from the start screen's bottom
        // buttons. Its recharge is a
        // Timer, which needs the update dispatcher; the start-up makes one, but scenes built
        // without it (tests, tools) get theirs here.
        if (!MonoUpdator::Instance()) e.CreateObject("MonoUpdator")->AddComponent<MonoUpdator>();
        engine::SceneObject& button = p.superShootButton->GetSceneObject();
        button.GetTransform().SetParent(&ui, false);
        auto* rect = button.AddComponent<engine::RectTransform>();
        rect->SetAnchors({0.0f, 0.0f}, {1.0f, 1.0f});
        rect->sizeDelta = {0.0f, 0.0f};
        p.superShootButton->BuildVisual({-150.0f, 1180.0f}, 210.0f);
    }
    p.tapToStartPage = TapToStart::Create(ui);
    p.winPage = WinPage::Create(ui);
    p.claimGiftPage = ClaimGiftPage::Create(ui);
    {
        // Claimed or declined, the rank-up gift leaves the win.
        WinPage* win = p.winPage;
        p.claimGiftPage->OnClaim.Add(win, [win] { win->NextEvent(); });
    }
    p.losePage = LosePage::Create(ui);
    p.chestsPage = ChestsPage::Create(ui);
    p.dailyRewardManager->LoadDatas();
    p.dailyRewardPage = DailyRewardPage::Create(ui, p.dailyRewardManager->Datas().size());
    p.luckyWheelPage = LuckyWheelPage::Create(ui);  // over the start screen it opens from
    p.rateUs = RateUs::Create(ui);
    p.useRewardTicketsPopup = UseRewardTicketsPopup::Create(ui);  // over the pages it serves
    p.fadeScreen = FadeScreen::Create(ui);
    p.rateUs->GetSceneObject().SetActive(false);
    p.useRewardTicketsPopup->GetSceneObject().SetActive(false);

    p.mainCharacter->SetParts(camera, p.superShootButton, bow);
    p.mainCharacter->SelectWeapon(WeaponType::Bow);
    Make<GameManager>(e, "GameManager")->SetParts(p);
    ConnectAdPlacements(e, p);
}

}  // namespace fletch
