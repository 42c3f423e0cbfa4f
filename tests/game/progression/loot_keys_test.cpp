// Loot keys: the cap of the stored count, the change event, and a caged key that counts
// once when shot and flies out of view.

#include "game/progression/key_cage.h"
#include "game/progression/loot_keys_manager.h"

#include "core/cheat/cheat_elements.h"
#include "core/cheat/cheat_manager.h"
#include "core/prefs/prefs_container.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/prefs/prefs.h"
#include "game/flow/level_data.h"

#include <gtest/gtest.h>

namespace fletch {
namespace {

// Subscribes after Init, so the counter starts from zero for the changes a test makes itself.
class LootKeysTest : public ::testing::Test {
protected:
    LootKeysTest() {
        engine::Prefs::OpenInMemory();
        keys = e.CreateObject("LootKeysManager")->AddComponent<LootKeysManager>();
        keys->Init();
        keys->OnChangedValue.Add([this] { ++changes; });
    }
    ~LootKeysTest() override { engine::Prefs::Close(); }

    engine::Engine e;
    LootKeysManager* keys = nullptr;
    int changes = 0;
};

TEST_F(LootKeysTest, TheCountStaysWithinZeroAndTheCap) {
    struct Step {
        int add;  // negative: RemoveKey
        int held;
    };
    // Both ends clamp: 1 + 2 fills the cap of 3, adding 1 or 5 more leaves 3, and taking 4 from 2
    // stops at 0.
    const Step steps[] = {{1, 1}, {2, 3}, {1, 3}, {5, 3}, {-1, 2}, {-4, 0}, {-1, 0}, {3, 3}};
    int expectedChanges = 0;
    for (const Step& s : steps) {
        if (s.add >= 0)
            keys->AddKey(s.add);
        else
            keys->RemoveKey(-s.add);
        EXPECT_EQ(PrefsContainer::LootKey, s.held) << s.add;
        // The event fires once for each call, even when the clamp leaves the count as it was, so
        // listeners must not take it as proof of a new value.
        EXPECT_EQ(changes, ++expectedChanges);
    }
    // A damaged store above the cap reads as the cap and is repaired by the next change.
    PrefsContainer::LootKey = 40;
    EXPECT_EQ(keys->Keys(), 3);
    // The removal starts from the capped reading of 3 and not from the stored 40, which is why 2
    // is written back.
    keys->RemoveKey(1);
    EXPECT_EQ(PrefsContainer::LootKey, 2);
}

TEST_F(LootKeysTest, AShotCageCountsOneKeyOnceAndTheKeyFliesAway) {
    engine::SceneObject* station = e.CreateObject("Station");
    // The cage gets a parent because the freed key is moved to it; the parent check below relies
    // on this object.
    engine::SceneObject* object = e.CreateObject("KeyCage_0", &station->GetTransform());
    KeyCage* cage = BuildKeyCage(*object, KeyCageData{});
    ASSERT_TRUE(cage->Init(true));
    EXPECT_TRUE(object->ActiveSelf()) << "the guaranteed cage always stays";
    e.Step(1.0f / 60);
    // A second hit of the opened cage does nothing.
    cage->Interact(object->GetTransform().Position());
    cage->Interact(object->GetTransform().Position());
    EXPECT_TRUE(PrefsContainer::IsTutorialLootKey);
    EXPECT_TRUE(cage->IsInteracted());
    e.Run(30, 1.0f / 60);  // the door's swing
    EXPECT_TRUE(cage->IsMoveToPlayer());
    // Once freed, the key hangs from the station and no longer from the cage, so it moves
    // independently of the cage.
    EXPECT_EQ(cage->_key->Parent(), &station->GetTransform());
    // Four seconds of frames cover the whole flight, at the end of which the key's object is
    // switched off.
    e.Run(60 * 4, 1.0f / 60);
    EXPECT_FALSE(cage->_key->GetSceneObject().ActiveSelf());
}

TEST_F(LootKeysTest, AnOptionalCageStaysByTheSpawnChance) {
    int stayed = 0;
    const int n = 2000;
    for (int i = 0; i < n; ++i) {
        engine::SceneObject* object = e.CreateObject("KeyCage");
        // Init succeeds whether or not the cage stays, so the outcome of the roll is read from the
        // object's active flag.
        KeyCage* cage = object->AddComponent<KeyCage>();
        ASSERT_TRUE(cage->Init(false));
        stayed += object->ActiveSelf() ? 1 : 0;
    }
    // With 2000 rolls at 0.33 the share has a standard deviation of about 0.0105, so a margin of
    // 0.04 is nearly four of them and a chance failure is rare. Fewer rolls would need a wider
    // margin.
    EXPECT_NEAR(static_cast<double>(stayed) / n, 0.33, 0.04);
}

}  // namespace
}  // namespace fletch

namespace fletch {
namespace {

// Searches depth first through nested groups and returns the first button whose text matches
// exactly, or null when there is none. The list keeps ownership of the button.
cheat::Button* FindCheatButton(const cheat::ElementList& body, std::string_view text) {
    for (const auto& e : body) {
        if (auto* b = dynamic_cast<cheat::Button*>(e.get()); b && b->Text() == text) return b;
        if (auto* g = dynamic_cast<cheat::Group*>(e.get()))
            if (cheat::Button* b = FindCheatButton(g->Body(), text)) return b;
    }
    return nullptr;
}

TEST(LootKeysCheats, AddAndRemoveKeyGoThroughTheCapAndTheChangeEvent) {
    engine::Prefs::OpenInMemory();
    {
        // The inner block destroys the engine and its components before the store is closed after
        // it.
        engine::Engine e;
        auto* menu = e.CreateObject("CheatManager")->AddComponent<CheatManager>();
        e.Step(1.0f / 60);
        auto* keys = e.CreateObject("LootKeysManager")->AddComponent<LootKeysManager>();
        int changes = 0;
        // Subscribed before Init, yet four clicks must give exactly four changes, so Init itself
        // may not raise the event.
        keys->OnChangedValue.Add([&] { ++changes; });
        keys->Init();
        CheatManager::BuildCanvas();
        cheat::Window* window = menu->FindWindow("Loot Keys");
        ASSERT_NE(window, nullptr);
        cheat::Button* add = FindCheatButton(window->Body(), "Add key");
        cheat::Button* remove = FindCheatButton(window->Body(), "Remove key");
        ASSERT_NE(add, nullptr);
        ASSERT_NE(remove, nullptr);
        // The count goes 1, 2, 3, 3: the last click is clamped but still raises the event.
        for (int i = 0; i < 4; ++i) add->Click();
        EXPECT_EQ(PrefsContainer::LootKey, 3) << "a fourth key is lost";
        EXPECT_EQ(changes, 4);
        remove->Click();
        EXPECT_EQ(PrefsContainer::LootKey, 2);
        // One click more than there are keys: the count goes 1, 0, 0 and must not turn negative.
        for (int i = 0; i < 3; ++i) remove->Click();
        EXPECT_EQ(PrefsContainer::LootKey, 0);
    }
    engine::Prefs::Close();
}

}  // namespace
}  // namespace fletch
