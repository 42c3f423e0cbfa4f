#pragma once
// Navigation on scene objects: one NavWorld per engine, a NavMeshSurface that builds the mesh
// from the level's static colliders, and NavMeshAgent components that walk it.
//
// Agents are updated once per frame in the systems' PostRoutines phase (after Update and the
// routines, before the physics steps) with the frame's game delta time, so destinations set in
// Update act the same frame and a paused game (time scale 0) holds every agent. Each agent
// then writes its position (and, when it turned, its rotation) to its transform.
//
// An agent enabled before any mesh exists, or off the mesh, waits and is placed when a mesh
// is built. Building replaces the previous mesh (one mesh at a time, whichever surface built
// it); agents are placed again on the new mesh and keep their destinations.

#include "engine/core/engine.h"
#include "engine/nav/nav_world.h"
#include "engine/physics/physics_types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class NavGeometry;
class NavMeshAgent;

class NavSystem final : public EngineSystem {
public:
    explicit NavSystem(Engine& engine, const NavWorldSettings& settings = {});
    ~NavSystem() override;

    // The engine's navigation system, made on first use.
    static NavSystem& Of(Engine& engine);

    NavWorld& World() { return *_world; }

    // Replaces the mesh and places every waiting agent on it. False (logged) on failure,
    // leaving no mesh.
    bool Build(const NavGeometry& geometry, const NavBuildSettings& settings);
    // Drops the mesh; every agent waits for the next one.
    void Clear();

    void PostRoutines() override;
    // Enabled agents, placed or waiting.
    int AgentCount() const { return static_cast<int>(_agents.size()); }
    // Grows on every Build and Clear.
    uint64_t MeshGeneration() const { return _generation; }

private:
    friend class NavMeshAgent;
    void Register(NavMeshAgent* agent);
    void Unregister(NavMeshAgent* agent);
    void Place(NavMeshAgent& agent);

    Engine& _engine;
    std::unique_ptr<NavWorld> _world;
    std::vector<NavMeshAgent*> _agents;  // enabled agents, placed or waiting
    uint64_t _generation = 0;
};

// Static queries on the current engine's navigation mesh.
class NavMesh {
public:
    // The mesh point nearest `source` no further than `maxDistance` m from it; false without
    // a mesh or when none is that close.
    static bool SamplePosition(const glm::vec3& source, glm::vec3& hit, float maxDistance);
    // Corners of the shortest path (start, each turn, end); Invalid, and no corners, without
    // a mesh or when an end is off it.
    static NavPathStatus CalculatePath(const glm::vec3& start, const glm::vec3& end,
                                       std::vector<glm::vec3>& corners);
    // True when a mesh edge (a wall, a drop) stops the straight walk from start to end.
    static bool Raycast(const glm::vec3& start, const glm::vec3& end, NavRaycastHit* hit = nullptr);
};

// Which colliders a surface builds from.
enum class NavCollectObjects {
    Children,  // colliders on the surface's object and its children
    All,       // every active collider in the scene
};

class NavMeshSurface final : public Behaviour {
public:
    NavCollectObjects CollectObjects() const { return _collect; }
    void SetCollectObjects(NavCollectObjects collect) { _collect = collect; }
    // Only colliders on these layers take part.
    LayerMask GetLayerMask() const { return _layerMask; }
    void SetLayerMask(LayerMask mask) { _layerMask = mask; }
    NavBuildSettings& BuildSettings() { return _settings; }
    void SetBuildSettings(const NavBuildSettings& settings) { _settings = settings; }

    // Collects the enabled, non-trigger static box and mesh colliders (no Rigidbody above
    // them) and builds the mesh. False (logged) when nothing was found or the build failed.
    bool BuildNavMesh();
    // The geometry BuildNavMesh would use.
    void CollectGeometry(NavGeometry& geometry) const;
    // Drops the mesh if this surface built it.
    void RemoveData();
    // Drops the current engine's mesh, whoever built it.
    static void RemoveAllNavMeshData();
    bool HasData() const;

protected:
    void OnDestroy() override;

private:
    NavCollectObjects _collect = NavCollectObjects::Children;
    LayerMask _layerMask = kAllLayers;
    NavBuildSettings _settings;
    uint64_t _builtGeneration = 0;  // the system's mesh generation this surface built
};

class NavMeshAgent final : public Behaviour {
public:
    ~NavMeshAgent() override;

    float Speed() const { return _settings.speed; }  // m/s, >= 0
    void SetSpeed(float speed);
    float AngularSpeed() const { return _settings.angularSpeed; }  // degrees/s, >= 0
    void SetAngularSpeed(float degreesPerSecond);
    float Acceleration() const { return _settings.acceleration; }  // m/s^2, > 0
    void SetAcceleration(float acceleration);
    float StoppingDistance() const { return _settings.stoppingDistance; }  // m, >= 0
    void SetStoppingDistance(float distance);
    float Radius() const { return _settings.radius; }  // m, > 0
    void SetRadius(float radius);
    float Height() const { return _settings.height; }  // m, > 0
    void SetHeight(float height);
    NavAvoidance Avoidance() const { return _settings.avoidance; }
    void SetAvoidance(NavAvoidance avoidance);
    // Push away from neighbours within 12 radii, >= 0. Off (0) by default: with it on, agents
    // a few metres apart hold each other off their destinations.
    float SeparationWeight() const { return _settings.separationWeight; }
    void SetSeparationWeight(float weight);

    // Asks for a path; false when the agent is not on a mesh, or the target is off the mesh
    // or cannot be reached (the old destination stays).
    bool SetDestination(const glm::vec3& target);
    // The snapped destination; the agent's position without one.
    glm::vec3 Destination() const;
    // Distance along the path to the destination, m; 0 without one.
    float RemainingDistance() const;
    bool PathPending() const;
    // Has a destination and its path is made.
    bool HasPath() const;
    // Came within the stopping distance of the destination (or 5 cm) and stopped steering.
    bool HasArrived() const;
    void ResetPath();
    // A stopped agent brakes and holds still but keeps its destination.
    bool IsStopped() const { return _stopped; }
    void SetIsStopped(bool stopped);
    // Teleports onto the mesh near `position`, dropping the destination. False when off the
    // mesh (or no mesh).
    bool Warp(const glm::vec3& position);
    glm::vec3 Velocity() const;  // m/s
    // Placed on a mesh.
    bool IsOnNavMesh() const;

    // Whether the agent writes its transform's position / turns its transform to its facing.
    bool UpdatePosition() const { return _updatePosition; }
    void SetUpdatePosition(bool update) { _updatePosition = update; }
    bool UpdateRotation() const { return _updateRotation; }
    void SetUpdateRotation(bool update) { _updateRotation = update; }

    // The agent's position on the mesh (its transform's position while not placed).
    glm::vec3 NextPosition() const;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    friend class NavSystem;
    void ApplySettings();

    static NavAgentSettings DefaultSettings() {
        NavAgentSettings s;
        s.separationWeight = 0.0f;
        return s;
    }

    NavSystem* _system = nullptr;
    NavAgentSettings _settings = DefaultSettings();
    NavAgentId _id;
    bool _stopped = false;
    bool _updatePosition = true;
    bool _updateRotation = true;
    bool _registered = false;
    bool _wantsDestination = false;  // keep the destination across re-placing
    glm::vec3 _destination{0.0f};
    unsigned _seenVersion = 0;
    glm::vec3 _writtenFacing{0.0f};
};

}  // namespace engine
