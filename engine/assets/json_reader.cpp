/*
 * Parses JSON text into a shared document and hands out handles that convert its values or throw
 * DataError with the field path. Parsing is a single pass: CheckedBuild sends each event to
 * FirstPass, which can refuse it, and then to the tree builder. The typed getters look keys up
 * through Find, which notes them in the document's `uses` table before a converter checks the
 * value. RejectUnknownFields compares that table with the tree, so it belongs after the loader's
 * last read. Const methods write to the table without a lock, so readers of one document must not
 * be used from several threads at once.
 */
#include "engine/assets/json_reader.h"

#include "engine/assets/data_error.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace engine {
namespace detail {

// ordered_json keeps fields in file order, so errors and Keys() follow the file.
using Json = nlohmann::ordered_json;

// What a loader has said about one object. Values of `asked` keys are checked further down, while
// `ignored` keys are accepted with everything below them. `open` lets the remaining keys through,
// also without looking below them. The std::less<> comparison allows lookups by string_view
// without building a string.
struct ObjectUse {
    std::set<std::string, std::less<>> asked;
    std::set<std::string, std::less<>> ignored;
    bool open = false;
};

struct JsonDocument {
    std::string file;
    // Readers hold plain pointers into this tree. The shared_ptr to the document that they carry
    // keeps those pointers valid.
    Json root;
    // Which fields of which object the loader asked for; keys are values inside `root`,
    // which is never changed after parsing.
    std::unordered_map<const Json*, ObjectUse> uses;
};

}  // namespace detail

namespace {
using detail::Json;
using detail::JsonDocument;

// The header stores values as `const void*` to keep the JSON library out of it. The cast is right
// only for pointers that were taken from a Json in the first place.
const Json& AsJson(const void* value) {
    return *static_cast<const Json*>(value);
}

// How a value is shown in "found ..." texts: scalars as written, containers by kind.
std::string Describe(const Json& v) {
    if (v.is_object()) return "an object";
    if (v.is_array()) {
        if (v.empty()) return "an empty list";
        return "a list of " + std::to_string(v.size()) + (v.size() == 1 ? " element" : " elements");
    }
    std::string text = v.dump();
    constexpr size_t kMax = 40;
    // A text of 50 bytes keeps its first 37 and gains "...", which makes 40 in all.
    if (text.size() > kMax) text = text.substr(0, kMax - 3) + "...";
    return text;
}

[[noreturn]] void Throw(const JsonDocument& doc, const std::string& path, std::string problem) {
    throw DataError(doc.file, path, std::move(problem));
}

[[noreturn]] void Expected(const JsonDocument& doc, const std::string& path, std::string_view what,
                           const Json& found) {
    Throw(doc, path, "expected " + std::string(what) + ", found " + Describe(found));
}

std::string ElementPath(const std::string& path, size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

// A key as it appears in a field path. Ordinary names stand as they are; an empty key, or
// one holding a control character (a NUL would cut the message short), a quote, a dot or a
// bracket, is written as a quoted JSON string so the path stays readable and unambiguous.
std::string KeyText(std::string_view key) {
    bool plain = !key.empty();
    for (const char c : key) {
        // Without the cast, bytes from 0x80 up could be negative where char is signed. They would
        // then pass for control characters, and names with accents would be quoted.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '"' || c == '\\' || c == '.' || c == '[' || c == ']') {
            plain = false;
            break;
        }
    }
    if (plain) return std::string(key);
    // The key may come from a loader instead of parsed text, so it need not be valid UTF-8. Bad
    // bytes are replaced, because the default handler would throw a library exception while a path
    // is being built.
    return Json(std::string(key)).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// A key at the top level gets no leading dot. Parent "stations[2]" with the key "a.b" gives
// `stations[2]."a.b"`.
std::string KeyPath(const std::string& parent, std::string_view key) {
    return parent.empty() ? KeyText(key) : parent + "." + KeyText(key);
}

// The parser stores integers without a minus sign as unsigned, and is_number_integer() is true for
// those as well, so the unsigned case has to come first. A value such as 60.0 is stored as a float
// and refused, even though it is whole. So is an integer too large for 64 bits, which the parser
// also turns into a float.
int ToInt(const JsonDocument& doc, const Json& v, const std::string& path) {
    if (v.is_number_unsigned()) {
        const auto n = v.get<Json::number_unsigned_t>();
        // The limit is cast to the unsigned type so that both sides compare as unsigned:
        // 2147483647 passes and 2147483648 is refused where int has 32 bits.
        if (n > static_cast<Json::number_unsigned_t>(std::numeric_limits<int>::max())) {
            Throw(doc, path, "integer " + v.dump() + " is out of range");
        }
        return static_cast<int>(n);
    }
    if (v.is_number_integer()) {
        const auto n = v.get<Json::number_integer_t>();
        if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) {
            Throw(doc, path, "integer " + v.dump() + " is out of range");
        }
        return static_cast<int>(n);
    }
    Expected(doc, path, "an integer", v);
}

float ToFloat(const JsonDocument& doc, const Json& v, const std::string& path) {
    if (!v.is_number()) Expected(doc, path, "a number", v);
    const float f = static_cast<float>(v.get<double>());
    // 1e39 fits a double but becomes infinity as a float, and is caught here. Lost precision is
    // not reported: 16777217 quietly becomes 16777216.
    if (!std::isfinite(f)) Throw(doc, path, "number " + v.dump() + " is out of range");
    return f;
}

bool ToBool(const JsonDocument& doc, const Json& v, const std::string& path) {
    if (!v.is_boolean()) Expected(doc, path, "true or false", v);
    return v.get<bool>();
}

std::string ToString(const JsonDocument& doc, const Json& v, const std::string& path) {
    if (!v.is_string()) Expected(doc, path, "a string", v);
    return v.get<std::string>();
}

// The length must be exactly N, with no padding or cutting. A bad element is reported at its own
// path, such as "position[1]", and not at the list's.
template <int N>
glm::vec<N, float> ToVec(const JsonDocument& doc, const Json& v, const std::string& path) {
    static const std::string what = "a list of " + std::to_string(N) + " numbers";
    if (!v.is_array() || v.size() != N) Expected(doc, path, what, v);
    glm::vec<N, float> out;
    for (int i = 0; i < N; ++i) out[i] = ToFloat(doc, v[i], ElementPath(path, i));
    return out;
}

glm::vec4 ToColour(const JsonDocument& doc, const Json& v, const std::string& path) {
    if (!v.is_array() || (v.size() != 3 && v.size() != 4)) {
        Expected(doc, path, "a colour [r, g, b] or [r, g, b, a]", v);
    }
    // Starting from all ones gives a three-element list its alpha: [0.2, 0.4, 0.6] becomes (0.2,
    // 0.4, 0.6, 1).
    glm::vec4 out(1.0f);
    for (size_t i = 0; i < v.size(); ++i) {
        const std::string at = ElementPath(path, i);
        const float c = ToFloat(doc, v[i], at);
        if (c < 0.0f || c > 1.0f)
            Throw(doc, at, "colour component " + v[i].dump() + " is outside 0..1");
        out[static_cast<int>(i)] = c;
    }
    return out;
}

// Names must match exactly, including case, and the first match wins if a name is listed twice.
int ToEnum(const JsonDocument& doc, const Json& v, const std::string& path,
           std::span<const EnumName> names) {
    if (v.is_string()) {
        const std::string& text = v.get_ref<const std::string&>();
        for (const EnumName& n : names) {
            if (n.name == text) return n.value;
        }
    }
    // Reached both by a string that matches no name and by a value that is not a string. The list
    // of names is put together only now, on the failing path.
    std::string list;
    for (const EnumName& n : names) {
        if (!list.empty()) list += ", ";
        list += n.name;
    }
    Expected(doc, path, "one of " + list, v);
}

// `convert` takes the document, the element and its path, the shape shared by ToInt, ToFloat and
// ToString, so these can be passed directly. The first bad element ends the conversion by
// throwing. An empty list gives an empty vector.
template <class T, class Convert>
std::vector<T> ToList(const JsonDocument& doc, const Json& v, const std::string& path,
                      Convert convert) {
    if (!v.is_array()) Expected(doc, path, "a list", v);
    std::vector<T> out;
    out.reserve(v.size());
    for (size_t i = 0; i < v.size(); ++i) out.push_back(convert(doc, v[i], ElementPath(path, i)));
    return out;
}

// Edit distance, ignoring case, for the "did you mean" hint.
size_t Distance(std::string_view a, std::string_view b) {
    // One row of the edit table is enough. Before round i, row[j] is the number of edits that turn
    // the first i - 1 characters of `a` into the first j of `b`.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous round's entry at j - 1, which `row` no longer has once it is
        // overwritten. `above` saves row[j] for the same purpose before each write.
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            // At this point row[j] is still from the previous round (drop a character), row[j - 1]
            // is already from this one (add a character), and `diagonal` stands for keeping or
            // replacing one. "TargetFramerate" and "TargetFrameRate" come out at 0, as case does
            // not count.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

std::string UnknownFieldProblem(const Json& object, const std::string& key,
                                const detail::ObjectUse* use) {
    std::string problem = "unknown field";
    // Without an entry the loader never looked into this object, so there are no names to suggest.
    if (!use) return problem;
    const std::string* best = nullptr;
    // One above the largest distance accepted, because the test below is a strict `<`. A key of 15
    // characters allows 15 / 4 = 3 edits, and keys shorter than 12 allow 2.
    size_t bestDistance = std::max<size_t>(2, key.size() / 4) + 1;
    // On equal distance the earlier name stays, so asked names win over ignored ones, and
    // alphabetical order decides within each set.
    for (const auto* names : {&use->asked, &use->ignored}) {
        for (const std::string& name : *names) {
            if (object.contains(name)) continue;  // that field is there; not what was meant
            const size_t d = Distance(key, name);
            if (d < bestDistance) {
                bestDistance = d;
                best = &name;
            }
        }
    }
    if (best) problem += " (did you mean \"" + *best + "\"?)";
    return problem;
}

// Where a value sits: a chain of keys and indices up to the root, made into text only when a
// fault is reported (every value of every file is checked, few ever fail).
struct PathLink {
    // Points at a link in the calling CheckUnknown's stack frame, so a chain must not be kept
    // beyond the walk.
    const PathLink* parent;
    const std::string* key;  // null for an array element
    size_t index;
};

// Goes up to the root first and adds keys and indices on the way back, so the outermost part comes
// first. A null link is the top level and gives an empty path.
std::string PathText(const PathLink* link) {
    if (!link) return "";
    const std::string parent = PathText(link->parent);
    return link->key ? KeyPath(parent, *link->key) : ElementPath(parent, link->index);
}

// Walks depth first in file order, so a fault nested in an early field is reported before an
// unknown field that follows it. Scalars end the walk. The recursion is bounded because parsing
// has already refused deeper nesting.
void CheckUnknown(const JsonDocument& doc, const Json& v, const PathLink* path) {
    if (v.is_array()) {
        for (size_t i = 0; i < v.size(); ++i) {
            const PathLink element{path, nullptr, i};
            CheckUnknown(doc, v[i], &element);
        }
        return;
    }
    if (!v.is_object()) return;
    // Objects are recognised by address, so `v` has to be the very value in the document's tree. A
    // copy would find no entry.
    const auto found = doc.uses.find(&v);
    // Null when no reader asked this object for anything. Its first key is then reported, while an
    // empty object passes.
    const detail::ObjectUse* use = found == doc.uses.end() ? nullptr : &found->second;
    for (auto it = v.begin(); it != v.end(); ++it) {
        const std::string& key = it.key();
        const PathLink child{path, &key, 0};
        // Tested before `asked`, so ignoring a field skips everything below it even if the loader
        // has read it too.
        if (use && use->ignored.contains(key)) continue;
        if (!use || !use->asked.contains(key)) {
            // An open object does not vouch for what lies below its unasked keys, it just leaves
            // that unchecked. Keys that were asked for still go on to the recursive check.
            if (use && use->open) continue;
            Throw(doc, PathText(&child), UnknownFieldProblem(v, key, use));
        }
        CheckUnknown(doc, it.value(), &child);
    }
}

// "[json.exception.parse_error.101] parse error at line 3, column 14: syntax error ..."
// becomes "line 3, column 14: syntax error ...".
std::string SyntaxProblem(const std::string& what) {
    // Adding 3 to the position skips "at " and keeps "line ...". A message without a position
    // loses its bracketed prefix instead, or stays whole if it has none.
    const size_t at = what.find("at line ");
    if (at == std::string::npos) {
        const size_t bracket = what.find("] ");
        return bracket == std::string::npos ? what : what.substr(bracket + 2);
    }
    return what.substr(at + 3);
}

// The first pass over the text, before any tree is built: refuses nesting deeper than
// kMaxNestingDepth (so that nothing later can recurse that deep), finds keys given twice in
// one object (which the tree would silently merge), and keeps the field path and position
// of a syntax error or of a number no double can hold.
class FirstPass {
public:
    using string_t = Json::string_t;
    // Stays empty for a syntax error, whose message carries line and column instead.
    std::string errorPath;
    std::string problem;  // empty when the text is fine

    // Returning false from a handler stops the parser. Scalars are not inspected here, they just
    // advance the index of the list they are in.
    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(Json::number_integer_t) { return Value(); }
    bool number_unsigned(Json::number_unsigned_t) { return Value(); }
    bool number_float(Json::number_float_t, const string_t&) { return Value(); }
    bool string(string_t&) { return Value(); }
    bool binary(Json::binary_t&) { return Value(); }
    bool start_object(std::size_t) { return Push(false); }
    bool start_array(std::size_t) { return Push(true); }
    bool end_object() { return Pop(); }
    bool end_array() { return Pop(); }
    bool key(string_t& key) {
        Frame& top = _frames.back();
        if (!top.keys.insert(key).second) {
            // The frame still holds the previous field's key, so the path is built from the
            // containers outside this object and the repeated key is added by hand.
            errorPath = KeyPath(PathOf(_frames.size() - 1), key);
            problem = "field appears more than once";
            return false;
        }
        // From here until the next key, PathOf ends in this field, including while its nested
        // values are read.
        top.key = key;
        return true;
    }
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) {
        if (e.id == 406) {
            // "number overflow parsing '1e999'": the number has a field, unlike a syntax
            // error, so the message names it.
            errorPath = PathOf(_frames.size());
            problem = fmt::format("number {} is out of range ({})", token, Position(position));
        } else {
            problem = SyntaxProblem(e.what());
        }
        return false;
    }

    // Must be given the same text as the parser, before parsing starts, because Position counts
    // line breaks in it. Only a view is kept, so the text has to outlive the parse.
    void SetText(std::string_view text) { _text = text; }

private:
    // One container that is still open. Lists use `index` alone, while objects use `key` for the
    // current field and `keys` to notice a repeated one.
    struct Frame {
        bool isArray = false;
        size_t index = 0;
        std::string key;
        std::set<std::string> keys;
    };
    std::vector<Frame> _frames;
    std::string_view _text;

    // "line L, column C" of a byte offset just past a token.
    std::string Position(size_t end) const {
        end = std::min(end, _text.size());
        size_t line = 1, lineStart = 0;
        for (size_t i = 0; i < end; ++i) {
            if (_text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        // As `end` lies just past the token, this is the column of the token's last byte, counted
        // from 1. An `end` of 16 on a line that starts at offset 2 gives column 14.
        return fmt::format("line {}, column {}", line, end - lineStart);
    }

    // Path of the value being read inside the first `depth` open containers.
    std::string PathOf(size_t depth) const {
        std::string path;
        for (size_t i = 0; i < depth; ++i) {
            const Frame& f = _frames[i];
            if (f.isArray) {
                // Finished elements count up the index: it names the one being read.
                path = ElementPath(path, f.index);
            } else {
                path = KeyPath(path, f.key);
            }
        }
        return path;
    }
    // Runs once a value is complete, whether scalar or container. Inside an object nothing has to
    // change, because the next key replaces the old one.
    bool Value() {
        if (!_frames.empty() && _frames.back().isArray) ++_frames.back().index;
        return true;
    }
    bool Push(bool isArray) {
        // Tested before the frame is added: 64 containers may be open at once, and the 65th is
        // refused with the path at which it would have stood.
        if (_frames.size() >= kMaxNestingDepth) {
            errorPath = PathOf(_frames.size());
            problem =
                fmt::format("lists and objects are nested more than {} deep", kMaxNestingDepth);
            return false;
        }
        Frame frame;
        frame.isArray = isArray;
        _frames.push_back(std::move(frame));
        return true;
    }
    bool Pop() {
        // The frame has to go first, so that Value() counts the closed container as a finished
        // element of its parent and not of itself.
        _frames.pop_back();
        return Value();
    }
};

}  // namespace

// ---- JsonReader ----

JsonReader::JsonReader(std::shared_ptr<detail::JsonDocument> doc, const void* value,
                       std::string path)
    : _doc(std::move(doc)), _value(value), _path(std::move(path)) {}

const std::string& JsonReader::File() const {
    return _doc->file;
}

bool JsonReader::IsObject() const {
    return AsJson(_value).is_object();
}
bool JsonReader::IsList() const {
    return AsJson(_value).is_array();
}

// A value that is not an object simply has no fields here, where Find would throw.
bool JsonReader::Has(std::string_view key) const {
    const Json& v = AsJson(_value);
    return v.is_object() && v.contains(key);
}

std::vector<std::string> JsonReader::Keys() const {
    const Json& v = AsJson(_value);
    if (!v.is_object()) Expected(*_doc, _path, "an object", v);
    detail::ObjectUse& use = _doc->uses[&v];
    std::vector<std::string> keys;
    for (auto it = v.begin(); it != v.end(); ++it) {
        keys.push_back(it.key());
        // Marks the names alone. Objects below them keep their own entries and still have to be
        // read, ignored or opened.
        use.asked.insert(it.key());
    }
    return keys;
}

std::string JsonReader::ChildPath(std::string_view key) const {
    return KeyPath(_path, key);
}

// The lookup behind the keyed getters. It returns null only for an absent optional field, so
// callers that pass `required` as true use the result untested. A field written as JSON null
// counts as present: it yields a valid pointer and then fails conversion to any typed value.
const void* JsonReader::Find(std::string_view key, bool required) const {
    const Json& v = AsJson(_value);
    if (!v.is_object()) Expected(*_doc, _path, "an object", v);
    detail::ObjectUse& use = _doc->uses[&v];
    // Noted before the search, so a field that is absent from the file can still be offered as a
    // "did you mean" hint. The test first avoids building a string for a key already noted.
    if (!use.asked.contains(key)) use.asked.emplace(key);
    const auto it = v.find(key);
    if (it == v.end()) {
        if (required) Throw(*_doc, ChildPath(key), "required field is missing");
        return nullptr;
    }
    return &*it;
}

JsonReader JsonReader::Child(std::string_view key, const void* value) const {
    return JsonReader(_doc, value, ChildPath(key));
}

int JsonReader::Int(std::string_view key) const {
    return ToInt(*_doc, AsJson(Find(key, true)), ChildPath(key));
}
// The other getters with a fallback follow this pattern: null from Find selects the fallback, and
// a present value always goes through the converter, so a wrong type throws instead of being
// replaced.
int JsonReader::Int(std::string_view key, int fallback) const {
    const void* v = Find(key, false);
    return v ? ToInt(*_doc, AsJson(v), ChildPath(key)) : fallback;
}
float JsonReader::Float(std::string_view key) const {
    return ToFloat(*_doc, AsJson(Find(key, true)), ChildPath(key));
}
float JsonReader::Float(std::string_view key, float fallback) const {
    const void* v = Find(key, false);
    return v ? ToFloat(*_doc, AsJson(v), ChildPath(key)) : fallback;
}
bool JsonReader::Bool(std::string_view key) const {
    return ToBool(*_doc, AsJson(Find(key, true)), ChildPath(key));
}
bool JsonReader::Bool(std::string_view key, bool fallback) const {
    const void* v = Find(key, false);
    return v ? ToBool(*_doc, AsJson(v), ChildPath(key)) : fallback;
}
std::string JsonReader::String(std::string_view key) const {
    return ToString(*_doc, AsJson(Find(key, true)), ChildPath(key));
}
std::string JsonReader::String(std::string_view key, std::string_view fallback) const {
    const void* v = Find(key, false);
    return v ? ToString(*_doc, AsJson(v), ChildPath(key)) : std::string(fallback);
}
glm::vec2 JsonReader::Vec2(std::string_view key) const {
    return ToVec<2>(*_doc, AsJson(Find(key, true)), ChildPath(key));
}
glm::vec2 JsonReader::Vec2(std::string_view key, glm::vec2 fallback) const {
    const void* v = Find(key, false);
    return v ? ToVec<2>(*_doc, AsJson(v), ChildPath(key)) : fallback;
}
glm::vec3 JsonReader::Vec3(std::string_view key) const {
    return ToVec<3>(*_doc, AsJson(Find(key, true)), ChildPath(key));
}
glm::vec3 JsonReader::Vec3(std::string_view key, glm::vec3 fallback) const {
    const void* v = Find(key, false);
    return v ? ToVec<3>(*_doc, AsJson(v), ChildPath(key)) : fallback;
}
glm::vec4 JsonReader::Colour(std::string_view key) const {
    return ToColour(*_doc, AsJson(Find(key, true)), ChildPath(key));
}
// The fallback is returned as given, without the 0..1 check that values from the file go through.
glm::vec4 JsonReader::Colour(std::string_view key, glm::vec4 fallback) const {
    const void* v = Find(key, false);
    return v ? ToColour(*_doc, AsJson(v), ChildPath(key)) : fallback;
}

int JsonReader::EnumValue(std::string_view key, std::span<const EnumName> names) const {
    return ToEnum(*_doc, AsJson(Find(key, true)), ChildPath(key), names);
}
// `fallback` need not be one of the values in `names`.
int JsonReader::EnumValue(std::string_view key, std::span<const EnumName> names,
                          int fallback) const {
    const void* v = Find(key, false);
    return v ? ToEnum(*_doc, AsJson(v), ChildPath(key), names) : fallback;
}

// Makes no check of the kind of value. That happens when the returned reader is used.
JsonReader JsonReader::Field(std::string_view key) const {
    return Child(key, Find(key, true));
}

JsonReader JsonReader::Object(std::string_view key) const {
    const void* v = Find(key, true);
    // Checked right away, so a wrong kind is reported even if the loader reads nothing from the
    // returned reader.
    if (!AsJson(v).is_object()) Expected(*_doc, ChildPath(key), "an object", AsJson(v));
    return Child(key, v);
}

std::optional<JsonReader> JsonReader::OptionalObject(std::string_view key) const {
    const void* v = Find(key, false);
    // Only an absent field gives nullopt. One written as null is present and fails the check that
    // follows.
    if (!v) return std::nullopt;
    if (!AsJson(v).is_object()) Expected(*_doc, ChildPath(key), "an object", AsJson(v));
    return Child(key, v);
}

std::vector<JsonReader> JsonReader::List(std::string_view key) const {
    return Child(key, Find(key, true)).AsList();
}

std::vector<JsonReader> JsonReader::OptionalList(std::string_view key) const {
    const void* v = Find(key, false);
    if (!v) return {};
    return Child(key, v).AsList();
}

std::vector<int> JsonReader::IntList(std::string_view key) const {
    return ToList<int>(*_doc, AsJson(Find(key, true)), ChildPath(key), ToInt);
}
std::vector<int> JsonReader::IntList(std::string_view key, std::vector<int> fallback) const {
    const void* v = Find(key, false);
    // The move is needed because a conditional expression does not move a parameter by itself, and
    // the fallback list would be copied.
    return v ? ToList<int>(*_doc, AsJson(v), ChildPath(key), ToInt) : std::move(fallback);
}
std::vector<float> JsonReader::FloatList(std::string_view key) const {
    return ToList<float>(*_doc, AsJson(Find(key, true)), ChildPath(key), ToFloat);
}
std::vector<float> JsonReader::FloatList(std::string_view key, std::vector<float> fallback) const {
    const void* v = Find(key, false);
    return v ? ToList<float>(*_doc, AsJson(v), ChildPath(key), ToFloat) : std::move(fallback);
}
std::vector<std::string> JsonReader::StringList(std::string_view key) const {
    return ToList<std::string>(*_doc, AsJson(Find(key, true)), ChildPath(key), ToString);
}
std::vector<std::string> JsonReader::StringList(std::string_view key,
                                                std::vector<std::string> fallback) const {
    const void* v = Find(key, false);
    return v ? ToList<std::string>(*_doc, AsJson(v), ChildPath(key), ToString)
             : std::move(fallback);
}

// The As functions report faults at the reader's own path and note nothing in `uses`, which tracks
// keys of objects and not single values.
int JsonReader::AsInt() const {
    return ToInt(*_doc, AsJson(_value), _path);
}
float JsonReader::AsFloat() const {
    return ToFloat(*_doc, AsJson(_value), _path);
}
bool JsonReader::AsBool() const {
    return ToBool(*_doc, AsJson(_value), _path);
}
std::string JsonReader::AsString() const {
    return ToString(*_doc, AsJson(_value), _path);
}
glm::vec2 JsonReader::AsVec2() const {
    return ToVec<2>(*_doc, AsJson(_value), _path);
}
glm::vec3 JsonReader::AsVec3() const {
    return ToVec<3>(*_doc, AsJson(_value), _path);
}
glm::vec4 JsonReader::AsColour() const {
    return ToColour(*_doc, AsJson(_value), _path);
}
int JsonReader::AsEnumValue(std::span<const EnumName> names) const {
    return ToEnum(*_doc, AsJson(_value), _path, names);
}

std::vector<JsonReader> JsonReader::AsList() const {
    const Json& v = AsJson(_value);
    if (!v.is_array()) Expected(*_doc, _path, "a list", v);
    std::vector<JsonReader> out;
    out.reserve(v.size());
    // Element addresses stay valid because the tree does not change after parsing. Each reader
    // shares ownership of the document, so it may outlive the one it came from.
    for (size_t i = 0; i < v.size(); ++i)
        out.push_back(JsonReader(_doc, &v[i], ElementPath(_path, i)));
    return out;
}

// Only records the name, so it works before or after other reads. An ignored name that is absent
// from the object also becomes a candidate for the spelling hint.
void JsonReader::Ignore(std::string_view key) const {
    const Json& v = AsJson(_value);
    if (!v.is_object()) Expected(*_doc, _path, "an object", v);
    _doc->uses[&v].ignored.emplace(key);
}

// Holds for this object alone. Objects nested in fields that are asked for need their own call.
void JsonReader::AllowUnknownFields() const {
    const Json& v = AsJson(_value);
    if (!v.is_object()) Expected(*_doc, _path, "an object", v);
    _doc->uses[&v].open = true;
}

void JsonReader::Fail(std::string_view problem) const {
    Throw(*_doc, _path, std::string(problem));
}

// The path is made from the text of `key` without a lookup, so it can name a field that is absent.
// It does not mark the field as asked for either.
void JsonReader::Fail(std::string_view key, std::string_view problem) const {
    Throw(*_doc, ChildPath(key), std::string(problem));
}

// ---- JsonFile ----

// One read of the text: every event goes to the checks (FirstPass) and, while they find
// nothing, to nlohmann's own document builder, the one Json::parse uses, so the document is
// the same as a second parse would make (which cost a third of a level file's loading).
class CheckedBuild {
public:
    using string_t = Json::string_t;
    // `false` turns off exceptions in the builder, so it records an error for Failed() to return.
    // Both arguments are held by reference and must outlive this object.
    CheckedBuild(FirstPass& checks, Json& root) : _checks(checks), _build(root, false) {}

    bool null() { return _checks.null() && _build.null(); }
    bool boolean(bool v) { return _checks.boolean(v) && _build.boolean(v); }
    bool number_integer(Json::number_integer_t v) {
        return _checks.number_integer(v) && _build.number_integer(v);
    }
    bool number_unsigned(Json::number_unsigned_t v) {
        return _checks.number_unsigned(v) && _build.number_unsigned(v);
    }
    bool number_float(Json::number_float_t v, const string_t& s) {
        return _checks.number_float(v, s) && _build.number_float(v, s);
    }
    bool string(string_t& v) { return _checks.string(v) && _build.string(v); }
    bool binary(Json::binary_t& v) { return _checks.binary(v) && _build.binary(v); }
    bool start_object(std::size_t n) { return _checks.start_object(n) && _build.start_object(n); }
    // The order matters here and in the other handlers: `&&` keeps a refused event from the
    // builder, so a list nested too deep never reaches the tree.
    bool start_array(std::size_t n) { return _checks.start_array(n) && _build.start_array(n); }
    bool end_object() { return _checks.end_object() && _build.end_object(); }
    bool end_array() { return _checks.end_array() && _build.end_array(); }
    // The checks must see the key first, because the builder would merge a repeated key into the
    // earlier field.
    bool key(string_t& k) { return _checks.key(k) && _build.key(k); }
    // Goes to the checks alone, which keep the message. The builder is not told, so Failed() does
    // not cover syntax errors.
    bool parse_error(std::size_t position, const std::string& token,
                     const nlohmann::detail::exception& e) {
        return _checks.parse_error(position, token, e);
    }
    bool Failed() const { return _build.is_errored(); }

private:
    FirstPass& _checks;
    nlohmann::detail::json_sax_dom_parser<Json> _build;
};

JsonFile JsonFile::Parse(std::string_view text, std::string fileName) {
    auto doc = std::make_shared<JsonDocument>();
    doc->file = std::move(fileName);
    FirstPass first;
    first.SetText(text);
    CheckedBuild both(first, doc->root);
    // sax_parse has to run first, since the other two tests look at what it left behind. Empty
    // text, or anything but whitespace after the top value, fails here as well. On failure the
    // partly built document is dropped with the exception.
    if (!Json::sax_parse(text.begin(), text.end(), &both) || !first.problem.empty() ||
        both.Failed()) {
        Throw(*doc, first.errorPath,
              first.problem.empty() ? std::string("not valid JSON") : first.problem);
    }
    return JsonFile(std::move(doc));
}

JsonFile JsonFile::Load(const std::filesystem::path& path) {
    const std::string name = path.string();
    namespace fs = std::filesystem;
    std::error_code ec;
    const auto status = fs::status(path, ec);
    // A missing file is let through, because the checks below tell a plain absence from a link
    // with no target.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        if (ec == std::errc::too_many_symbolic_link_levels)
            throw DataError(name, "", "is a link that loops (too many levels of links)");
        throw DataError(name, "", "cannot open file: " + ec.message());
    }
    if (!fs::exists(status)) {
        std::error_code linkEc;
        // status() follows links, so a dangling one looks like a missing file. symlink_status()
        // looks at the link itself.
        if (fs::is_symlink(fs::symlink_status(path, linkEc))) {
            throw DataError(name, "",
                            "is a link to a file that does not exist (" +
                                fs::read_symlink(path, linkEc).string() + ")");
        }
        throw DataError(name, "", "file does not exist");
    }
    // Asked before opening, because some systems open a folder without complaint and fail only on
    // reading.
    if (std::filesystem::is_directory(status)) throw DataError(name, "", "is a folder, not a file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataError(name, "", "cannot open file");
    std::ostringstream text;
    // An empty file leaves `text` empty and gets its error from Parse as invalid JSON.
    text << in.rdbuf();
    if (in.bad()) throw DataError(name, "", "cannot read file");
    // The view points into `text`, which lives until Parse returns. The document keeps its own
    // copies of the strings.
    return Parse(text.view(), name);
}

const std::string& JsonFile::FileName() const {
    return _doc->file;
}

// Readers from repeated calls note their keys in the same table, so several loaders can share the
// work of reading one file.
JsonReader JsonFile::Root() const {
    return JsonReader(_doc, &_doc->root, "");
}

// Reads the table without changing it, so a later call after further reads takes those into
// account.
void JsonFile::RejectUnknownFields() const {
    CheckUnknown(*_doc, _doc->root, nullptr);
}

}  // namespace engine
