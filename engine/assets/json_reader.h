#pragma once
// Reading authored JSON files with errors that name the file and the field.
//
//   engine::JsonFile file = engine::JsonFile::Load(path);
//   engine::JsonReader root = file.Root();
//   int rate = root.Int("TargetFrameRate", 60);              // optional, with its default
//   glm::vec3 at = root.List("stations")[2].Vec3("position"); // required
//   file.RejectUnknownFields();
//
// Every problem throws engine::DataError with the message "FILE: PATH: what is wrong", the
// path written like "stations[2].enemies[0].position". A file that is not valid JSON names
// the line and column: "FILE: line 3, column 14: syntax error ...". A key given twice in
// one object is an error too, and so is a number no double can hold ("FILE: speed: number
// 1e999 is out of range (line 2, column 15)"). Lists and objects may nest at most
// kMaxNestingDepth deep: the text is checked before any tree is built, so hostile nesting
// is refused with an error instead of overflowing the stack. In paths, a key that is empty
// or holds a control character, quote, dot or bracket is written as a quoted JSON string
// (`stations[0]."": unknown field`).
//
// Unknown fields are errors: a typo in authored data ("TargetFramerate") would otherwise be
// a silently ignored value. The reader remembers which fields the loader asked for (read,
// or asked for with a default and absent); RejectUnknownFields() then reports the first
// field of the document, in file order, that nobody asked for, with a "did you mean" hint
// when a field that was asked for is spelled alike. Fields that are accepted but not read
// are marked with Ignore(); an object whose keys are free (a map by name) is marked with
// AllowUnknownFields(), or its keys are walked with Keys().
//
// Readers are cheap handles onto one value of a parsed document and keep the document alive.
// nlohmann::json stays inside json_reader.cpp.

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// How deep lists and objects may nest in one file. Authored files nest well under 16.
inline constexpr size_t kMaxNestingDepth = 64;

namespace detail {
struct JsonDocument;
}

// One value of an enumeration as written in data: {"Game", 1}.
struct EnumName {
    std::string_view name;
    int value;
};

class JsonReader {
public:
    const std::string& File() const;
    // Field path of this value; empty for the top level of the file.
    const std::string& Path() const { return _path; }

    bool IsObject() const;
    bool IsList() const;
    // Whether this object has the field (does not count as asking for it).
    bool Has(std::string_view key) const;
    // The field names of this object in file order; they all count as asked for.
    std::vector<std::string> Keys() const;

    // Required fields: DataError when absent or of the wrong type. The overloads with a
    // fallback make the field optional; a present field must still have the right type.
    int Int(std::string_view key) const;
    int Int(std::string_view key, int fallback) const;
    float Float(std::string_view key) const;  // integers are accepted as numbers
    float Float(std::string_view key, float fallback) const;
    bool Bool(std::string_view key) const;
    bool Bool(std::string_view key, bool fallback) const;
    std::string String(std::string_view key) const;
    std::string String(std::string_view key, std::string_view fallback) const;
    // [x, y] and [x, y, z] number lists.
    glm::vec2 Vec2(std::string_view key) const;
    glm::vec2 Vec2(std::string_view key, glm::vec2 fallback) const;
    glm::vec3 Vec3(std::string_view key) const;
    glm::vec3 Vec3(std::string_view key, glm::vec3 fallback) const;
    // [r, g, b] or [r, g, b, a], each in 0..1; alpha defaults to 1.
    glm::vec4 Colour(std::string_view key) const;
    glm::vec4 Colour(std::string_view key, glm::vec4 fallback) const;

    // Enumerations are written by value name; DataError lists the names when none matches.
    int EnumValue(std::string_view key, std::span<const EnumName> names) const;
    int EnumValue(std::string_view key, std::span<const EnumName> names, int fallback) const;
    template <class E>
    E Enum(std::string_view key, std::span<const EnumName> names) const {
        return static_cast<E>(EnumValue(key, names));
    }
    template <class E>
    E Enum(std::string_view key, std::span<const EnumName> names, E fallback) const {
        return static_cast<E>(EnumValue(key, names, static_cast<int>(fallback)));
    }

    // Nested values. Field() takes any kind of value.
    JsonReader Field(std::string_view key) const;
    JsonReader Object(std::string_view key) const;
    std::optional<JsonReader> OptionalObject(std::string_view key) const;
    std::vector<JsonReader> List(std::string_view key) const;
    // Empty when the field is absent.
    std::vector<JsonReader> OptionalList(std::string_view key) const;
    std::vector<int> IntList(std::string_view key) const;
    std::vector<int> IntList(std::string_view key, std::vector<int> fallback) const;
    std::vector<float> FloatList(std::string_view key) const;
    std::vector<float> FloatList(std::string_view key, std::vector<float> fallback) const;
    std::vector<std::string> StringList(std::string_view key) const;
    std::vector<std::string> StringList(std::string_view key,
                                        std::vector<std::string> fallback) const;

    // This value itself (list elements, the top level).
    int AsInt() const;
    float AsFloat() const;
    bool AsBool() const;
    std::string AsString() const;
    glm::vec2 AsVec2() const;
    glm::vec3 AsVec3() const;
    glm::vec4 AsColour() const;
    int AsEnumValue(std::span<const EnumName> names) const;
    std::vector<JsonReader> AsList() const;

    // Accepts a field without reading it (authoring-only data); absent is fine too.
    void Ignore(std::string_view key) const;
    // Lets this object hold fields nobody asks for.
    void AllowUnknownFields() const;

    // DataError at this value, or at one of its fields, for checks the loader makes itself
    // ("must be at least 1").
    [[noreturn]] void Fail(std::string_view problem) const;
    [[noreturn]] void Fail(std::string_view key, std::string_view problem) const;

private:
    friend class JsonFile;
    JsonReader(std::shared_ptr<detail::JsonDocument> doc, const void* value, std::string path);

    std::string ChildPath(std::string_view key) const;
    const void* Find(std::string_view key, bool required) const;
    JsonReader Child(std::string_view key, const void* value) const;

    std::shared_ptr<detail::JsonDocument> _doc;
    const void* _value;  // the nlohmann value inside _doc
    std::string _path;
};

class JsonFile {
public:
    // Reads and parses a file; DataError when it cannot be read or is not valid JSON. Error
    // messages name the file as `path` is written.
    static JsonFile Load(const std::filesystem::path& path);
    // Parses text held in memory; `fileName` stands for the file in error messages.
    static JsonFile Parse(std::string_view text, std::string fileName);

    const std::string& FileName() const;
    JsonReader Root() const;
    // DataError naming the first field, in file order, that no loader asked for.
    void RejectUnknownFields() const;

private:
    explicit JsonFile(std::shared_ptr<detail::JsonDocument> doc) : _doc(std::move(doc)) {}
    std::shared_ptr<detail::JsonDocument> _doc;
};

}  // namespace engine
