/*
 * Ties one engine's NavWorld to scene components: a surface gathers static colliders and has the
 * mesh built, and agents are steered over it while their transforms are kept in step. Enabled
 * agents stay in the system's list whether placed or not; an id the world does not accept marks
 * one as waiting. Build and Clear raise one generation counter, by which a surface later tells
 * whether the current mesh is still its own. PostRoutines carries data both ways each frame: moved
 * transforms go into the world, the world updates, and the results go back to the transforms.
 * Awake has to run before OnEnable, since it sets the _system that registering uses.
 */
#include "engine/world/navigation.h"

#include "engine/core/log.h"
#include "engine/nav/nav_geometry.h"
#include "engine/world/collider.h"
#include "engine/world/world_internal.h"

#include <glm/geometric.hpp>

#include <algorithm>

namespace engine {

// NavSystem -----------------------------------------------------------------------------------

NavSystem::NavSystem(Engine& engine, const NavWorldSettings& settings)
    : _engine(engine), _world(std::make_unique<NavWorld>(settings)) {}

NavSystem::~NavSystem() = default;

// A system made here gets the default NavWorldSettings; to use others, add the system before the
// first call arrives here.
NavSystem& NavSystem::Of(Engine& engine) {
    if (NavSystem* s = engine.GetSystem<NavSystem>()) return *s;
    return engine.AddSystem<NavSystem>(engine);
}

bool NavSystem::Build(const NavGeometry& geometry, const NavBuildSettings& settings) {
    // Building clears the world, so every agent is placed afresh.
    const bool ok = _world->Build(geometry, settings);
    // Raised even when the build fails, so that a surface which built the earlier mesh stops
    // counting it as its own.
    ++_generation;
    for (NavMeshAgent* a : _agents) {
        // The old id belongs to the cleared world. It is emptied before Place, which returns early
        // when the build left no mesh and would otherwise keep it.
        a->_id = {};
        Place(*a);
    }
    return ok;
}

void NavSystem::Clear() {
    _world->Clear();
    ++_generation;
    for (NavMeshAgent* a : _agents) {
        a->_id = {};
        // Unlike Build, Clear also forgets the wanted destination, so an agent placed on a later
        // mesh starts without one.
        a->_wantsDestination = false;
    }
}

void NavSystem::Register(NavMeshAgent* agent) {
    if (agent->_registered) return;
    agent->_registered = true;
    _agents.push_back(agent);
    Place(*agent);
}

// Reached from both OnDisable and OnDestroy; the flag makes the second call do nothing. The wanted
// destination is left as it is, so an agent enabled again sets off for it once more.
void NavSystem::Unregister(NavMeshAgent* agent) {
    if (!agent->_registered) return;
    agent->_registered = false;
    _world->RemoveAgent(agent->_id);
    agent->_id = {};
    _agents.erase(std::remove(_agents.begin(), _agents.end(), agent), _agents.end());
}

// Adds the agent at its transform's position and hands over the state kept on the component:
// settings, stopped flag, facing and destination. Without a mesh, or when the world gives no valid
// id, the agent stays listed and waits for the next Build or Warp.
void NavSystem::Place(NavMeshAgent& agent) {
    if (!_world->HasMesh()) return;
    Transform& t = agent.GetTransform();
    agent._id = _world->AddAgent(t.Position(), agent._settings);
    if (!_world->IsValid(agent._id)) return;
    _world->SetStopped(agent._id, agent._stopped);
    _world->SetFacing(agent._id, t.Forward());
    // Read back from the world rather than taken from the transform, so that PostRoutines compares
    // like with like and does not rewrite the rotation of an agent that has not turned.
    agent._writtenFacing = _world->Facing(agent._id);
    if (agent._wantsDestination && !_world->SetDestination(agent._id, agent._destination))
        agent._wantsDestination = false;
    // Stand on the mesh from the start.
    if (agent._updatePosition) t.SetPosition(_world->Position(agent._id));
    // Taken after the position write above, so that the next PostRoutines does not mistake this
    // write for a move by the game.
    agent._seenVersion = t.Version();
}

void NavSystem::PostRoutines() {
    const float dt = _engine.GetTime().deltaTime;
    // The negated test also stops a NaN delta. A paused frame leaves before any version is marked
    // as seen, so a transform moved during the pause is picked up on the first running frame.
    if (!(dt > 0.0f) || !_world->HasMesh() || _agents.empty()) return;
    NavWorld& w = *_world;
    // Transforms the game moved or turned since the last frame take the agent along.
    for (NavMeshAgent* a : _agents) {
        if (!w.IsValid(a->_id)) continue;
        Transform& t = a->GetTransform();
        if (t.Version() == a->_seenVersion) continue;
        a->_seenVersion = t.Version();
        const glm::vec3 p = t.Position();
        // A transform that was only turned gets here too; the 0.001 tolerance keeps it from being
        // warped and having its path made again.
        if (a->_updatePosition && glm::distance(p, w.Position(a->_id)) > 1e-3f) {
            // Read before the warp so that the trip can be asked for again from the new spot. When
            // the warp fails nothing is asked for, and the loop after Update sets the transform to
            // the world's position.
            const bool had = w.HasDestination(a->_id);
            const glm::vec3 dest = w.Destination(a->_id);
            if (w.Warp(a->_id, p) && had) w.SetDestination(a->_id, dest);
        }
        if (a->_updateRotation) {
            w.SetFacing(a->_id, t.Forward());
            // Recording the game's turn as already written means the loop below turns the
            // transform only if Update itself changes the facing.
            a->_writtenFacing = w.Facing(a->_id);
        }
    }
    w.Update(dt);
    for (NavMeshAgent* a : _agents) {
        if (!w.IsValid(a->_id)) continue;
        Transform& t = a->GetTransform();
        if (a->_updatePosition) t.SetPosition(w.Position(a->_id));
        if (a->_updateRotation) {
            const glm::vec3 f = w.Facing(a->_id);
            // An exact comparison: while the facing is unchanged the transform keeps its own
            // rotation, roll included, which a rotation rebuilt from a direction alone could not
            // give back.
            if (f != a->_writtenFacing) {
                t.SetRotation(LookRotation(f));
                a->_writtenFacing = f;
            }
        }
        // The writes above change the version as well; without this the next frame would treat
        // them as a move by the game.
        a->_seenVersion = t.Version();
    }
}

// NavMesh ---------------------------------------------------------------------------------------

namespace {

// Null without an engine, a system or a mesh. It looks the system up instead of calling Of, so a
// mere query does not create one.
NavWorld* CurrentNavWorld() {
    Engine* e = Engine::CurrentOrNull();
    NavSystem* s = e ? e->GetSystem<NavSystem>() : nullptr;
    return s && s->World().HasMesh() ? &s->World() : nullptr;
}

}  // namespace

bool NavMesh::SamplePosition(const glm::vec3& source, glm::vec3& hit, float maxDistance) {
    NavWorld* w = CurrentNavWorld();
    if (!w || !(maxDistance > 0.0f)) return false;
    const auto p = w->NearestPoint(source, glm::vec3(maxDistance));
    // The search takes a reach per axis, so its corners lie further out than maxDistance. With
    // maxDistance 2, a point offset by (2, 2, 0) is about 2.83 away and is refused here.
    if (!p || glm::distance(*p, source) > maxDistance) return false;
    hit = *p;
    return true;
}

NavPathStatus NavMesh::CalculatePath(const glm::vec3& start, const glm::vec3& end,
                                     std::vector<glm::vec3>& corners) {
    // Cleared before the mesh is looked up, so a call without a mesh does not leave the caller's
    // old corners behind.
    corners.clear();
    NavWorld* w = CurrentNavWorld();
    return w ? w->FindPath(start, end, corners) : NavPathStatus::Invalid;
}

bool NavMesh::Raycast(const glm::vec3& start, const glm::vec3& end, NavRaycastHit* hit) {
    NavWorld* w = CurrentNavWorld();
    // No mesh counts as blocked, and *hit is then left as the caller passed it.
    return w ? w->Raycast(start, end, hit) : true;
}

// NavMeshSurface ------------------------------------------------------------------------------

void NavMeshSurface::CollectGeometry(NavGeometry& geometry) const {
    std::vector<Collider*> colliders;
    if (_collect == NavCollectObjects::All)
        GetEngine().FindObjectsOfType(colliders);
    else
        GetSceneObject().GetComponentsInChildren(colliders);
    for (const Collider* c : colliders) {
        if (!c->IsActiveAndEnabled() || c->IsTrigger()) continue;
        if ((_layerMask & LayerBit(c->GetSceneObject().Layer())) == 0) continue;
        // A collider that belongs to a Rigidbody can move after the build, while the mesh stays as
        // it was made.
        if (FindAttachedRigidbody(*c)) continue;
        c->AddToNavGeometry(geometry);
    }
}

bool NavMeshSurface::BuildNavMesh() {
    NavGeometry geometry;
    CollectGeometry(geometry);
    NavSystem& s = NavSystem::Of(GetEngine());
    if (geometry.Empty()) {
        Log::Error("NavMeshSurface on \"{}\": no static box or mesh colliders to build from",
                   GetSceneObject().Name());
        // With nothing to build from, the previous mesh goes as well, whichever surface built it.
        s.Clear();
        _builtGeneration = s.MeshGeneration();
        return false;
    }
    const bool ok = s.Build(geometry, _settings);
    // Read after Build, which raises the number, say from 3 to 4. Any later Build or Clear takes
    // it past 4, and HasData turns false for this surface.
    _builtGeneration = s.MeshGeneration();
    if (!ok)
        Log::Error("NavMeshSurface on \"{}\": the navigation mesh could not be built",
                   GetSceneObject().Name());
    return ok;
}

bool NavMeshSurface::HasData() const {
    NavSystem* s = GetEngine().GetSystem<NavSystem>();
    // A surface that has not built holds 0, which no mesh made through NavSystem::Build can match,
    // as that raises the count to at least 1.
    return s && s->World().HasMesh() && s->MeshGeneration() == _builtGeneration;
}

void NavMeshSurface::RemoveData() {
    if (HasData()) GetEngine().GetSystem<NavSystem>()->Clear();
}

void NavMeshSurface::RemoveAllNavMeshData() {
    Engine* e = Engine::CurrentOrNull();
    if (!e) return;
    if (NavSystem* s = e->GetSystem<NavSystem>()) s->Clear();
}

void NavMeshSurface::OnDestroy() {
    // If another surface has built since, HasData is false and its mesh stays.
    RemoveData();
}

// NavMeshAgent --------------------------------------------------------------------------------

NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::Awake() {
    _system = &NavSystem::Of(GetEngine());
}

void NavMeshAgent::OnEnable() {
    _system->Register(this);
}

void NavMeshAgent::OnDisable() {
    _system->Unregister(this);
}

void NavMeshAgent::OnDestroy() {
    // _system is still null when Awake has not run.
    if (_system) _system->Unregister(this);
}

void NavMeshAgent::ApplySettings() {
    // While the agent waits only _settings changes; Place passes the latest values to AddAgent.
    if (IsOnNavMesh()) _system->World().SetSettings(_id, _settings);
}

void NavMeshAgent::SetSpeed(float speed) {
    // Negative speeds become 0, and so does NaN, since std::max returns its first argument when
    // the comparison is false.
    _settings.speed = std::max(0.0f, speed);
    ApplySettings();
}

void NavMeshAgent::SetAngularSpeed(float degreesPerSecond) {
    _settings.angularSpeed = std::max(0.0f, degreesPerSecond);
    ApplySettings();
}

void NavMeshAgent::SetAcceleration(float acceleration) {
    // Written as a negation so that NaN is refused too; the old value stays in force.
    if (!(acceleration > 0.0f)) {
        Log::Error("NavMeshAgent on \"{}\": acceleration {} must be > 0", GetSceneObject().Name(),
                   acceleration);
        return;
    }
    _settings.acceleration = acceleration;
    ApplySettings();
}

void NavMeshAgent::SetStoppingDistance(float distance) {
    _settings.stoppingDistance = std::max(0.0f, distance);
    ApplySettings();
}

void NavMeshAgent::SetRadius(float radius) {
    if (!(radius > 0.0f)) {
        Log::Error("NavMeshAgent on \"{}\": radius {} must be > 0", GetSceneObject().Name(),
                   radius);
        return;
    }
    _settings.radius = radius;
    ApplySettings();
}

void NavMeshAgent::SetHeight(float height) {
    if (!(height > 0.0f)) {
        Log::Error("NavMeshAgent on \"{}\": height {} must be > 0", GetSceneObject().Name(),
                   height);
        return;
    }
    _settings.height = height;
    ApplySettings();
}

void NavMeshAgent::SetAvoidance(NavAvoidance avoidance) {
    _settings.avoidance = avoidance;
    ApplySettings();
}

void NavMeshAgent::SetSeparationWeight(float weight) {
    _settings.separationWeight = std::max(0.0f, weight);
    ApplySettings();
}

bool NavMeshAgent::IsOnNavMesh() const {
    // Asked of the world on each call rather than cached, so an id the world no longer knows reads
    // as off the mesh.
    return _system && _system->World().IsValid(_id);
}

bool NavMeshAgent::SetDestination(const glm::vec3& target) {
    if (!IsOnNavMesh() || !_system->World().SetDestination(_id, target)) return false;
    _wantsDestination = true;
    // Keeps the target as given, not the world's snapped point, so that Place can snap it afresh
    // to a new mesh. Both fields change only once the world has accepted the target.
    _destination = target;
    return true;
}

glm::vec3 NavMeshAgent::Destination() const {
    return IsOnNavMesh() ? _system->World().Destination(_id) : GetTransform().Position();
}

float NavMeshAgent::RemainingDistance() const {
    return IsOnNavMesh() ? _system->World().RemainingDistance(_id) : 0.0f;
}

bool NavMeshAgent::PathPending() const {
    return IsOnNavMesh() && _system->World().PathPending(_id);
}

bool NavMeshAgent::HasPath() const {
    return IsOnNavMesh() && _system->World().HasDestination(_id) &&
           !_system->World().PathPending(_id);
}

bool NavMeshAgent::HasArrived() const {
    return IsOnNavMesh() && _system->World().HasArrived(_id);
}

void NavMeshAgent::ResetPath() {
    // Dropped even while the agent is not placed; otherwise the next Build would send it off
    // again.
    _wantsDestination = false;
    if (IsOnNavMesh()) _system->World().ResetPath(_id);
}

void NavMeshAgent::SetIsStopped(bool stopped) {
    // Kept on the component so that Place can pass it on when the agent is put on another mesh.
    _stopped = stopped;
    if (IsOnNavMesh()) _system->World().SetStopped(_id, stopped);
}

bool NavMeshAgent::Warp(const glm::vec3& position) {
    if (!_system || !_registered) return false;
    NavWorld& w = _system->World();
    _wantsDestination = false;
    Transform& t = GetTransform();
    if (w.IsValid(_id)) {
        if (!w.Warp(_id, position)) return false;
        t.SetPosition(w.Position(_id));
        // Marks the warp's own write as seen, so PostRoutines does not warp the agent a second
        // time.
        _seenVersion = t.Version();
        return true;
    }
    if (!w.HasMesh()) return false;
    // Not placed yet: try here.
    t.SetPosition(position);
    // Place reads the spot from the transform, which is why that was moved first. If placing
    // fails, the transform stays at the new position and the agent goes on waiting.
    _system->Place(*this);
    return w.IsValid(_id);
}

glm::vec3 NavMeshAgent::Velocity() const {
    return IsOnNavMesh() ? _system->World().Velocity(_id) : glm::vec3(0.0f);
}

glm::vec3 NavMeshAgent::NextPosition() const {
    return IsOnNavMesh() ? _system->World().Position(_id) : GetTransform().Position();
}

}  // namespace engine
