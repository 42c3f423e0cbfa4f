/*
 * Pins the JSON text that a store's dump produces, using in-memory stores so no file is involved.
 * Small dumps are compared as exact text, which fixes key order, spacing and number format. Where
 * the escaping or layout may vary, the dump is parsed again and the values are compared instead.
 */
#include "engine/prefs/prefs_store.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

TEST(PrefsDumpJson, EmptyStoreIsAnEmptyObject) {
    EXPECT_EQ(PrefsStore::OpenInMemory()->DumpJson(), "{}");
}

TEST(PrefsDumpJson, OneEntryPerKeySortedWithTypeAndValue) {
    auto store = PrefsStore::OpenInMemory();
    // Written out of order, and with a key that sorts between the others only by byte value.
    store->SetString("Name", "x");
    store->SetFloat("MasterVolume", 1.0f);
    store->SetInt("Level", 3);
    store->SetInt("LootKey", -2);
    // Level precedes LootKey because 'e' sorts before 'o'. The float 1.0f must print as 1.0, not
    // 1.
    EXPECT_EQ(store->DumpJson(),
              R"({"Level":{"type":"int","value":3},"LootKey":{"type":"int","value":-2},)"
              R"("MasterVolume":{"type":"float","value":1.0},)"
              R"("Name":{"type":"string","value":"x"}})");
}

// Floats are written in their shortest exact form (0.1, not 0.10000000149011612) and read
// back to the same float.
TEST(PrefsDumpJson, FloatsAreShortestAndExact) {
    auto store = PrefsStore::OpenInMemory();
    // An empty text means only the round trip is checked. 1e-40f is a subnormal float and
    // 3.4028235e38f the largest finite one.
    const std::pair<float, const char*> cases[] = {
        {0.1f, "0.1"},     {0.3f, "0.3"},       {-1.5f, "-1.5"},
        {1e-40f, "1e-40"}, {3.4028235e38f, ""}, {0.333333343f, ""},
    };
    for (const auto& [value, text] : cases) {
        store->SetFloat("MusicVolume", value);
        const std::string dump = store->DumpJson();
        if (text[0] != '\0') {
            // The closing brace is part of the match: without it, 0.10000000149011612 would also
            // pass for 0.1.
            EXPECT_THAT(dump, ::testing::HasSubstr(std::string("\"value\":") + text + "}"));
        }
        const auto parsed = nlohmann::json::parse(dump);
        // JSON numbers are read as double, so the value is narrowed to float before the exact
        // comparison.
        EXPECT_EQ(static_cast<float>(parsed["MusicVolume"]["value"].get<double>()), value) << dump;
    }
}

TEST(PrefsDumpJson, IntExtremesAndStringEscapes) {
    auto store = PrefsStore::OpenInMemory();
    store->SetInt("Max", INT_MAX);
    store->SetInt("Min", INT_MIN);
    // The outer quotes belong to the stored value, so the dump has to escape them.
    store->SetString("Date", "\"2026-12-23T01:34:55.0000000+01:00\"");
    store->SetString("Lines", "a\nb\tc\\");
    const auto parsed = nlohmann::json::parse(store->DumpJson());
    // Reading 64 bits keeps an out-of-range number from being narrowed into the expected one.
    EXPECT_EQ(parsed["Max"]["value"].get<int64_t>(), INT_MAX);
    EXPECT_EQ(parsed["Min"]["value"].get<int64_t>(), INT_MIN);
    EXPECT_EQ(parsed["Date"]["value"], "\"2026-12-23T01:34:55.0000000+01:00\"");
    EXPECT_EQ(parsed["Lines"]["value"], "a\nb\tc\\");
}

// Bytes that are not UTF-8 (in a key or a value) must not make the dump throw.
TEST(PrefsDumpJson, InvalidUtf8IsReplacedNotThrown) {
    auto store = PrefsStore::OpenInMemory();
    // The literal is split because a hex escape takes in all hex digits that follow, and c and d
    // are hex digits.
    store->SetString("Name",
                     "ab\xFF"
                     "cd");
    store->SetInt("Bad\xC3", 1);
    std::string dump;
    ASSERT_NO_THROW(dump = store->DumpJson());
    const auto parsed = nlohmann::json::parse(dump);
    // The single bad byte becomes U+FFFD, which is EF BF BD in UTF-8, and the text around it
    // stays.
    EXPECT_EQ(parsed["Name"]["value"],
              "ab\xEF\xBF\xBD"
              "cd");
    // C3 opens a two-byte sequence that the key's end cuts short, so the key itself changes in the
    // dump.
    EXPECT_EQ(parsed["Bad\xEF\xBF\xBD"]["value"], 1);
}

TEST(PrefsDumpJson, IndentedDumpHoldsTheSameObject) {
    auto store = PrefsStore::OpenInMemory();
    store->SetInt("Level", 3);
    store->SetFloat("SoundVolume", 0.5f);
    const std::string pretty = store->DumpJson(2);
    EXPECT_THAT(pretty, ::testing::HasSubstr("\n  \"Level\": {\n    \"type\": \"int\""));
    // Comparing parsed objects ignores the whitespace that indentation adds.
    EXPECT_EQ(nlohmann::json::parse(pretty), nlohmann::json::parse(store->DumpJson()));
}

}  // namespace
}  // namespace engine
