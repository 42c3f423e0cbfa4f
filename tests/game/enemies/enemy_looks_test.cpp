// What an enemy looks like: its palette shirt and accessories, its face per emotion, the
// random accessory groups and skins of passengers, and the debug test skins.

#include "core/settings/settings.h"
#include "engine/core/engine.h"
#include "engine/render/material.h"
#include "engine/rig/humanoid_rig.h"
#include "engine/scene/mesh_renderer.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_body.h"
#include "game/enemies/enemy_modifiers.h"
#include "game/flow/game_manager.h"
#include "game/flow/material_palette.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fletch {
namespace {

// Builds enemies straight into a bare engine, with no level, and checks the materials, textures
// and active flags on their renderers. Each test gets a fresh engine, while the settings are
// static and so are set up and reset around it.
class EnemyLooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The palette is read through Settings, so the data directory must be set before a test
        // builds an enemy or looks up a colour.
        Settings::SetDataDir(std::filesystem::path(FLETCH_SOURCE_DIR) / "data");
    }
    void TearDown() override { Settings::Reset(); }

    // Makes an enemy with the given looks. The looks go in before the body is built, because the
    // build reads them for the shirt and accessories. The engine owns the result, so the reference
    // is good only as long as the fixture's engine.
    Enemy& MakeEnemy(EnemyLooks looks = {}) {
        engine::BuildScope scope(e);
        auto* enemy = e.CreateObject("Enemy")->AddComponent<Enemy>();
        enemy->SetLooks(std::move(looks));
        BuildEnemyBody(*enemy, nullptr);
        return *enemy;
    }
    // Finds a renderer by part name, first directly under Model, then among all renderers below
    // the enemy, which reaches parts hung deeper in the rig. The name must belong to a part this
    // enemy really has.
    engine::MeshRenderer& Part(Enemy& enemy, const char* name) {
        engine::Transform* t = enemy.GetTransform().Find(std::string("Model/") + name);
        if (!t) {
            std::vector<engine::MeshRenderer*> all;
            enemy.GetSceneObject().GetComponentsInChildren(all, true);
            for (engine::MeshRenderer* r : all)
                if (r->GetSceneObject().Name() == name) return *r;
        }
        return *t->GetSceneObject().GetComponent<engine::MeshRenderer>();
    }
    static std::shared_ptr<engine::Material> Colour(const char* name, glm::vec3 c) {
        auto m = std::make_shared<engine::Material>();
        m->name = name;
        m->colour = glm::vec4(c, 1.0f);
        return m;
    }

    engine::Engine e;
};

TEST_F(EnemyLooksTest, ThePaletteShirtAndTheAccessoriesAreWornAndTakePartInTheKillLooks) {
    Enemy& plain = MakeEnemy();
    EnemyLooks looks;
    looks.Material = "EnemyBlue";
    looks.Accessories = {"Cap", "Backpack"};
    Enemy& dressed = MakeEnemy(looks);
    const MaterialPalette::Entry* blue =
        Settings::GetSettingsObject<MaterialPalette>()->Find("EnemyBlue");
    ASSERT_NE(blue, nullptr);
    EXPECT_EQ(glm::vec3(Part(dressed, "Torso").materials[0].Get()->colour), blue->Colour);
    // The undressed enemy is the control: without it, a default shirt that happened to be the same
    // blue would pass.
    EXPECT_NE(glm::vec3(Part(plain, "Torso").materials[0].Get()->colour), blue->Colour);
    // The two extra materials are the cap and the backpack. The shirt replaces the torso's
    // material and adds none.
    EXPECT_EQ(dressed.GetEnemyBase()->GetSkinnedMaterials().size(),
              plain.GetEnemyBase()->GetSkinnedMaterials().size() + 2);
    EXPECT_TRUE(Part(dressed, "Cap").GetSceneObject().ActiveInHierarchy());
}

TEST_F(EnemyLooksTest, EachEmotionShowsItsOwnFace) {
    Enemy& enemy = MakeEnemy();
    EnemyBase* body = enemy.GetEnemyBase();
    engine::MeshRenderer& face = Part(enemy, "Face");
    std::vector<const engine::Texture*> seen;
    for (EnemyEmotion emotion : EnumExtensions::Values<EnemyEmotion>()) {
        body->SetEmotion(emotion);
        EXPECT_EQ(body->CurrentEmotion(), emotion);
        const engine::Texture* t = face.materials[0].Get()->texture.get();
        ASSERT_NE(t, nullptr) << EnumExtensions::Name(emotion);
        // Compares each face with all those before it, so two emotions sharing one texture fail
        // here.
        for (const engine::Texture* other : seen) EXPECT_NE(t, other);
        seen.push_back(t);
    }
    body->SetEmotion(EnemyEmotion::Default);
    // The first texture seen belongs to the first listed emotion, so this relies on Default
    // heading the enum. It also shows that a face can be put back after others were shown.
    EXPECT_EQ(face.materials[0].Get()->texture.get(), seen.front());
}

TEST_F(EnemyLooksTest, AnAccessoryGroupShowsOneSlotAtMostAndSometimesNone) {
    engine::SceneObject* a = e.CreateObject("A");
    engine::SceneObject* b = e.CreateObject("B");
    // The null slot is a valid draw that shows nothing; it is what makes "none" possible.
    AdditionalObjectsGroup group{"Hats", {a, b, nullptr}};
    int shownA = 0, shownB = 0, none = 0;
    for (int i = 0; i < 90; ++i) {
        // With three slots, 90 even draws give about 30 each, so asking for more than 10 leaves
        // wide room for chance while still catching a slot that is hardly ever drawn.
        group.Randomize(e.GetRandom());
        ASSERT_FALSE(a->ActiveSelf() && b->ActiveSelf());
        shownA += a->ActiveSelf();
        shownB += b->ActiveSelf();
        none += !a->ActiveSelf() && !b->ActiveSelf();
    }
    EXPECT_GT(shownA, 10);
    EXPECT_GT(shownB, 10);
    EXPECT_GT(none, 10);
}

TEST_F(EnemyLooksTest, ARandomSkinBringsItsOwnFaces) {
    Enemy& enemy = MakeEnemy();
    engine::MeshRenderer& torso = Part(enemy, "Torso");
    engine::MeshRenderer& face = Part(enemy, "Face");
    auto* randomizer = enemy.GetSceneObject().AddComponent<EnemySkinRandomizer>();
    randomizer->_renderers = {&torso};
    auto skin = Colour("Camo", {0.2f, 0.4f, 0.2f});
    auto* slot = face.GetSceneObject().GetComponent<FaceTextureSlot>();
    // The skin maps Default to the dead face on purpose: the enemy's usual Default face would look
    // different, so the check below can tell whose faces are in use.
    randomizer->_enemyMaterialDataForRandoms = {
        {skin, Emotion<EnemyEmotion>(slot, {{"EnemyFace_Dead", EnemyEmotion::Default}})}};
    randomizer->Randomize(enemy);
    // Compares pointers, not colours: the torso must wear this very material and not a copy.
    EXPECT_EQ(torso.materials[0].Shared(), skin);
    // The emotion is set again after the draw so that the face is looked up in the skin's own
    // table.
    enemy.GetEnemyBase()->SetEmotion(EnemyEmotion::Default);
    EXPECT_EQ(slot->MainTexture(), "EnemyFace_Dead");
    EXPECT_EQ(face.materials[0].Get()->texture, EnemyFaceTexture("EnemyFace_Dead"));
}

struct TestSkinCase {
    const char* name;
    TestEnemies skin;
    bool changesAtDeath;
};

void PrintTo(const TestSkinCase& c, std::ostream* os) {
    *os << c.name;
}

class EnemyTestSkinTest : public EnemyLooksTest,
                          public ::testing::WithParamInterface<TestSkinCase> {};

TEST_P(EnemyTestSkinTest, TheTestSkinIsWornAtInitAndTheTerminatorsChangesAtDeath) {
    Enemy& enemy = MakeEnemy();
    engine::MeshRenderer& torso = Part(enemy, "Torso");
    auto* changer = enemy.GetSceneObject().AddComponent<TestEnemyChanger>();
    auto stick = Colour("Stick", {0, 0, 0});
    auto metal = Colour("Metal", {0.7f, 0.7f, 0.7f});
    auto burnt = Colour("Burnt", {0.2f, 0.1f, 0.1f});
    // Both entries carry the same burnt material and the same torso, so a difference at death can
    // come only from the kind of skin.
    changer->_testEnemyDatas = {{TestEnemies::Stickman, stick, burnt, {&torso}},
                                {TestEnemies::Terminator, metal, burnt, {&torso}}};
    changer->SetTest(GetParam().skin, &enemy);
    // Remembered before the kill, since a Stickman must still wear exactly this material
    // afterwards.
    const auto worn = torso.materials[0].Shared();
    EXPECT_EQ(worn, GetParam().skin == TestEnemies::Stickman ? stick : metal);
    enemy.Kill(false);
    // Stickman keeps stick although its entry has a burnt material too; Terminator goes from metal
    // to burnt.
    EXPECT_EQ(torso.materials[0].Shared(), GetParam().changesAtDeath ? burnt : worn);
}

INSTANTIATE_TEST_SUITE_P(Skins, EnemyTestSkinTest,
                         ::testing::Values(TestSkinCase{"Stickman", TestEnemies::Stickman, false},
                                           TestSkinCase{"Terminator", TestEnemies::Terminator,
                                                        true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace fletch
