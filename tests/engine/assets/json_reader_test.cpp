/*
 * Checks how JSON text becomes typed values and how mistakes in it are worded. A JsonFile parses
 * the text, its root JsonReader hands out typed reads, and RejectUnknownFields then refuses what
 * was neither read nor marked as accepted, so it has to run after the reads. Tables of cases go
 * through ErrorOf, which runs those steps in order and returns the resulting message. Other tests
 * compare a whole document with nlohmann's own parse, probe the nesting limit and load real files
 * from a TempDir.
 */
#include "engine/assets/json_reader.h"

#include "engine/assets/data_error.h"
#include "tests/engine/assets/temp_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace engine {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr const char* kFile = "data/Core/OtherSettings.json";

enum class Scene { Init = 0, Game = 1 };
// The numbers must match the enumerators of Scene, since a name is turned into its value through
// this table. Its order is also the one in which the message for a wrong name lists the choices.
constexpr EnumName kSceneNames[] = {{"Init", 0}, {"Game", 1}};

// The message of the DataError that `read` throws on `text`, or "" when nothing is thrown.
std::string ErrorOf(const char* text, const std::function<void(const JsonReader&)>& read) {
    try {
        const JsonFile file = JsonFile::Parse(text, kFile);
        read(file.Root());
        // Runs after `read` because reading a field is what makes it known. A case whose read
        // succeeds can still end in a message about a field it left out.
        file.RejectUnknownFields();
    } catch (const DataError& e) {
        return e.what();
    }
    return "";
}

// A field added to this text needs a read below as well, or the RejectUnknownFields at the end
// throws.
TEST(JsonReader, ReadsValuesAndFallsBackOnlyWhenAbsent) {
    const JsonFile file = JsonFile::Parse(R"({
        "TargetFrameRate": 30, "Speed": 2, "Ratio": 0.25, "IsMultiTouch": true,
        "Namespace": "Game", "Usings": ["a", "b"], "Counts": [1, -2],
        "At": [1, 2.5, -3], "Size": [4, 5], "Tint": [0.5, 0, 1], "Scene": "Game",
        "Nested": {"Inner": [{"Name": "x"}, {"Name": "y"}]}
    })",
                                          kFile);
    const JsonReader r = file.Root();
    EXPECT_EQ(r.Int("TargetFrameRate", 60), 30);
    EXPECT_EQ(r.Int("Missing", 60), 60);
    EXPECT_FLOAT_EQ(r.Float("Speed"), 2.0f);  // an integer is a number
    EXPECT_FLOAT_EQ(r.Float("Ratio"), 0.25f);
    EXPECT_FLOAT_EQ(r.Float("NoRatio", 1.5f), 1.5f);
    EXPECT_TRUE(r.Bool("IsMultiTouch", false));
    EXPECT_FALSE(r.Bool("IsOther", false));
    EXPECT_EQ(r.String("Namespace", "Core"), "Game");
    EXPECT_EQ(r.String("NoNamespace", "Core"), "Core");
    EXPECT_EQ(r.StringList("Usings"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(r.IntList("Counts"), (std::vector<int>{1, -2}));
    EXPECT_TRUE(r.StringList("NoUsings", {}).empty());
    EXPECT_EQ(r.Vec3("At"), glm::vec3(1.0f, 2.5f, -3.0f));
    EXPECT_EQ(r.Vec2("Size"), glm::vec2(4.0f, 5.0f));
    // A list of three components is given an alpha of 1: [0.5, 0, 1] becomes (0.5, 0, 1, 1).
    EXPECT_EQ(r.Colour("Tint"), glm::vec4(0.5f, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(r.Enum<Scene>("Scene", kSceneNames), Scene::Game);
    EXPECT_EQ(r.Enum<Scene>("NoScene", kSceneNames, Scene::Init), Scene::Init);
    const std::vector<JsonReader> inner = r.Object("Nested").List("Inner");
    ASSERT_EQ(inner.size(), 2u);
    EXPECT_EQ(inner[0].String("Name"), "x");
    EXPECT_EQ(inner[1].String("Name"), "y");
    EXPECT_EQ(inner[1].Path(), "Nested.Inner[1]");
    // Passes because both Name fields inside the list were read too; opening Nested and Inner
    // alone would leave them unknown.
    EXPECT_NO_THROW(file.RejectUnknownFields());
}

// One text, the read to try on it and the message that must come out. `name` becomes part of the
// test's name, so it has to be unique within its table and made of letters and digits.
struct ErrorCase {
    const char* name;
    const char* text;
    std::function<void(const JsonReader&)> read;
    std::string message;  // without the leading "FILE: "
};

// Two tables run through this fixture: kErrorCases, where a read throws, and kUnknownFieldCases,
// where the reads succeed and the check after them throws.
class JsonReaderErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(JsonReaderErrors, NameFileFieldAndProblem) {
    const ErrorCase& c = GetParam();
    EXPECT_EQ(ErrorOf(c.text, c.read), std::string(kFile) + ": " + c.message);
}

// The path in a message follows the calls: List("stations")[2].List("enemies")[0].Vec3("position")
// fails at stations[2].enemies[0].position. 3000000000 is an integer but exceeds the int maximum
// of 2147483647, so it gets its own message. A long value is cut and ended with three dots in
// place of its closing quote. When the top level is not an object there is no path, and the
// problem follows the file name directly.
const ErrorCase kErrorCases[] = {
    {"IntGivenText", R"({"TargetFrameRate": "sixty"})",
     [](const JsonReader& r) { r.Int("TargetFrameRate", 60); },
     R"(TargetFrameRate: expected an integer, found "sixty")"},
    {"IntGivenFraction", R"({"TargetFrameRate": 60.5})",
     [](const JsonReader& r) { r.Int("TargetFrameRate"); },
     "TargetFrameRate: expected an integer, found 60.5"},
    {"IntOutOfRange", R"({"TargetFrameRate": 3000000000})",
     [](const JsonReader& r) { r.Int("TargetFrameRate"); },
     "TargetFrameRate: integer 3000000000 is out of range"},
    {"FloatGivenBool", R"({"Speed": true})", [](const JsonReader& r) { r.Float("Speed"); },
     "Speed: expected a number, found true"},
    {"BoolGivenNumber", R"({"IsMultiTouch": 1})",
     [](const JsonReader& r) { r.Bool("IsMultiTouch", false); },
     "IsMultiTouch: expected true or false, found 1"},
    {"StringGivenNull", R"({"Namespace": null})",
     [](const JsonReader& r) { r.String("Namespace", "Core"); },
     "Namespace: expected a string, found null"},
    {"MissingRequired", R"({})", [](const JsonReader& r) { r.Int("TargetFrameRate"); },
     "TargetFrameRate: required field is missing"},
    {"MissingNested", R"({"a": {"c": 1}})", [](const JsonReader& r) { r.Object("a").String("b"); },
     "a.b: required field is missing"},
    {"DeepPathWrongLength", R"({"stations": [{}, {}, {"enemies": [{"position": [1, 2]}]}]})",
     [](const JsonReader& r) { r.List("stations")[2].List("enemies")[0].Vec3("position"); },
     "stations[2].enemies[0].position: expected a list of 3 numbers, found a list of 2 elements"},
    {"VectorElement", R"({"position": [1, "x", 3]})",
     [](const JsonReader& r) { r.Vec3("position"); },
     R"(position[1]: expected a number, found "x")"},
    {"ColourOutOfRange", R"({"tint": [1, 0.5, 2]})", [](const JsonReader& r) { r.Colour("tint"); },
     "tint[2]: colour component 2 is outside 0..1"},
    {"EnumUnknownName", R"({"LoadSceneAfterInitialize": "Gmae"})",
     [](const JsonReader& r) { r.Enum<Scene>("LoadSceneAfterInitialize", kSceneNames); },
     R"(LoadSceneAfterInitialize: expected one of Init, Game, found "Gmae")"},
    {"ObjectGivenNumber", R"({"a": 5})", [](const JsonReader& r) { r.Object("a"); },
     "a: expected an object, found 5"},
    {"FieldOfNonObjectElement", R"({"items": [3]})",
     [](const JsonReader& r) { r.List("items")[0].Int("x"); },
     "items[0]: expected an object, found 3"},
    {"ListGivenObject", R"({"items": {}})", [](const JsonReader& r) { r.List("items"); },
     "items: expected a list, found an object"},
    {"StringListElement", R"({"Usings": ["a", 2]})",
     [](const JsonReader& r) { r.StringList("Usings", {}); },
     "Usings[1]: expected a string, found 2"},
    {"LongValueShortened", R"({"Count": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})",
     [](const JsonReader& r) { r.Int("Count"); },
     R"(Count: expected an integer, found "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...)"},
    {"LoaderCheck", R"({"TargetFrameRate": 0})",
     [](const JsonReader& r) {
         // 0 is a valid integer, so Int returns it; the loader's own rule then refuses it through
         // Fail, which adds the file and path.
         if (r.Int("TargetFrameRate") < 1) r.Fail("TargetFrameRate", "must be at least 1");
     },
     "TargetFrameRate: must be at least 1"},
    {"TopLevelNotObject", R"([1, 2])", [](const JsonReader& r) { r.Int("a"); },
     "expected an object, found a list of 2 elements"},
};

INSTANTIATE_TEST_SUITE_P(Cases, JsonReaderErrors, ::testing::ValuesIn(kErrorCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The hint comes from the names that were asked for: TargetFrameRate is nowhere in the first text,
// only in the call to Int. The report goes as deep as the reading did: after Object("a") the
// unknown field is a.b, while with no read at all it is a itself. With z before a in the text, z
// is named, so the order is the document's and not alphabetical.
const ErrorCase kUnknownFieldCases[] = {
    {"TypoHint", R"({"TargetFramerate": 30})",
     [](const JsonReader& r) { r.Int("TargetFrameRate", 60); },
     R"(TargetFramerate: unknown field (did you mean "TargetFrameRate"?))"},
    {"NoHintWhenNothingAlike", R"({"TargetFrameRate": 30, "Volume": 1})",
     [](const JsonReader& r) { r.Int("TargetFrameRate", 60); }, "Volume: unknown field"},
    {"FirstInFileOrder", R"({"z": 1, "a": 2})", [](const JsonReader&) {}, "z: unknown field"},
    {"InListElement", R"({"stations": [{"a": 1}, {"a": 1, "b": 2}]})",
     [](const JsonReader& r) {
         for (const JsonReader& s : r.List("stations")) s.Int("a");
     },
     "stations[1].b: unknown field"},
    {"InsideUnreadObject", R"({"a": {"b": 1}})", [](const JsonReader& r) { r.Object("a"); },
     "a.b: unknown field"},
    {"WholeUnreadObject", R"({"a": {"b": 1}})", [](const JsonReader&) {}, "a: unknown field"},
};

INSTANTIATE_TEST_SUITE_P(UnknownFields, JsonReaderErrors, ::testing::ValuesIn(kUnknownFieldCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every value read through the reader, against nlohmann's own parse of the same text: the
// checked single read builds the same document (order of fields, numbers, escapes, nesting).
void ExpectSame(const JsonReader& got, const nlohmann::ordered_json& want) {
    // The recursion adds one trace per level, so a mismatch deep in the document is printed with
    // the paths leading to it.
    SCOPED_TRACE(got.Path());
    if (want.is_object()) {
        ASSERT_TRUE(got.IsObject());
        std::vector<std::string> keys;
        for (const auto& [key, value] : want.items()) keys.push_back(key);
        // Compares the keys as lists, so their order counts. That needs ordered_json on the other
        // side, since plain nlohmann::json sorts its keys.
        ASSERT_EQ(got.Keys(), keys);
        for (const auto& [key, value] : want.items()) ExpectSame(got.Field(key), value);
    } else if (want.is_array()) {
        ASSERT_TRUE(got.IsList());
        const std::vector<JsonReader> items = got.AsList();
        ASSERT_EQ(items.size(), want.size());
        for (size_t i = 0; i < items.size(); ++i) ExpectSame(items[i], want[i]);
    } else if (want.is_boolean()) {
        EXPECT_EQ(got.AsBool(), want.get<bool>());
    } else if (want.is_number()) {
        EXPECT_EQ(got.AsFloat(), want.get<float>());
        // Float is too coarse for large integers: 2147483647 rounds to 2147483648 on both sides,
        // so the exact value is checked again as an int. nlohmann treats 1e3 as floating point, so
        // it skips this check.
        if (want.is_number_integer()) EXPECT_EQ(got.AsInt(), want.get<int>());
    } else {
        // Whatever is left is taken to be a string. A null in the text would reach this line too,
        // and get<std::string> would throw on it.
        EXPECT_EQ(got.AsString(), want.get<std::string>());
    }
}

TEST(JsonFile, ReadsTheDocumentNlohmannWouldRead) {
    // The raw literal keeps the backslashes, so the escapes are decoded by the parser and not by
    // C++. zeta stands before alpha, so sorted keys would fail the comparison.
    const char* text = R"({"zeta": 1, "alpha": [1, -2, 3.5, 1e3, -0.0, 2147483647, [], {}],
        "text": "tab\tquote\" \u00e9 \ud83d\ude00", "flags": [true, false],
        "nested": {"b": {"c": [[1, 2], [3]], "a": "x"}, "a": 0.1}, "empty": ""})";
    const JsonFile file = JsonFile::Parse(text, kFile);
    ExpectSame(file.Root(), nlohmann::ordered_json::parse(text));
}

TEST(JsonReader, FieldsMarkedAcceptedAreNotUnknown) {
    const char* text = R"({"Notes": {"any": 1}, "Map": {"x": 1, "y": 2}, "Open": {"q": 1}})";
    EXPECT_EQ(ErrorOf(text,
                      [](const JsonReader& r) {
                          r.Ignore("Notes");
                          for (const std::string& key : r.Object("Map").Keys()) {
                              // Object("Map") makes a new reader on each pass, yet its reads still
                              // count in the later check on the file, so what is known outlives
                              // the reader that noted it.
                              r.Object("Map").Int(key);
                          }
                          r.Object("Open").AllowUnknownFields();
                      }),
              "");
    // Keys() accepts the names but what is inside them still has to be read.
    EXPECT_EQ(
        ErrorOf(R"({"Map": {"x": {"v": 1}}})", [](const JsonReader& r) { r.Object("Map").Keys(); }),
        std::string(kFile) + ": Map.x.v: unknown field");
}

struct SyntaxCase {
    const char* name;
    const char* text;
    std::string message;  // without the leading "FILE: "
};

class JsonSyntaxErrors : public ::testing::TestWithParam<SyntaxCase> {};

TEST_P(JsonSyntaxErrors, NameFileAndPosition) {
    const SyntaxCase& c = GetParam();
    // Parse should throw before the lambda runs. If a text were accepted by mistake, allowing
    // unknown fields keeps a message about them from hiding that.
    EXPECT_EQ(ErrorOf(c.text, [](const JsonReader& r) { r.AllowUnknownFields(); }),
              std::string(kFile) + ": " + c.message);
}

// Lines and columns count from 1: in {"a": 1,} the closing brace is the ninth character, hence
// column 9. For a number too large for a double the column is that of its last character, so 1e400
// alone gives column 5. Duplicate keys are judged per object: x may appear in both l[1] and l[2],
// and it is its second use inside l[2] that is refused, even with the object y in between.
const SyntaxCase kSyntaxCases[] = {
    {"MissingValue", "{\n  \"a\": 1,\n  \"b\": \n}",
     "line 4, column 1: syntax error while parsing value - unexpected '}'; expected '[', '{', or "
     "a literal"},
    {"TrailingComma", R"({"a": 1,})",
     "line 1, column 9: syntax error while parsing object key - unexpected '}'; expected string "
     "literal"},
    {"Empty", "",
     "line 1, column 1: syntax error while parsing value - unexpected end of input; expected '[', "
     "'{', or a literal"},
    {"DuplicateKey", R"({"a": 1, "b": {"c": 1, "c": 2}})", "b.c: field appears more than once"},
    {"DuplicateKeyInList", R"({"l": [[1], {"x": 1}, {"x": 1, "y": {}, "x": 2}]})",
     "l[2].x: field appears more than once"},
    // A number no double can hold used to escape as an uncaught exception.
    {"HugeNumber", "{\n  \"speed\": 1e999}",
     "speed: number 1e999 is out of range (line 2, column 16)"},
    {"HugeNumberInList", R"({"at": [1, -1e999, 2]})",
     "at[1]: number -1e999 is out of range (line 1, column 17)"},
    {"HugeNumberTopLevel", "1e400", "number 1e400 is out of range (line 1, column 5)"},
    {"DuplicateEmptyKey", R"({"o": {"": 1, "": 2}})", "o.\"\": field appears more than once"},
};

INSTANTIATE_TEST_SUITE_P(Cases, JsonSyntaxErrors, ::testing::ValuesIn(kSyntaxCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Nesting a hundred thousand deep used to overflow the stack; it is refused before any
// tree is built, at the documented depth and no deeper.
TEST(JsonFile, RefusesDeepNestingWithoutRecursion) {
    for (const auto& [open, close] : {std::pair{'[', ']'}, std::pair{'{', '}'}}) {
        std::string deep;
        for (int i = 0; i < 100000; ++i) deep += open == '[' ? "[" : "{\"k\":";
        // With a value in the middle and the levels closed the text is valid JSON, so the depth is
        // the only reason to refuse it.
        deep += "1";
        deep += std::string(100000, close);
        try {
            JsonFile::Parse(deep, kFile);
            FAIL() << "no error";
        } catch (const DataError& e) {
            // The 64 is written out here while the tests below use kMaxNestingDepth, so changing
            // the constant means changing this text as well.
            EXPECT_THAT(e.Problem(), HasSubstr("nested more than 64 deep"));
        }
    }
    // Exactly the limit is still accepted; one more pair of brackets around it goes over.
    std::string atLimit = std::string(kMaxNestingDepth, '[') + std::string(kMaxNestingDepth, ']');
    EXPECT_NO_THROW(JsonFile::Parse(atLimit, kFile));
    EXPECT_THROW(JsonFile::Parse("[" + atLimit + "]", kFile), DataError);
}

// Keys that would break the "FILE: PATH: what is wrong" form are quoted in the path.
TEST(JsonReader, OddKeysAreQuotedInPaths) {
    EXPECT_EQ(ErrorOf(R"({"a": {"": 1}})", [](const JsonReader& r) { r.Object("a"); }),
              std::string(kFile) + ": a.\"\": unknown field");
    EXPECT_EQ(ErrorOf(R"({"": 1})", [](const JsonReader&) {}),
              std::string(kFile) + ": \"\": unknown field");
    const std::string nul = std::string(kFile) + ": a.\"x\\u0000y\": unknown field";
    const std::string text = R"({"a": {"x\u0000y": 1}})";
    std::string message;
    try {
        const JsonFile file = JsonFile::Parse(text, kFile);
        file.Root().Object("a");
        file.RejectUnknownFields();
    } catch (const DataError& e) {
        message = e.what();
    }
    // what() is a C string, so a raw NUL in it would cut the message off after x and this
    // comparison would fail.
    EXPECT_EQ(message, nul);
    EXPECT_EQ(message.find('\0'), std::string::npos);
    // The quotes tell a single key containing a dot from a field b inside an object a.
    EXPECT_EQ(ErrorOf(R"({"a.b": "x"})", [](const JsonReader& r) { r.Int("a.b"); }),
              std::string(kFile) + ": \"a.b\": expected an integer, found \"x\"");
}

TEST(JsonFile, LoadNamesTheFileAsWritten) {
    const testing::TempDir dir;
    const auto good = dir.Write("Core/Good.json", R"({"a": 1})");
    EXPECT_EQ(JsonFile::Load(good).Root().Int("a"), 1);
    EXPECT_EQ(JsonFile::Load(good).FileName(), good.string());

    // The second line is "b": tru} and the word breaks off at the brace, its ninth character.
    const auto bad = dir.Write("Core/Bad.json", "{\"a\": 1,\n\"b\": tru}");
    try {
        JsonFile::Load(bad);
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_EQ(e.File(), bad.string());
        EXPECT_THAT(e.what(), StartsWith(bad.string() + ": line 2, column 9: syntax error"));
    }

    const auto missing = dir.Path() / "Core/Missing.json";
    try {
        JsonFile::Load(missing);
        FAIL() << "no error";
    } catch (const DataError& e) {
        EXPECT_EQ(std::string(e.what()), missing.string() + ": file does not exist");
    }
    // A folder exists but is no file to read; this too must come out as a DataError.
    EXPECT_THROW(JsonFile::Load(dir.Path() / "Core"), DataError);
}

TEST(DataError, PartsAndMessage) {
    const DataError e("f.json", "a[1].b", "bad");
    EXPECT_EQ(std::string(e.what()), "f.json: a[1].b: bad");
    EXPECT_EQ(e.File(), "f.json");
    EXPECT_EQ(e.Path(), "a[1].b");
    EXPECT_EQ(e.Problem(), "bad");
    // With an empty path, its part and the colon after it are dropped.
    EXPECT_EQ(std::string(DataError("f.json", "", "bad").what()), "f.json: bad");
}

}  // namespace
}  // namespace engine
