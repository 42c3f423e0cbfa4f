/*
 * Plays an animator controller on a hierarchy of bones: Advance moves the time of the layers'
 * states, queues the clip events passed, tries transitions, blends the sampled clips into one
 * pose, writes it to the transforms and then delivers the events. SetController rebuilds the
 * parameters, lookup tables and layer states; Bind matches clip tracks to transforms at the next
 * Advance. Tracks and transition conditions are then reached by index, without name lookups per
 * frame. State time is normalised: 1 is one pass through the state's length.
 */
#include "engine/animation/animator.h"

#include "engine/animation/animation_clip.h"
#include "engine/animation/animation_system.h"
#include "engine/animation/animator_controller_asset.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

namespace engine {
namespace {

const char* TypeName(AnimatorParameterType t) {
    switch (t) {
        case AnimatorParameterType::Float:
            return "Float";
        case AnimatorParameterType::Int:
            return "Int";
        case AnimatorParameterType::Bool:
            return "Bool";
        case AnimatorParameterType::Trigger:
            return "Trigger";
    }
    return "?";
}

glm::vec4 ToVec4(const glm::quat& q) {
    return glm::vec4(q.x, q.y, q.z, q.w);
}
// Turns a weighted sum of quaternions back into a unit one. Rotations that cancel to almost zero
// length give identity instead of a division by zero. The glm constructor takes w first.
glm::quat ToQuat(const glm::vec4& v) {
    const float len = glm::length(v);
    if (len < 1e-8f) return glm::quat(1, 0, 0, 0);
    return glm::quat(v.w / len, v.x / len, v.y / len, v.z / len);
}

// An empty mask admits every path, and so does an empty entry. Otherwise an entry covers itself
// and its descendants: "Hips/Spine" covers "Hips/Spine/Arm" but not "Hips/Spine2", as the
// character after the prefix must be a slash.
bool PathInMask(const std::string& path, const std::vector<std::string>& mask) {
    if (mask.empty()) return true;
    for (const std::string& m : mask) {
        if (path == m) return true;
        if (m.empty()) return true;
        if (path.size() > m.size() && path.compare(0, m.size(), m) == 0 && path[m.size()] == '/')
            return true;
    }
    return false;
}

}  // namespace

// ---- AnimationEventListeners ----

AnimationEventListeners::Id AnimationEventListeners::Add(Handler handler) {
    if (!handler) return 0;
    const Id id = _next++;
    // Held by shared_ptr so that a snapshot copies only a pointer, and a handler that removes
    // itself while running stays alive until the snapshot lets go.
    _entries.push_back({id, std::make_shared<Handler>(std::move(handler))});
    return id;
}

void AnimationEventListeners::Remove(Id id) {
    std::erase_if(_entries, [id](const Entry& e) { return e.id == id; });
}

size_t AnimationEventListeners::Count() const {
    return _entries.size();
}

void AnimationEventListeners::Invoke(const AnimationEvent& e) {
    // A copy: handlers may add or remove listeners; removed ones are skipped by id.
    std::vector<Entry> nested;
    // Only the outermost call may use the kept _snapshot. A handler that invokes the listeners
    // again would overwrite the list being walked, so an inner call fills its own vector.
    const bool outer = !_invoking;
    std::vector<Entry>& snapshot = outer ? _snapshot : nested;
    snapshot.assign(_entries.begin(), _entries.end());
    _invoking = true;
    for (const Entry& entry : snapshot) {
        // Checked against the live list before each call, so a listener removed by an earlier
        // handler is not called. One added meanwhile is missing from the snapshot and hears only
        // later events.
        const bool stillThere = std::any_of(_entries.begin(), _entries.end(),
                                            [&](const Entry& x) { return x.id == entry.id; });
        if (stillThere) (*entry.fn)(e);
    }
    if (outer) {
        _invoking = false;
        snapshot.clear();  // lets go of the handlers; the capacity stays
    }
}

// ---- Animator ----

Animator::Animator() = default;

Animator::Animator(std::shared_ptr<const AnimatorControllerAsset> controller) {
    SetController(std::move(controller));
}

Animator::~Animator() = default;

void Animator::OnEnable() {
    AnimationSystem::Of(GetEngine()).Add(this);
}

void Animator::OnDisable() {
    // GetSystem rather than Of, so that disabling does not create the system just to leave it.
    if (auto* s = GetEngine().GetSystem<AnimationSystem>()) s->Remove(this);
}

// Resets everything derived from the former controller, including parameter values set so far,
// then builds the tables for the new one. It touches no transforms, so the constructor can call
// it; clearing _bound leaves the bones to the next Advance.
void Animator::SetController(std::shared_ptr<const AnimatorControllerAsset> controller) {
    _controller = std::move(controller);
    _parameters.clear();
    _parameterIndex.clear();
    _layers.clear();
    _lookups.clear();
    _treeCaches.clear();
    _bindings.clear();
    _bindingByPath.clear();
    _trackBindings.clear();
    _bound = false;
    if (!_controller) return;
    for (const AnimatorParameterDef& p : _controller->parameters) {
        Parameter v{p.type};
        v.f = p.defaultFloat;
        v.i = p.defaultInt;
        // Triggers share the b field, so a default meant for a Bool must not leave a trigger set
        // at the start.
        v.b = p.type == AnimatorParameterType::Bool && p.defaultBool;
        _parameterIndex.emplace(p.name, static_cast<int>(_parameters.size()));
        _parameters.push_back(v);
    }
    auto indexOf = [&](const std::string& name) {
        const auto it = _parameterIndex.find(name);
        return it == _parameterIndex.end() ? -1 : it->second;
    };
    // Condition parameters of a layer lie in one flat list, and firstCondition gives each
    // transition's start in it. Transitions with 2, 0 and 1 conditions start at 0, 2 and 2, and
    // the list holds 3 indices plus the closing -1. An unknown parameter name also becomes -1,
    // which ConditionsHold treats as failed.
    for (const AnimatorLayer& l : _controller->layers) {
        LayerLookup lookup;
        for (const AnimatorTransition& t : l.transitions) {
            lookup.firstCondition.push_back(static_cast<int>(lookup.conditionParameter.size()));
            for (const TransitionCondition& c : t.conditions)
                lookup.conditionParameter.push_back(indexOf(c.parameter));
        }
        lookup.conditionParameter.push_back(-1);  // so that a transition without any has a start
        _lookups.push_back(std::move(lookup));
        for (const AnimatorState& st : l.states) {
            if (!st.blendTree) continue;
            TreeCache cache;
            cache.tree = st.blendTree.get();
            cache.parameterX = indexOf(st.blendTree->parameterX);
            cache.parameterY = indexOf(st.blendTree->parameterY);
            _treeCaches.push_back(std::move(cache));
        }
    }
    for (const AnimatorLayer& l : _controller->layers) {
        LayerState s;
        // The default state is clamped into range, so 5 in a layer of three states becomes 2. An
        // empty layer gets -1, which makes Advance skip it.
        s.current = l.states.empty()
                        ? -1
                        : std::clamp(l.defaultState, 0, static_cast<int>(l.states.size()) - 1);
        s.weight = l.weight;
        _layers.push_back(s);
    }
}

void Animator::RebindBones() {
    _bound = false;
}

// Maps each clip track to an index into _bindings, with one binding per bone path shared by all
// clips. A clip's index list must stay parallel to its tracks, as SampleClip pairs them by
// position; that is why every branch of the track loop pushes exactly one entry, -1 for a missing
// bone.
void Animator::Bind() {
    _bound = true;
    _bindings.clear();
    _bindingByPath.clear();
    _trackBindings.clear();
    if (!_controller) return;
    auto bindClip = [&](const AnimationClip* clip) {
        if (!clip || _trackBindings.contains(clip)) return;
        std::vector<int>& indices = _trackBindings[clip];
        for (const BoneTrack& track : clip->tracks) {
            auto found = _bindingByPath.find(track.path);
            if (found != _bindingByPath.end()) {
                indices.push_back(found->second);
                continue;
            }
            Transform* t = track.path.empty() ? &GetTransform() : GetTransform().Find(track.path);
            if (!t) {
                ReportOnce("bone:" + track.path,
                           fmt::format("Animator on '{}': bone '{}' of clip '{}' was not found",
                                       GetSceneObject().Name(), track.path, clip->name));
                _bindingByPath.emplace(track.path, -1);
                indices.push_back(-1);
                continue;
            }
            Binding b;
            b.path = track.path;
            b.transform = t;
            b.object = Ref<SceneObject>(&t->GetSceneObject());
            // The rest pose is whatever the local transform holds at this moment. CombineLayer
            // fills missing weight with it, so the pose at binding time shows through partial
            // blends.
            b.restPosition = t->LocalPosition();
            b.restRotation = t->LocalRotation();
            b.restScale = t->LocalScale();
            for (const AnimatorLayer& layer : _controller->layers)
                b.layerMask.push_back(PathInMask(track.path, layer.mask) ? 1u : 0u);
            const int index = static_cast<int>(_bindings.size());
            _bindings.push_back(std::move(b));
            _bindingByPath.emplace(track.path, index);
            indices.push_back(index);
        }
    };
    for (const AnimatorLayer& layer : _controller->layers) {
        for (const AnimatorState& s : layer.states) {
            bindClip(s.clip.get());
            if (s.blendTree)
                for (const BlendTreeChild& c : s.blendTree->children) bindClip(c.clip.get());
        }
    }
    _layerAccum.assign(_bindings.size(), Accum{});
    _final.assign(_bindings.size(), Pose{});
}

// ---- Parameters ----

void Animator::ReportOnce(const std::string& key, const std::string& message) const {
    // insert tells whether the key is new, so a mistake repeated every frame is logged once per
    // animator. The keys survive SetController.
    if (_reported.insert(key).second) Log::Error("{}", message);
}

// A missing name or a wrong type is logged and gives nullptr, which setters turn into no change
// and getters into 0 or false. The pointer refers into _parameters, so SetController invalidates
// it.
const Animator::Parameter* Animator::Find(std::string_view name, AnimatorParameterType type,
                                          const char* what) const {
    const auto it = _parameterIndex.find(std::string(name));
    if (it == _parameterIndex.end()) {
        ReportOnce(
            "param:" + std::string(name),
            fmt::format("Animator on '{}': parameter '{}' does not exist", OwnerName(), name));
        return nullptr;
    }
    const Parameter& p = _parameters[it->second];
    if (p.type != type) {
        ReportOnce(std::string("type:") + what + ":" + std::string(name),
                   fmt::format("Animator on '{}': parameter '{}' is a {}, not a {}", OwnerName(),
                               name, TypeName(p.type), TypeName(type)));
        return nullptr;
    }
    return &p;
}

Animator::Parameter* Animator::Find(std::string_view name, AnimatorParameterType type,
                                    const char* what) {
    return const_cast<Parameter*>(std::as_const(*this).Find(name, type, what));
}

const std::string& Animator::OwnerName() const {
    return GetSceneObject().Name();
}

void Animator::SetFloat(std::string_view name, float value) {
    if (Parameter* p = Find(name, AnimatorParameterType::Float, "set")) p->f = value;
}
void Animator::SetInteger(std::string_view name, int value) {
    if (Parameter* p = Find(name, AnimatorParameterType::Int, "set")) p->i = value;
}
void Animator::SetBool(std::string_view name, bool value) {
    if (Parameter* p = Find(name, AnimatorParameterType::Bool, "set")) p->b = value;
}
void Animator::SetTrigger(std::string_view name) {
    // Stays set across advances until a transition that tests it is taken, ResetTrigger clears it
    // or the controller is replaced.
    if (Parameter* p = Find(name, AnimatorParameterType::Trigger, "set")) p->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
    if (Parameter* p = Find(name, AnimatorParameterType::Trigger, "set")) p->b = false;
}
float Animator::GetFloat(std::string_view name) const {
    const Parameter* p = Find(name, AnimatorParameterType::Float, "get");
    return p ? p->f : 0.0f;
}
int Animator::GetInteger(std::string_view name) const {
    const Parameter* p = Find(name, AnimatorParameterType::Int, "get");
    return p ? p->i : 0;
}
bool Animator::GetBool(std::string_view name) const {
    const Parameter* p = Find(name, AnimatorParameterType::Bool, "get");
    return p && p->b;
}
bool Animator::IsTriggerSet(std::string_view name) const {
    const Parameter* p = Find(name, AnimatorParameterType::Trigger, "get");
    return p && p->b;
}
bool Animator::HasParameter(std::string_view name) const {
    return _parameterIndex.contains(std::string(name));
}

// ---- Playback control ----

int Animator::ResolveLayer(std::string_view stateName, int layer, int& stateIndex) const {
    stateIndex = -1;
    if (!_controller) return -1;
    const int count = static_cast<int>(_layers.size());
    for (int l = 0; l < count; ++l) {
        // A negative layer searches upward from 0 and takes the first layer holding the state.
        // Otherwise only the given layer is tried, and one out of range ends in the same logged
        // error.
        if (layer >= 0 && l != layer) continue;
        stateIndex = _controller->FindState(l, stateName);
        if (stateIndex >= 0) return l;
    }
    ReportOnce("state:" + std::string(stateName),
               fmt::format("Animator on '{}': state '{}' does not exist{}", OwnerName(), stateName,
                           layer >= 0 ? fmt::format(" on layer {}", layer) : ""));
    return -1;
}

// Cuts straight to the state and drops a running fade. Setting currentFresh makes the next advance
// include events lying exactly at the start time.
void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    int state = -1;
    const int l = ResolveLayer(stateName, layer, state);
    if (l < 0) return;
    LayerState& s = _layers[l];
    s.current = state;
    s.currentTime = normalizedTime;
    s.currentFresh = true;
    s.next = -1;
    s.fadeElapsed = s.fadeDuration = 0;
}

void Animator::CrossFade(std::string_view stateName, float duration, int layer,
                         float normalizedOffset) {
    int state = -1;
    const int l = ResolveLayer(stateName, layer, state);
    if (l < 0) return;
    StartTransition(l, state, duration, normalizedOffset);
}

void Animator::StartTransition(int layer, int to, float duration, float offset) {
    LayerState& s = _layers[layer];
    // A zero or negative duration becomes a cut, so a fade in progress has a positive fadeDuration
    // that can be divided by.
    if (duration <= 0) {
        s.current = to;
        s.currentTime = offset;
        s.currentFresh = true;
        s.next = -1;
        s.fadeElapsed = s.fadeDuration = 0;
        return;
    }
    // With a 0.4 s fade from A to B, a request for C at 0.3 s fades from B to C, while one at 0.1
    // s drops B and fades from A to C.
    if (s.next >= 0 && s.fadeElapsed >= 0.5f * s.fadeDuration) {
        // Interrupted past half-way: the state being faded in becomes the one left.
        s.current = s.next;
        s.currentTime = s.nextTime;
        s.currentFresh = s.nextFresh;
    }
    s.next = to;
    s.nextTime = offset;
    s.nextFresh = true;
    s.fadeDuration = duration;
    s.fadeElapsed = 0;
}

std::string_view Animator::CurrentStateName(int layer) const {
    if (!_controller || layer < 0 || layer >= LayerCount() || _layers[layer].current < 0) return {};
    return _controller->layers[layer].states[_layers[layer].current].name;
}
std::string_view Animator::NextStateName(int layer) const {
    if (!_controller || layer < 0 || layer >= LayerCount() || _layers[layer].next < 0) return {};
    return _controller->layers[layer].states[_layers[layer].next].name;
}
bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < LayerCount() && _layers[layer].next >= 0;
}
float Animator::TransitionProgress(int layer) const {
    if (!IsInTransition(layer)) return 0.0f;
    const LayerState& s = _layers[layer];
    return std::clamp(s.fadeElapsed / s.fadeDuration, 0.0f, 1.0f);
}
// Loops are not wrapped: 2.5 means half-way through the third pass.
float Animator::CurrentNormalizedTime(int layer) const {
    if (layer < 0 || layer >= LayerCount()) return 0.0f;
    return static_cast<float>(_layers[layer].currentTime);
}
float Animator::NextNormalizedTime(int layer) const {
    if (!IsInTransition(layer)) return 0.0f;
    return static_cast<float>(_layers[layer].nextTime);
}
int Animator::LayerCount() const {
    return static_cast<int>(_layers.size());
}
int Animator::FindLayer(std::string_view name) const {
    if (!_controller) return -1;
    for (size_t i = 0; i < _controller->layers.size(); ++i)
        if (_controller->layers[i].name == name) return static_cast<int>(i);
    return -1;
}
void Animator::SetLayerWeight(int layer, float weight) {
    if (layer >= 0 && layer < LayerCount()) _layers[layer].weight = std::clamp(weight, 0.0f, 1.0f);
}
float Animator::LayerWeight(int layer) const {
    if (layer < 0 || layer >= LayerCount()) return 0.0f;
    return layer == 0 ? 1.0f : _layers[layer].weight;
}

// ---- Time ----

float Animator::ParameterValue(int index) const {
    if (index < 0) return 0.0f;
    const Parameter& p = _parameters[index];
    return p.type == AnimatorParameterType::Int ? static_cast<float>(p.i) : p.f;
}

// Advancing and sampling both need the weights within one Advance, so the last result is cached
// per tree and reused while both parameters keep exactly the same bits.
void Animator::TreeWeights(const AnimatorState& s, std::vector<float>& out) const {
    const BlendTree& tree = *s.blendTree;
    TreeCache* cache = nullptr;
    for (TreeCache& c : _treeCaches)
        if (c.tree == &tree) {
            cache = &c;
            break;
        }
    const float x = cache ? ParameterValue(cache->parameterX) : 0.0f;
    const float y = cache ? ParameterValue(cache->parameterY) : 0.0f;
    const uint32_t xBits = std::bit_cast<uint32_t>(x), yBits = std::bit_cast<uint32_t>(y);
    if (cache && _reuseBlendWeights && cache->valid && cache->xBits == xBits &&
        cache->yBits == yBits) {
        out.assign(cache->weights.begin(), cache->weights.end());
        return;
    }
    // Kept lists: a blend tree is weighed every frame and must not allocate.
    if (tree.type == BlendTreeType::Simple1D) {
        std::vector<float>& thresholds = _thresholdScratch;
        thresholds.clear();
        for (const BlendTreeChild& c : tree.children) thresholds.push_back(c.threshold);
        BlendWeights1D(thresholds, x, out);
    } else {
        std::vector<glm::vec2>& positions = _positionScratch;
        positions.clear();
        for (const BlendTreeChild& c : tree.children) positions.push_back(c.position);
        BlendWeights2D(tree.type, positions, {x, y}, out);
    }
    if (cache) {
        cache->valid = true;
        cache->xBits = xBits;
        cache->yBits = yBits;
        cache->weights.assign(out.begin(), out.end());
    }
}

// Seconds in one pass of the state. A blend tree uses the weighted mean of its children's lengths,
// each divided by its time scale: weights 0.25 and 0.75 with lengths of 1 s and 2 s give 1.75 s.
// When no clip has weight it returns 1, so the caller can still divide.
double Animator::StateLength(const AnimatorState& s, const std::vector<float>* weights) const {
    if (s.clip) return s.clip->TimingLength();
    if (s.blendTree && weights) {
        double length = 0, total = 0;
        for (size_t i = 0; i < s.blendTree->children.size(); ++i) {
            const BlendTreeChild& c = s.blendTree->children[i];
            if (!c.clip) continue;
            length += (*weights)[i] * c.clip->TimingLength() / std::max(c.timeScale, 1e-4f);
            total += (*weights)[i];
        }
        if (total > 0) return length / total;
    }
    return 1.0;
}

float Animator::StateSpeed(const AnimatorState& s) const {
    float speed = s.speed;
    if (!s.speedParameter.empty()) {
        const auto it = _parameterIndex.find(s.speedParameter);
        if (it != _parameterIndex.end()) speed *= _parameters[it->second].f;
    }
    // State time must not run backwards, as QueueEvents expects its end at or after its start.
    return std::max(speed, 0.0f);
}

// Moves one state's normalised time forward and queues the events passed: a 0.5 s state at speed 2
// gains 0.4 from a 0.1 s step. During a fade it runs for both the outgoing and the incoming state,
// each with its own time and fresh flag.
void Animator::AdvanceState(int layer, int state, double& time, bool& fresh, float seconds) {
    const AnimatorState& s = _controller->layers[layer].states[state];
    const AnimationClip* eventClip = s.clip.get();
    std::vector<float>& weights = _advanceWeights;  // kept: no allocation per frame
    weights.clear();
    if (s.blendTree) {
        TreeWeights(s, weights);
        // Only the leading child speaks, so blended walk cycles do not double their steps.
        size_t best = 0;
        for (size_t i = 1; i < weights.size(); ++i)
            if (weights[i] > weights[best]) best = i;
        eventClip = weights.empty() ? nullptr : s.blendTree->children[best].clip.get();
    }
    const double from = time;
    const double to = from + seconds * StateSpeed(s) / StateLength(s, &weights);
    if (eventClip) QueueEvents(*eventClip, from, to, fresh);
    time = to;
    // Otherwise an event exactly at the end of this step would be queued again at the start of the
    // next.
    fresh = false;
}

// Queues the events after from, up to and including to, so consecutive steps neither repeat nor
// lose one at the boundary. includeFrom closes the lower end for a state just entered.
void Animator::QueueEvents(const AnimationClip& clip, double from, double to, bool includeFrom) {
    if (clip.events.empty()) return;
    constexpr int kMaxPerAdvance = 256;  // a guard against absurd steps, never reached in play
    const double length = clip.TimingLength();
    const size_t before = _queue.size();
    for (const AnimationEventKey& e : clip.events) {
        const double at = clip.length > 0 ? e.time / length : 0.0;
        long first, last;
        // A looping event recurs at at + n for each whole n. With at 0.25, a step from 0.9 to 2.3
        // gives first 1 and last 2, hence events at 1.25 and 2.25. The bound at 0 excludes passes
        // before the start when from is negative.
        if (clip.loop) {
            first = includeFrom ? static_cast<long>(std::ceil(from - at))
                                : static_cast<long>(std::floor(from - at)) + 1;
            last = static_cast<long>(std::floor(to - at));
            first = std::max(first, 0L);
        } else {
            const bool passed = (includeFrom ? from <= at : from < at) && at <= to;
            first = 0;
            last = passed ? 0 : -1;
        }
        for (long n = first; n <= last; ++n) {
            // Events beyond the limit are dropped, not postponed, since the state's time still
            // moves on to its end.
            if (_queue.size() - before >= kMaxPerAdvance) break;
            _queue.push_back({&clip, &e, at + static_cast<double>(n)});
        }
    }
    // Deliver in time order when several events or loops were passed at once: a stable
    // insertion sort, as the few events of one advance need no buffer (std::stable_sort
    // would allocate one every time).
    for (size_t i = before + 1; i < _queue.size(); ++i) {
        const Queued q = _queue[i];
        size_t j = i;
        // Stops at before because at is in this state's own normalised time and cannot be compared
        // with entries queued by another state. The strict comparison keeps equal times in the
        // clip's order.
        for (; j > before && q.at < _queue[j - 1].at; --j) _queue[j] = _queue[j - 1];
        _queue[j] = q;
    }
}

// An exit time below 1 is passed once per loop: with 0.75, a step from 1.7 to 1.8 raises the floor
// from 0 to 1 and passes, while 1.8 to 1.9 does not. From 1 up it is a threshold that stays
// reached.
bool Animator::ExitTimeReached(const AnimatorTransition& t, double previous, double now) {
    if (!t.hasExitTime) return true;
    if (t.exitTime >= 1.0f) return now >= t.exitTime;
    return std::floor(now - t.exitTime) > std::floor(previous - t.exitTime);
}

// All conditions must hold, and an empty list holds. params points at this transition's part of
// conditionParameter, one index per condition in the same order.
bool Animator::ConditionsHold(const AnimatorTransition& t, const int* params) const {
    for (size_t k = 0; k < t.conditions.size(); ++k) {
        const TransitionCondition& c = t.conditions[k];
        if (params[k] < 0) return false;
        const Parameter& p = _parameters[params[k]];
        const float value = p.type == AnimatorParameterType::Int ? static_cast<float>(p.i) : p.f;
        bool ok = false;
        switch (c.mode) {
            case ConditionMode::Greater:
                ok = value > c.threshold;
                break;
            case ConditionMode::Less:
                ok = value < c.threshold;
                break;
            case ConditionMode::Equals:
                ok = p.i == static_cast<int>(std::lround(c.threshold));
                break;
            case ConditionMode::NotEquals:
                ok = p.i != static_cast<int>(std::lround(c.threshold));
                break;
            case ConditionMode::True:
            case ConditionMode::Trigger:
                ok = p.b;
                break;
            case ConditionMode::False:
                ok = !p.b;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Called only for a transition being taken, so a trigger tested by one that fails stays set.
// Layers are tried in ascending order, so a lower layer can use up a trigger before a higher one
// tests it.
void Animator::ConsumeTriggers(const AnimatorTransition& t, const int* params) {
    for (size_t k = 0; k < t.conditions.size(); ++k) {
        if (params[k] < 0) continue;
        Parameter& p = _parameters[params[k]];
        if (p.type == AnimatorParameterType::Trigger) p.b = false;
    }
}

// Starts at most one transition: any-state ones first, then those leaving the current state, each
// in the controller's order. During a fade only any-state transitions are tried, and exit times
// are measured on the state fading in.
bool Animator::TryTransitions(int layer, double previous) {
    const AnimatorLayer& def = _controller->layers[layer];
    LayerState& s = _layers[layer];
    const bool fading = s.next >= 0;
    const int active = fading ? s.next : s.current;
    const double now = fading ? s.nextTime : s.currentTime;
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1 && fading) break;
        const LayerLookup& lookup = _lookups[layer];
        for (size_t ti = 0; ti < def.transitions.size(); ++ti) {
            const AnimatorTransition& t = def.transitions[ti];
            if (pass == 0 ? t.from != kAnyState : t.from != s.current) continue;
            // Keeps an any-state transition whose conditions stay true from restarting its own
            // target on every advance.
            if (pass == 0 && t.to == active && !t.canTransitionToSelf) continue;
            const int* params = &lookup.conditionParameter[lookup.firstCondition[ti]];
            if (!ExitTimeReached(t, previous, now) || !ConditionsHold(t, params)) continue;
            ConsumeTriggers(t, params);
            StartTransition(layer, t.to, t.duration, t.offset);
            return true;
        }
    }
    return false;
}

// ---- Pose ----

void Animator::SampleClip(const AnimationClip& clip, float clipTime, float weight, int layer) {
    // Adds the clip's pose, scaled by weight, to the layer's sums. Position, rotation and scale
    // keep separate weight totals, so a track with only rotation keys leaves the other two alone.
    const auto found = _trackBindings.find(&clip);
    if (found == _trackBindings.end()) return;
    const std::vector<int>& indices = found->second;
    for (size_t i = 0; i < clip.tracks.size(); ++i) {
        const int b = indices[i];
        if (b < 0 || !_bindings[b].layerMask[layer]) continue;
        const BoneTrack& track = clip.tracks[i];
        Accum& a = _layerAccum[b];
        if (!track.position.Empty()) {
            a.pos += weight * track.position.Sample(clipTime);
            a.posW += weight;
        }
        if (!track.rotation.Empty()) {
            glm::quat q = track.rotation.Sample(clipTime);
            // q and -q are the same rotation, but their sum cancels. Turning each sample to the
            // side of the rest rotation gives the clips a common sign before they are added.
            if (glm::dot(q, _bindings[b].restRotation) < 0) q = -q;
            a.rot += weight * ToVec4(q);
            a.rotW += weight;
        }
        if (!track.scale.Empty()) {
            a.scale += weight * track.scale.Sample(clipTime);
            a.scaleW += weight;
        }
    }
}

void Animator::SampleState(int layer, int state, double time, float weight) {
    if (weight <= 0) return;
    const AnimatorState& s = _controller->layers[layer].states[state];
    if (s.clip) {
        SampleClip(*s.clip, s.clip->ClipTime(time), weight, layer);
        return;
    }
    if (!s.blendTree) return;
    // The children share one normalised time, so clips of different lengths stay in phase.
    TreeWeights(s, _scratchWeights);
    const std::vector<float>& weights = _scratchWeights;  // sampling leaves it alone
    for (size_t i = 0; i < weights.size(); ++i) {
        const BlendTreeChild& c = s.blendTree->children[i];
        if (weights[i] <= 0 || !c.clip) continue;
        SampleClip(*c.clip, c.clip->ClipTime(time), weight * weights[i], layer);
    }
}

// Lays the layer's sums over the result of the layers below and clears them for the next layer. A
// bone this layer did not touch keeps what the lower layers gave it.
void Animator::CombineLayer(int layer) {
    const float lw = layer == 0 ? 1.0f : _layers[layer].weight;
    for (size_t i = 0; i < _bindings.size(); ++i) {
        Accum& a = _layerAccum[i];
        const Binding& b = _bindings[i];
        Pose& f = _final[i];
        if (a.posW > 0) {
            // Weight short of 1 is filled from the rest pose: if only the incoming state of a fade
            // at 0.25 moves this bone, posW is 0.25 and rest supplies 0.75. The result then
            // replaces the base by lw, so a base of 2 and a layer value of 4 at 0.5 give 3.
            const glm::vec3 v = a.pos + std::max(0.0f, 1.0f - a.posW) * b.restPosition;
            const glm::vec3 base = f.hasPosition ? f.position : b.restPosition;
            f.position = base + (v - base) * lw;
            f.hasPosition = true;
        }
        if (a.rotW > 0) {
            const glm::quat v =
                ToQuat(a.rot + std::max(0.0f, 1.0f - a.rotW) * ToVec4(b.restRotation));
            const glm::quat base = f.hasRotation ? f.rotation : b.restRotation;
            // Negating v when the dot product is negative keeps the slerp on the shorter arc.
            f.rotation = lw >= 1.0f ? v : glm::slerp(base, glm::dot(base, v) < 0 ? -v : v, lw);
            f.hasRotation = true;
        }
        if (a.scaleW > 0) {
            const glm::vec3 v = a.scale + std::max(0.0f, 1.0f - a.scaleW) * b.restScale;
            const glm::vec3 base = f.hasScale ? f.scale : b.restScale;
            f.scale = base + (v - base) * lw;
            f.hasScale = true;
        }
        a = Accum{};
    }
}

void Animator::ApplyPose() {
    // All bones in one write, so that each moved bone's subtree is marked changed once.
    _writes.clear();
    for (size_t i = 0; i < _bindings.size(); ++i) {
        const Binding& b = _bindings[i];
        const Pose& f = _final[i];
        // The Ref is tested before the raw transform pointer is used. Bones that no layer animated
        // are left out, and a channel without a value is passed as null.
        if (!b.object || !(f.hasPosition || f.hasRotation || f.hasScale)) continue;
        _writes.push_back({b.transform, f.hasPosition ? &f.position : nullptr,
                           f.hasRotation ? &f.rotation : nullptr, f.hasScale ? &f.scale : nullptr});
    }
    Transform::WritePoses(_writes);
    // Must follow the write, because _writes holds pointers into _final. Without the reset, this
    // step's values would become the base of the next one.
    for (Pose& f : _final) f = Pose{};
}

// All layers advance before any is sampled, and events come last, so handlers find this step's
// pose in place. Layers at weight 0 still advance, take transitions and queue events; they are
// only left out of the pose.
void Animator::Advance(float seconds) {
    if (!_controller) return;
    if (!_bound) Bind();
    // Held so that a listener replacing the controller cannot free the clips mid-delivery.
    const std::shared_ptr<const AnimatorControllerAsset> keep = _controller;
    seconds = std::max(seconds, 0.0f);
    for (int l = 0; l < LayerCount(); ++l) {
        LayerState& s = _layers[l];
        if (s.current < 0) continue;
        // Taken before the step, from the state TryTransitions will judge. It still fits if the
        // fade ends in this step and the incoming state becomes the current one.
        const double previous = s.next >= 0 ? s.nextTime : s.currentTime;
        AdvanceState(l, s.current, s.currentTime, s.currentFresh, seconds);
        if (s.next >= 0) {
            AdvanceState(l, s.next, s.nextTime, s.nextFresh, seconds);
            s.fadeElapsed += seconds;
            if (s.fadeElapsed >= s.fadeDuration) {
                s.current = s.next;
                s.currentTime = s.nextTime;
                s.currentFresh = s.nextFresh;
                s.next = -1;
                s.fadeElapsed = s.fadeDuration = 0;
            }
        }
        TryTransitions(l, previous);
    }
    for (int l = 0; l < LayerCount(); ++l) {
        const LayerState& s = _layers[l];
        if (s.current < 0 || (l > 0 && s.weight <= 0)) continue;
        // A fade begun in this same advance has p = 0, so only the outgoing state shows; a cut
        // shows its new state at once.
        const float p = s.next >= 0 ? std::clamp(s.fadeElapsed / s.fadeDuration, 0.0f, 1.0f) : 0;
        SampleState(l, s.current, s.currentTime, 1.0f - p);
        if (s.next >= 0) SampleState(l, s.next, s.nextTime, p);
        CombineLayer(l);
    }
    ApplyPose();

    if (_queue.empty()) return;
    // Swapped with a list kept from advance to advance, so steady events allocate nothing;
    // a delivery begun from inside a handler takes a list of its own.
    std::vector<Queued> nested;
    const bool outer = !_isDelivering;
    std::vector<Queued>& queue = outer ? _delivering : nested;
    queue.clear();
    // Events queued by a handler that calls Advance go into the emptied _queue, so the list being
    // walked does not change.
    queue.swap(_queue);
    _isDelivering = true;
    // The destructor resets the flag even when a handler throws. An inner delivery leaves it set,
    // as _delivering is still being walked by the outer one.
    struct Done {
        Animator& a;
        bool outer;
        ~Done() {
            if (outer) a._isDelivering = false;
        }
    } const done{*this, outer};
    // q.key and q.clip point into clips that keep holds alive, so the remaining events are still
    // delivered after a handler replaces the controller.
    for (const Queued& q : queue) {
        AnimationEvent e;
        e.name = q.key->name;
        e.stringParameter = q.key->stringParameter;
        e.floatParameter = q.key->floatParameter;
        e.intParameter = q.key->intParameter;
        e.clipName = q.clip->name;
        e.time = q.key->time;
        OnAnimationEvent.Invoke(e);
    }
}

}  // namespace engine
