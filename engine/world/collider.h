#pragma once
// Collider components: the shapes of scene objects in the physics world.
//
// A collider with no Rigidbody on its object or a parent is a static body of its own: it
// never moves by itself, but follows its transform when the game moves it (checked before
// every physics step). A collider on the object of a Rigidbody, or on a child of it, becomes
// part of that body (a compound); its offset from the body is read when it joins, so moving
// such a child later needs Refresh(). The object's layer is the physics layer (for a compound,
// the Rigidbody object's layer). Sizes are in the object's local units and scaled by its
// world scale.
//
// Disabling a collider or deactivating its object takes it out of the world at once;
// enabling it puts it back on the next step or query.

#include "engine/core/object.h"
#include "engine/physics/physics_types.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class NavGeometry;
class PhysicsCollider;
class PhysicsSystem;
class Rigidbody;

class Collider : public Behaviour {
public:
    ~Collider() override;

    // Triggers report enter/exit to behaviours and never push or stop anything.
    bool IsTrigger() const { return _isTrigger; }
    void SetIsTrigger(bool isTrigger);
    // Offset of the shape's centre in the object's local space (ignored by MeshCollider).
    glm::vec3 Center() const { return _center; }
    void SetCenter(const glm::vec3& center);

    // The Rigidbody this collider is part of, or nullptr for a static collider.
    Rigidbody* AttachedRigidbody() const;
    // True while the collider is in the physics world.
    bool IsInWorld() const { return _handle != nullptr; }
    // Re-reads the shape, scale and offset (after moving a collider that is part of a body,
    // or rescaling one).
    void Refresh();

    // The shape in the object's local space with `scale` (the absolute world scale) baked in.
    // False after logging what is wrong (naming the object and the field).
    virtual bool Describe(const glm::vec3& scale, ColliderDesc& out) const = 0;
    // Adds the solid to navigation geometry in world space; false when the shape does not
    // take part in navigation.
    virtual bool AddToNavGeometry(NavGeometry& geometry) const { return false; }

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    // Shape fields changed: rebuilds on the next step or query.
    void ShapeChanged();

private:
    friend class PhysicsSystem;
    friend class Rigidbody;

    PhysicsSystem* _system = nullptr;
    bool _isTrigger = false;
    glm::vec3 _center{0.0f};

    PhysicsCollider* _handle = nullptr;
    RigidBody* _staticBody = nullptr;  // owned while static
    // The static body kept out of the world while this collider is switched off.
    RigidBody* _parkedStatic = nullptr;
    Rigidbody* _attached = nullptr;  // while part of a body
    bool _queued = false;
    unsigned _seenVersion = 0;    // transform version the static body was posed from
    glm::vec3 _bakedScale{1.0f};  // world scale the shape was built with
    int _staticIndex = -1;        // in the system's static list
};

class BoxCollider final : public Collider {
public:
    // Full extents, local units, each > 0.
    glm::vec3 Size() const { return _size; }
    void SetSize(const glm::vec3& size);

    bool Describe(const glm::vec3& scale, ColliderDesc& out) const override;
    bool AddToNavGeometry(NavGeometry& geometry) const override;

private:
    glm::vec3 _size{1.0f};
};

class SphereCollider final : public Collider {
public:
    // Local units, > 0; scaled by the largest axis of the world scale.
    float Radius() const { return _radius; }
    void SetRadius(float radius);

    bool Describe(const glm::vec3& scale, ColliderDesc& out) const override;

private:
    float _radius = 0.5f;
};

class CapsuleCollider final : public Collider {
public:
    // Local units, > 0; scaled by the larger of the two axes across the capsule.
    float Radius() const { return _radius; }
    void SetRadius(float radius);
    // Total length including both caps, local units, >= 0 (less than 2 radii: a sphere).
    float Height() const { return _height; }
    void SetHeight(float height);
    // Axis the capsule lies along: 0 = X, 1 = Y, 2 = Z.
    int Direction() const { return _direction; }
    void SetDirection(int axis);

    bool Describe(const glm::vec3& scale, ColliderDesc& out) const override;

private:
    float _radius = 0.5f;
    float _height = 2.0f;
    int _direction = 1;
};

// A static triangle mesh (level geometry). Only static colliders and kinematic bodies may
// carry one.
class MeshCollider final : public Collider {
public:
    // Vertices in local units; three indices per triangle, wound counter-clockwise seen
    // from outside.
    void SetMesh(std::vector<glm::vec3> vertices, std::vector<uint32_t> indices);
    const std::vector<glm::vec3>& Vertices() const { return _vertices; }
    const std::vector<uint32_t>& Indices() const { return _indices; }

    bool Describe(const glm::vec3& scale, ColliderDesc& out) const override;
    bool AddToNavGeometry(NavGeometry& geometry) const override;

private:
    std::vector<glm::vec3> _vertices;
    std::vector<uint32_t> _indices;
    // The last baked mesh, reused while the scale stays the same.
    mutable std::shared_ptr<const TriangleMesh> _baked;
    mutable glm::vec3 _bakedFor{0.0f};
};

}  // namespace engine
