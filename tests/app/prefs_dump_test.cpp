/*
 * Puts two keys into an in-memory store, dumps it and parses the JSON, to compare stored entries
 * with those filled in from defaults.
 */
#include "app/prefs_dump.h"

#include "engine/prefs/prefs_store.h"

#include <nlohmann/json.hpp>
#include <gtest/gtest.h>

namespace fletch {
namespace {

TEST(PrefsDumpTest, StoredKeysAsStoredAndTheRestOfTheCatalogueWithDefaults) {
    auto store = engine::PrefsStore::OpenInMemory();
    store->SetInt("Level", 3);
    store->SetString("Custom", "x");
    const auto j = nlohmann::json::parse(DumpPrefsWithDefaults(*store));
    EXPECT_EQ(j["Level"], (nlohmann::json{{"type", "int"}, {"value", 3}}));
    EXPECT_EQ(j["Custom"]["value"], "x");
    // Only a filled-in default carries "stored": false. The whole-object comparison for Level
    // above shows that a stored key has no such field.
    EXPECT_EQ(j["IsUseHaptic"], (nlohmann::json{{"type", "int"}, {"value", 1}, {"stored", false}}));
    EXPECT_EQ(j["MasterVolume"]["value"], 1.0);
    EXPECT_EQ(j["RateUsDateShow"]["value"], "");
    EXPECT_EQ(j["XP"]["stored"], false);
}

}  // namespace
}  // namespace fletch
