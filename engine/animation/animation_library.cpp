/*
 * Reads animation clips and animator controllers from JSON and keeps them by name. ReadClip and
 * ReadController walk a parsed file, report bad data at the field concerned, and hand back an
 * object that the library then stores. Controllers hold pointers to clips looked up by name while
 * they are read, so the clips have to be in the library first. Replacing or clearing an entry does
 * not touch objects already handed out, because they are shared pointers.
 */
#include "engine/animation/animation_library.h"

#include "engine/animation/animation_clip.h"
#include "engine/animation/animator_controller_asset.h"
#include "engine/assets/data_error.h"
#include "engine/assets/files.h"
#include "engine/assets/json_reader.h"
#include "engine/core/transform.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <functional>

namespace engine {
namespace {

// The texts files may use for these enums. The array sizes are written out, so a new row also
// needs the number raised.
constexpr std::array<EnumName, 3> kInterpolations{{
    {"Linear", static_cast<int>(KeyInterpolation::Linear)},
    {"Cubic", static_cast<int>(KeyInterpolation::Cubic)},
    {"Constant", static_cast<int>(KeyInterpolation::Constant)},
}};
constexpr std::array<EnumName, 4> kParameterTypes{{
    {"Float", static_cast<int>(AnimatorParameterType::Float)},
    {"Int", static_cast<int>(AnimatorParameterType::Int)},
    {"Bool", static_cast<int>(AnimatorParameterType::Bool)},
    {"Trigger", static_cast<int>(AnimatorParameterType::Trigger)},
}};
constexpr std::array<EnumName, 7> kModes{{
    {"Greater", static_cast<int>(ConditionMode::Greater)},
    {"Less", static_cast<int>(ConditionMode::Less)},
    {"Equals", static_cast<int>(ConditionMode::Equals)},
    {"NotEquals", static_cast<int>(ConditionMode::NotEquals)},
    {"True", static_cast<int>(ConditionMode::True)},
    {"False", static_cast<int>(ConditionMode::False)},
    {"Trigger", static_cast<int>(ConditionMode::Trigger)},
}};
constexpr std::array<EnumName, 3> kTreeTypes{{
    {"Simple1D", static_cast<int>(BlendTreeType::Simple1D)},
    {"SimpleDirectional2D", static_cast<int>(BlendTreeType::SimpleDirectional2D)},
    {"FreeformCartesian2D", static_cast<int>(BlendTreeType::FreeformCartesian2D)},
}};

// Reserved word for the source of a transition. ReadController refuses a state with this name, so
// the two meanings cannot clash.
constexpr std::string_view kAny = "Any";

// "walk.json" gives "walk", the name of a clip or controller whose file does not state one.
std::string Stem(const std::string& fileName) {
    return std::filesystem::path(fileName).stem().string();
}

// A key is [time, x, y, z] or {"time": t, "value": [x, y, z], "interpolation": "..."}.
template <class T, class Convert>
void ReadKeys(const JsonReader& track, std::string_view field, KeyInterpolation fallback,
              std::vector<Keyframe<T>>& out, Convert convert) {
    // Below any valid time, so that a first key at 0 passes the ordering check.
    float previous = -1;
    for (const JsonReader& k : track.OptionalList(field)) {
        Keyframe<T> key;
        glm::vec3 v;
        // Only the object form can choose its own interpolation; the list form takes the track's.
        if (k.IsObject()) {
            key.time = k.Float("time");
            v = k.Vec3("value");
            key.interpolation =
                k.Enum<KeyInterpolation>("interpolation", kInterpolations, fallback);
        } else {
            const std::vector<JsonReader> parts = k.AsList();
            if (parts.size() != 4) k.Fail("expected [time, x, y, z] or {\"time\", \"value\"}");
            key.time = parts[0].AsFloat();
            v = glm::vec3(parts[1].AsFloat(), parts[2].AsFloat(), parts[3].AsFloat());
            key.interpolation = fallback;
        }
        if (key.time < 0) k.Fail("time must be at least 0");
        // Equal times are refused too, which gives each segment between two keys a length above
        // zero.
        if (key.time <= previous) k.Fail("keys must be in increasing time order");
        previous = key.time;
        // Positions and scales pass through unchanged; rotations arrive as Euler angles and become
        // quaternions here.
        key.value = convert(v);
        out.push_back(key);
    }
}

// Builds one clip from its file. Interpolation is inherited downwards: the clip's value is the
// fallback for its tracks, and a track's value the fallback for its keys, so a clip set to Cubic
// can hold a Constant track with a single Linear key.
std::shared_ptr<AnimationClip> ReadClip(const JsonFile& file) {
    const JsonReader root = file.Root();
    auto clip = std::make_shared<AnimationClip>();
    clip->name = root.String("name", Stem(file.FileName()));
    if (clip->name.empty()) root.Fail("name", "must not be empty");
    // 0, or no length at all, asks Finish to use the time of the last key or event.
    clip->length = root.Float("length", 0.0f);
    if (clip->length < 0) root.Fail("length", "must be at least 0 seconds");
    clip->loop = root.Bool("loop", true);
    const auto interpolation =
        root.Enum<KeyInterpolation>("interpolation", kInterpolations, KeyInterpolation::Linear);
    for (const JsonReader& t : root.OptionalList("tracks")) {
        BoneTrack track;
        track.path = t.String("path");
        const auto trackInterp =
            t.Enum<KeyInterpolation>("interpolation", kInterpolations, interpolation);
        ReadKeys(t, "position", trackInterp, track.position.keys,
                 [](const glm::vec3& v) { return v; });
        ReadKeys(t, "rotation", trackInterp, track.rotation.keys,
                 [](const glm::vec3& v) { return EulerToQuat(v); });
        ReadKeys(t, "scale", trackInterp, track.scale.keys, [](const glm::vec3& v) { return v; });
        if (track.position.Empty() && track.rotation.Empty() && track.scale.Empty())
            t.Fail("a track needs position, rotation or scale keys");
        // Without a stated length there is nothing to exceed. The 1e-4 tolerance forgives
        // rounding: in a 1 s clip a key at 1.00005 s passes and one at 1.001 s fails.
        if (clip->length > 0) {
            const float end = std::max(
                {track.position.EndTime(), track.rotation.EndTime(), track.scale.EndTime()});
            if (end > clip->length + 1e-4f)
                t.Fail(fmt::format("a key at {} s lies beyond the clip's length {} s", end,
                                   clip->length));
        }
        clip->tracks.push_back(std::move(track));
    }
    for (const JsonReader& e : root.OptionalList("events")) {
        AnimationEventKey key;
        key.time = e.Float("time");
        key.name = e.String("name");
        key.stringParameter = e.String("string", "");
        key.floatParameter = e.Float("float", 0.0f);
        key.intParameter = e.Int("int", 0);
        if (key.name.empty()) e.Fail("name", "must not be empty");
        // The same tolerance as for keys. Events may stand in any order in the file, since Finish
        // sorts them.
        if (key.time < 0 || (clip->length > 0 && key.time > clip->length + 1e-4f))
            e.Fail("time", "must lie within the clip (0..length seconds)");
        clip->events.push_back(std::move(key));
    }
    // Has to follow the last read, because a field counts as known by having been asked for.
    file.RejectUnknownFields();
    clip->Finish();
    return clip;
}

// Turns a state's name into its index in layer.states, the form transitions and the default state
// are stored in. The first match wins. Nothing is returned after Fail, so Fail must not come back.
int StateIndex(const JsonReader& at, std::string_view field, const AnimatorLayer& layer) {
    const std::string name = at.String(field);
    for (size_t i = 0; i < layer.states.size(); ++i)
        if (layer.states[i].name == name) return static_cast<int>(i);
    at.Fail(field, fmt::format("unknown state \"{}\"", name));
}

}  // namespace

// Built on the first call and kept until the program ends, so callers may hold on to the
// reference.
AnimationLibrary& AnimationLibrary::Shared() {
    static AnimationLibrary library;
    return library;
}

void AnimationLibrary::LoadFolder(const std::filesystem::path& dir) {
    // The folder itself must exist, but either subfolder may be absent.
    if (!std::filesystem::is_directory(dir))
        throw DataError(dir.string(), "", "animation folder does not exist");
    const auto clips = dir / "clips";
    const auto controllers = dir / "controllers";
    // Clips go before controllers: a controller that names a clip not yet loaded fails with
    // "unknown clip".
    if (std::filesystem::is_directory(clips))
        for (const auto& f : ListFiles(clips, ".json")) LoadClipFile(f);
    if (std::filesystem::is_directory(controllers))
        for (const auto& f : ListFiles(controllers, ".json")) LoadControllerFile(f);
}

std::shared_ptr<const AnimationClip> AnimationLibrary::LoadClipFile(
    const std::filesystem::path& path) {
    const JsonFile file = JsonFile::Load(path);
    auto clip = ReadClip(file);
    const auto previous = _clipFiles.find(clip->name);
    // Loading the same file again replaces its clip; a second file that uses the name is an error.
    // Clips from AddClip have no file recorded, so a file may replace them.
    if (previous != _clipFiles.end() && previous->second != file.FileName())
        throw DataError(
            file.FileName(), "name",
            fmt::format("clip \"{}\" is already defined by {}", clip->name, previous->second));
    _clipFiles[clip->name] = file.FileName();
    _clips[clip->name] = clip;
    return clip;
}

// Replaces a clip of the same name without the check in LoadClipFile. The given file name is
// recorded as the source, so a later LoadClipFile from a differently named file reports a clash.
std::shared_ptr<const AnimationClip> AnimationLibrary::ParseClip(std::string_view text,
                                                                 std::string fileName) {
    const JsonFile file = JsonFile::Parse(text, std::move(fileName));
    auto clip = ReadClip(file);
    _clipFiles[clip->name] = file.FileName();
    _clips[clip->name] = clip;
    return clip;
}

namespace {

// Builds a controller in dependency order: parameters, then for each layer its states, default
// state and transitions. Clips come through clipAt, which reads the "clip" field of the reader it
// is given, so states and blend tree children share one lookup and one error message.
std::shared_ptr<AnimatorControllerAsset> ReadController(
    const JsonFile& file,
    const std::function<std::shared_ptr<const AnimationClip>(const JsonReader&)>& clipAt) {
    const JsonReader root = file.Root();
    auto c = std::make_shared<AnimatorControllerAsset>();
    c->file = file.FileName();
    c->name = root.String("name", Stem(file.FileName()));
    for (const JsonReader& p : root.OptionalList("parameters")) {
        AnimatorParameterDef def;
        def.name = p.String("name");
        if (def.name.empty()) p.Fail("name", "must not be empty");
        def.type = p.Enum<AnimatorParameterType>("type", kParameterTypes);
        // "default" is read in the form the type calls for. A trigger reads none, so giving it one
        // ends in the unknown-field check.
        switch (def.type) {
            case AnimatorParameterType::Float:
                def.defaultFloat = p.Float("default", 0.0f);
                break;
            case AnimatorParameterType::Int:
                def.defaultInt = p.Int("default", 0);
                break;
            case AnimatorParameterType::Bool:
                def.defaultBool = p.Bool("default", false);
                break;
            case AnimatorParameterType::Trigger:
                break;  // a trigger starts unset
        }
        c->parameters.push_back(std::move(def));
    }
    for (const JsonReader& l : root.List("layers")) {
        AnimatorLayer layer;
        layer.name = l.String("name", "Base Layer");
        layer.weight = l.Float("weight", 1.0f);
        layer.mask = l.StringList("mask", {});
        for (const JsonReader& s : l.List("states")) {
            AnimatorState st;
            st.name = s.String("name");
            if (st.name.empty()) s.Fail("name", "must not be empty");
            if (st.name == kAny) s.Fail("name", "\"Any\" stands for any state in transitions");
            st.speed = s.Float("speed", 1.0f);
            st.speedParameter = s.String("speedParameter", "");
            // Asked before either field is read. A state with neither passes this point with both
            // pointers unset.
            if (s.Has("clip") && s.Has("blendTree"))
                s.Fail("a state plays either a clip or a blend tree");
            if (s.Has("clip")) st.clip = clipAt(s);
            if (auto t = s.OptionalObject("blendTree")) {
                auto tree = std::make_shared<BlendTree>();
                tree->type = t->Enum<BlendTreeType>("type", kTreeTypes);
                tree->parameterX = t->String("parameterX");
                // A Simple1D tree places its children by threshold along parameterX; the other
                // types place them by position over parameterX and parameterY. The field that does
                // not fit the type is never read, so a threshold in a 2D child is rejected as
                // unknown.
                const bool twoD = tree->type != BlendTreeType::Simple1D;
                if (twoD) tree->parameterY = t->String("parameterY");
                for (const JsonReader& ch : t->List("children")) {
                    BlendTreeChild child;
                    child.clip = clipAt(ch);
                    if (twoD) {
                        child.position = ch.Vec2("position");
                    } else {
                        child.threshold = ch.Float("threshold");
                    }
                    child.timeScale = ch.Float("timeScale", 1.0f);
                    tree->children.push_back(std::move(child));
                }
                st.blendTree = std::move(tree);
            }
            layer.states.push_back(std::move(st));
        }
        // The states must be complete here, since names are looked up among them. Without the
        // field the first state is the default.
        layer.defaultState = l.Has("defaultState") ? StateIndex(l, "defaultState", layer) : 0;
        for (const JsonReader& t : l.OptionalList("transitions")) {
            AnimatorTransition tr;
            // "Any" works only as a source. As a target it goes through StateIndex, which finds no
            // state of that name and fails.
            tr.from = t.String("from") == kAny ? kAnyState : StateIndex(t, "from", layer);
            tr.to = StateIndex(t, "to", layer);
            for (const JsonReader& k : t.OptionalList("conditions")) {
                TransitionCondition cond;
                cond.parameter = k.String("parameter");
                cond.mode = k.Enum<ConditionMode>("mode", kModes);
                // The comparing modes need a number. With True, False or Trigger a threshold is
                // refused with its own message instead of the general unknown-field one.
                const bool needsThreshold =
                    cond.mode == ConditionMode::Greater || cond.mode == ConditionMode::Less ||
                    cond.mode == ConditionMode::Equals || cond.mode == ConditionMode::NotEquals;
                if (needsThreshold) {
                    cond.threshold = k.Float("threshold");
                } else if (k.Has("threshold")) {
                    k.Fail("threshold", "only Greater, Less, Equals and NotEquals compare");
                }
                tr.conditions.push_back(std::move(cond));
            }
            // Presence is the switch: "exitTime": 0 counts as having an exit time, while leaving
            // it out stores 1.0 with hasExitTime false.
            tr.hasExitTime = t.Has("exitTime");
            tr.exitTime = t.Float("exitTime", 1.0f);
            tr.duration = t.Float("duration", 0.25f);
            tr.offset = t.Float("offset", 0.0f);
            tr.canTransitionToSelf = t.Bool("canTransitionToSelf", false);
            if (tr.canTransitionToSelf && tr.from != kAnyState)
                t.Fail("canTransitionToSelf", "only transitions from \"Any\" may use it");
            layer.transitions.push_back(std::move(tr));
        }
        c->layers.push_back(std::move(layer));
    }
    file.RejectUnknownFields();
    // Runs once the whole controller is in place and before ParseController stores it.
    c->Validate();
    return c;
}

}  // namespace

std::shared_ptr<const AnimatorControllerAsset> AnimationLibrary::LoadControllerFile(
    const std::filesystem::path& path) {
    const JsonFile file = JsonFile::Load(path);
    return ParseController(file);
}

std::shared_ptr<const AnimatorControllerAsset> AnimationLibrary::ParseController(
    std::string_view text, std::string fileName) {
    return ParseController(JsonFile::Parse(text, std::move(fileName)));
}

std::shared_ptr<const AnimatorControllerAsset> AnimationLibrary::ParseController(
    const JsonFile& file) {
    // Resolves a clip name to a pointer at read time, so a clip replaced in the library later does
    // not reach controllers already built. The lambda is used only during ReadController, which
    // keeps the captured `this` valid.
    auto clipAt = [this](const JsonReader& at) {
        const std::string name = at.String("clip");
        auto clip = FindClip(name);
        if (!clip) at.Fail("clip", fmt::format("unknown clip \"{}\"", name));
        return clip;
    };
    auto controller = ReadController(file, clipAt);
    // Unlike clip files, a second controller of the same name replaces the first without an error.
    _controllers[controller->name] = controller;
    return controller;
}

// Adds a clip made in code; null is ignored. The clip is stored as it is, without a call to
// Finish, so its keys and events must already be sorted and its rotations normalised.
void AnimationLibrary::AddClip(std::shared_ptr<const AnimationClip> clip) {
    if (!clip) return;
    // Forgets the file behind a replaced clip, so that a later LoadClipFile with this name is not
    // taken for a duplicate.
    _clipFiles.erase(clip->name);
    // std::move is only a cast here: clip->name is still read before the assignment empties the
    // pointer.
    _clips[clip->name] = std::move(clip);
}

// Returns null for an unknown name; clipAt turns that into an error at the field that named the
// clip.
std::shared_ptr<const AnimationClip> AnimationLibrary::FindClip(std::string_view name) const {
    const auto it = _clips.find(name);
    return it == _clips.end() ? nullptr : it->second;
}

std::shared_ptr<const AnimatorControllerAsset> AnimationLibrary::FindController(
    std::string_view name) const {
    const auto it = _controllers.find(name);
    return it == _controllers.end() ? nullptr : it->second;
}

// The names are copies in the order of the map, so the list stays usable after the library
// changes.
std::vector<std::string> AnimationLibrary::ClipNames() const {
    std::vector<std::string> out;
    for (const auto& [name, clip] : _clips) out.push_back(name);
    return out;
}

std::vector<std::string> AnimationLibrary::ControllerNames() const {
    std::vector<std::string> out;
    for (const auto& [name, c] : _controllers) out.push_back(name);
    return out;
}

// _clipFiles has to go along with _clips; a leftover entry would make LoadClipFile refuse a name
// whose clip is gone.
void AnimationLibrary::Clear() {
    _clips.clear();
    _clipFiles.clear();
    _controllers.clear();
}

}  // namespace engine
