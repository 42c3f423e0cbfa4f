/*
 * Builds live object pools from JSON container assets and checks the result through the manager.
 * The fixture writes files to a temporary Core folder, points Settings at it and registers two
 * templates; a test then creates a manager, calls Init and looks pools up by enumeration value or
 * by a pair of names. Pre-warming and destruction of objects are complete only after an engine
 * step, so tests that check them run a frame first. Settings is static and therefore reset after
 * each fixture test. The tests without the fixture pass JSON text straight to
 * PoolsContainer::Load.
 */
#include "core/pools/pools_manager.h"

#include "core/pools/pools_container.h"
#include "core/settings/settings.h"
#include "engine/assets/data_error.h"
#include "engine/assets/json_reader.h"
#include "engine/core/log.h"
#include "tests/engine/assets/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace fletch {
namespace {
// The unnamed namespace closes right after this type, because the EnumNames specialization below
// must stand in a namespace that encloses the primary template, and it needs the type declared
// first.
enum class TestKeys { Alpha = 0, Beta = 1 };
}  // namespace

// Supplies the two texts an enum lookup needs: TypeName picks the container and the value's name
// picks the pool. TestKeys::Beta thus leads to pool "Beta" in the container loaded from
// TestKeys.json.
template <>
struct EnumNames<TestKeys> {
    static constexpr std::string_view TypeName = "TestKeys";
    static constexpr std::array<EnumEntry<TestKeys>, 2> Values{{
        {TestKeys::Alpha, "Alpha"},
        {TestKeys::Beta, "Beta"},
    }};
};

namespace {

namespace fs = std::filesystem;
using engine::SceneObject;
using ::testing::HasSubstr;

// Carries no data; it only gives GetElement<Effect> a component to find on an element.
class Effect : public engine::Component {};

// The initial counts differ, 2 and 1, so a mix-up of the pools shows in the numbers. There is no
// entry for FrostSuperShootEffect, which the missing-key test relies on.
constexpr const char* kSuperShoot = R"({
  "class": "PoolsContainer",
  "PoolControllerType": "Particle",
  "Datas": [
    {"PoolName": "DefaultSuperShootEffect", "InitCount": 2, "Template": "FxDefault"},
    {"PoolName": "CupidSuperShootEffect", "InitCount": 1, "Template": "FxCupid"}
  ]
})";

// Leaves out PoolControllerType, and InitCount for Alpha, so both take their defaults. Beta asks
// for no elements in advance.
constexpr const char* kTestKeys = R"({
  "class": "PoolsContainer",
  "Datas": [
    {"PoolName": "Alpha", "Template": "FxDefault"},
    {"PoolName": "Beta", "InitCount": 0, "Template": "FxCupid"}
  ]
})";

class PoolsManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before Init, which finds the container assets through Settings.
        Settings::SetDataDir(_dir.Path());
        for (const char* name : {"FxDefault", "FxCupid"}) {
            engine.RegisterTemplate({name, [](SceneObject& root) { root.AddComponent<Effect>(); }});
        }
    }
    // Without this, the folder and the assets already read would stay in static state after the
    // test.
    void TearDown() override { Settings::Reset(); }

    // The file name without its extension becomes the container's key, so it must equal the
    // enumeration's type name for enum lookups to work.
    fs::path Write(const std::string& name, const std::string& text) {
        return _dir.Write(fs::path("Core") / name, text);
    }
    // The caller still has to call Init, and so chooses between the assets in the folder and a
    // list passed directly.
    PoolsManager* MakeManager() {
        return engine.CreateObject("PoolsManager")->AddComponent<PoolsManager>();
    }
    void Frame() { engine.Step(1.0f / 60.0f); }

    engine::testing::TempDir _dir;
    engine::Engine engine;
};

TEST_F(PoolsManagerTest, BuildsThePoolsOfEveryContainerAsset) {
    Write("FX_SuperShoot.json", kSuperShoot);
    Write("TestKeys.json", kTestKeys);
    Write("OtherSettings.json", R"({"class": "OtherSettings"})");  // not a container
    PoolsManager* manager = MakeManager();
    // Without a list of containers, Init takes every PoolsContainer asset in the folder.
    manager->Init(nullptr);

    EXPECT_EQ(PoolsManager::Instance(), manager);
    EXPECT_TRUE(engine.SurvivesSceneLoad(manager->GetSceneObject()));
    ASSERT_EQ(manager->KeyToPoolData().size(), 2u);
    const PoolsGameplayData& fx = manager->KeyToPoolData().at("FX_SuperShoot");
    EXPECT_EQ(fx.PoolContainerType, PoolType::Particle);
    ASSERT_EQ(fx.Pools.size(), 2u);
    EXPECT_EQ(manager->KeyToPoolData().at("TestKeys").PoolContainerType, PoolType::Default);

    // Manager -> container object -> pools.
    engine::Transform& root = manager->GetTransform();
    // The children follow the order of the file names, so FX_SuperShoot comes before TestKeys.
    ASSERT_EQ(root.ChildCount(), 2u);
    EXPECT_EQ(root.GetChild(0)->GetSceneObject().Name(), "FX_SuperShoot");
    EXPECT_EQ(root.GetChild(1)->GetSceneObject().Name(), "TestKeys");
    Pool* cupid = fx.Pools.at("CupidSuperShootEffect");
    EXPECT_EQ(cupid->GetSceneObject().Name(), "CupidSuperShootEffect");
    EXPECT_EQ(cupid->GetTransform().Parent(), root.GetChild(0));
    EXPECT_EQ(cupid->InitElementsCount(), 1);
    // The type is set once on the container and handed to its pools; a pool entry has no such
    // field.
    EXPECT_EQ(cupid->PoolContainerType(), PoolType::Particle);

    Frame();  // pre-warm
    EXPECT_EQ(fx.Pools.at("DefaultSuperShootEffect")->DisabledCount(), 2u);
    EXPECT_EQ(cupid->DisabledCount(), 1u);
    // The name is built from the template and a number that starts at 0 for each pool, not from
    // the pool's own name.
    EXPECT_EQ(cupid->DisabledItems()[0]->Name(), "Pooled_FxCupid_0");
}

TEST_F(PoolsManagerTest, GetPoolUsesTheEnumTypeNameAndTheValueName) {
    Write("FX_SuperShoot.json", kSuperShoot);
    Write("TestKeys.json", kTestKeys);
    PoolsManager* manager = MakeManager();
    manager->Init(nullptr);

    Pool* cupid = manager->GetPool(PoolEnums::FX_SuperShoot::CupidSuperShootEffect);
    ASSERT_NE(cupid, nullptr);
    EXPECT_EQ(cupid, manager->GetPool("FX_SuperShoot", "CupidSuperShootEffect"));
    EXPECT_EQ(cupid->GetTemplate().name, "FxCupid");
    // The same value numbers in another enumeration name other pools.
    Pool* beta = manager->GetPool(TestKeys::Beta);
    ASSERT_NE(beta, nullptr);
    EXPECT_EQ(beta->GetSceneObject().GetTransform().Parent()->GetSceneObject().Name(), "TestKeys");
    EXPECT_NE(beta, cupid);

    // No frame has run since Init, so taking an element must not depend on the pre-warm.
    SceneObject* effect = manager->GetElement(PoolEnums::FX_SuperShoot::CupidSuperShootEffect);
    ASSERT_NE(effect, nullptr);
    EXPECT_TRUE(cupid->IsOut(effect));
    EXPECT_NE(effect->GetComponent<ParticlePoolableElement>(), nullptr);
    // The typed form returns the component the template added, so the object is reached through
    // it.
    Effect* typed = manager->GetElement<Effect>(PoolEnums::FX_SuperShoot::DefaultSuperShootEffect);
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetSceneObject().Name(), "Pooled_FxDefault_0");
}

TEST_F(PoolsManagerTest, MissingKeysAreErrorsNamingThem) {
    Write("FX_SuperShoot.json", kSuperShoot);
    PoolsManager* manager = MakeManager();
    manager->Init(nullptr);
    // Capturing starts after Init, so only messages from the lookups below can match.
    engine::LogCapture log;
    EXPECT_EQ(manager->GetPool(PoolEnums::FX_SuperShoot::FrostSuperShootEffect), nullptr);
    EXPECT_TRUE(log.Contains("no pool \"FrostSuperShootEffect\" in container \"FX_SuperShoot\""));
    // TestKeys.json was not written, so here the container itself is missing and the message is
    // about it, not about the pool.
    EXPECT_EQ(manager->GetElement(TestKeys::Alpha), nullptr);
    EXPECT_TRUE(log.Contains("no pool container \"TestKeys\""));
}

TEST_F(PoolsManagerTest, ASecondManagerDestroysItselfAndTheFirstStays) {
    Write("FX_SuperShoot.json", kSuperShoot);
    PoolsManager* first = MakeManager();
    first->Init(nullptr);
    PoolsManager* second = MakeManager();
    // The plain pointer is no longer usable once the object is destroyed, so the Ref is taken now
    // to ask about it later.
    engine::Ref<SceneObject> secondObject(&second->GetSceneObject());
    second->Init(nullptr);
    // Still readable: the object lives until the next frame even though Init turned this manager
    // away.
    EXPECT_TRUE(second->KeyToPoolData().empty());
    Frame();
    EXPECT_FALSE(secondObject.IsAlive());
    EXPECT_EQ(PoolsManager::Instance(), first);
    first->Init(nullptr);  // again on the first: nothing new
    // The folder holds one container, so building it a second time would give 2 here.
    EXPECT_EQ(first->GetTransform().ChildCount(), 1u);
}

TEST_F(PoolsManagerTest, TheInstanceGoesWithItsObject) {
    PoolsManager* manager = MakeManager();
    // No Core folder exists in this test, hence the explicit empty list. A manager without pools
    // still becomes the instance.
    manager->Init(nullptr, {});
    EXPECT_EQ(PoolsManager::Instance(), manager);
    engine.Destroy(&manager->GetSceneObject());
    Frame();
    // A pointer left behind here would make the next manager take itself for a second one and
    // destroy itself.
    EXPECT_EQ(PoolsManager::Instance(), nullptr);
    PoolsManager* next = MakeManager();
    next->Init(nullptr, {});
    EXPECT_EQ(PoolsManager::Instance(), next);
}

TEST_F(PoolsManagerTest, ReturnAllReturnsEveryPoolOfEveryContainer) {
    Write("FX_SuperShoot.json", kSuperShoot);
    Write("TestKeys.json", kTestKeys);
    PoolsManager* manager = MakeManager();
    manager->Init(nullptr);
    // Takes one element from each of the four pools. Beta has an InitCount of 0, so its element
    // must be made on demand.
    std::vector<SceneObject*> out{
        manager->GetElement(PoolEnums::FX_SuperShoot::CupidSuperShootEffect),
        manager->GetElement(PoolEnums::FX_SuperShoot::DefaultSuperShootEffect),
        manager->GetElement(TestKeys::Alpha), manager->GetElement(TestKeys::Beta)};
    manager->ReturnAll();
    // Returned elements are switched off and kept, so the pointers can still be used.
    for (SceneObject* go : out) EXPECT_FALSE(go->ActiveSelf()) << go->Name();
}

TEST_F(PoolsManagerTest, AnUnknownTemplateNamesTheFileAndTheFieldAndBuildsNothing) {
    // A.json is valid and sorts before B.json. An Init that built one container after another and
    // stopped at the error would leave A behind, which the child count below rules out.
    Write("A.json", kSuperShoot);
    Write("B.json", R"({"class": "PoolsContainer", "Datas": [
        {"PoolName": "One", "Template": "FxDefault"},
        {"PoolName": "Two", "Template": "FxMissing"}]})");
    PoolsManager* manager = MakeManager();
    try {
        manager->Init(nullptr);
        // FAIL leaves the test at once, so the checks after the catch run only when the error was
        // thrown.
        FAIL() << "no error";
    } catch (const engine::DataError& e) {
        EXPECT_THAT(e.File(), HasSubstr("B.json"));
        // Indexes count from 0, so this is the second entry, "Two".
        EXPECT_EQ(e.Path(), "Datas[1].Template");
        EXPECT_THAT(e.Problem(), HasSubstr("\"FxMissing\""));
    }
    EXPECT_EQ(manager->GetTransform().ChildCount(), 0u);
    EXPECT_TRUE(manager->KeyToPoolData().empty());
    // A failed Init must not take the instance slot either, or a later manager would be refused.
    EXPECT_EQ(PoolsManager::Instance(), nullptr);
}

TEST_F(PoolsManagerTest, ContainersGivenDirectly) {
    auto container = std::make_shared<PoolsContainer>();
    container->PoolControllerType = PoolType::Default;
    // The braces give PoolName, InitCount and Template, in that order.
    container->Datas.push_back({"Alpha", 0, "FxDefault"});
    PoolsManager* manager = MakeManager();
    // An unnamed container: its key is the empty name, so enum lookups cannot reach it.
    manager->Init(nullptr, {container});
    EXPECT_NE(manager->GetPool("", "Alpha"), nullptr);
}

TEST(PoolsContainerTest, LoadsItsFields) {
    const engine::JsonFile file = engine::JsonFile::Parse(kSuperShoot, "FX_SuperShoot.json");
    PoolsContainer container;
    container.Load(file.Root());
    // Load reads only the container's own fields, so "class" must be marked as known before the
    // next call, which would otherwise report it.
    file.Root().Ignore("class");
    file.RejectUnknownFields();
    EXPECT_EQ(container.PoolControllerType, PoolType::Particle);
    ASSERT_EQ(container.Datas.size(), 2u);
    EXPECT_EQ(container.Datas[1].PoolName, "CupidSuperShootEffect");
    EXPECT_EQ(container.Datas[1].InitCount, 1);
    EXPECT_EQ(container.Datas[1].Template, "FxCupid");
    EXPECT_EQ(container.GetTitleType(), "Type: Particle");
    EXPECT_EQ(container.GetFoldoutGroupName(), "");  // not loaded through Settings: no name

    PoolsContainer empty;
    // The parsed file is a temporary that ends with this statement, so the container must not keep
    // references into it.
    empty.Load(engine::JsonFile::Parse(R"({"class": "PoolsContainer"})", "E.json").Root());
    EXPECT_EQ(empty.PoolControllerType, PoolType::Default);
    EXPECT_TRUE(empty.Datas.empty());
    EXPECT_EQ(empty.GetTitleType(), "Type: Default");
}

TEST_F(PoolsManagerTest, TheAssetNameIsTheFoldoutName) {
    Write("FX_SuperShoot.json", kSuperShoot);
    const auto all = Settings::GetAllSettingsObjects<PoolsContainer>();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0]->GetFoldoutGroupName(), "FX_SuperShoot");
}

TEST(PoolsContainerTest, BadDataNamesTheField) {
    struct Case {
        const char* datas;
        const char* path;
        const char* problem;
    };
    // The count cases lie just outside the limits: -1 is below 0 and 1001 is above 1000. In the
    // last case the path points at the second "A" and the message names the entry that had the
    // name first.
    const Case cases[] = {
        {R"("PoolControllerType": "Sparkly")", "PoolControllerType", "Particle"},
        {R"("Datas": [{"InitCount": 1, "Template": "T"}])", "Datas[0].PoolName", ""},
        {R"("Datas": [{"PoolName": "", "Template": "T"}])", "Datas[0].PoolName", "empty"},
        {R"("Datas": [{"PoolName": "A", "InitCount": -1, "Template": "T"}])", "Datas[0].InitCount",
         "between 0 and 1000"},
        {R"("Datas": [{"PoolName": "A", "InitCount": 1001, "Template": "T"}])",
         "Datas[0].InitCount", "between 0 and 1000"},
        {R"("Datas": [{"PoolName": "A"}])", "Datas[0].Template", ""},
        {R"("Datas": [{"PoolName": "A", "Template": ""}])", "Datas[0].Template", "template"},
        {R"("Datas": [{"PoolName": "A", "Template": "T"}, {"PoolName": "A", "Template": "U"}])",
         "Datas[1].PoolName", "Datas[0]"},
    };
    for (const Case& c : cases) {
        // Wraps the fragment into a full object, for example {"class": "PoolsContainer",
        // "PoolControllerType": "Sparkly"}.
        const std::string text = std::string(R"({"class": "PoolsContainer", )") + c.datas + "}";
        const engine::JsonFile file = engine::JsonFile::Parse(text, "Broken.json");
        PoolsContainer container;
        try {
            container.Load(file.Root());
            // Unlike FAIL, this does not leave the function, so the remaining cases still run.
            ADD_FAILURE() << "no error for " << c.datas;
        } catch (const engine::DataError& e) {
            EXPECT_EQ(e.File(), "Broken.json") << c.datas;
            EXPECT_EQ(e.Path(), c.path) << c.datas;
            EXPECT_THAT(e.Problem(), HasSubstr(c.problem)) << c.datas;
        }
    }
}

TEST_F(PoolsManagerTest, AnUnknownFieldInAContainerFileIsRejected) {
    // InitCont is a misspelt InitCount. If unknown fields were ignored, the pool would be built
    // with the default count and nobody would notice.
    Write("FX_SuperShoot.json", R"({"class": "PoolsContainer", "Datas": [
        {"PoolName": "A", "Template": "FxDefault", "InitCont": 3}]})");
    PoolsManager* manager = MakeManager();
    try {
        manager->Init(nullptr);
        FAIL() << "no error";
    } catch (const engine::DataError& e) {
        EXPECT_THAT(e.File(), HasSubstr("FX_SuperShoot.json"));
        EXPECT_EQ(e.Path(), "Datas[0].InitCont");
    }
}

}  // namespace
}  // namespace fletch
