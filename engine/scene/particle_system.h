#pragma once
// Particles for hits, kill effects and pickups: an emitter with bursts and a rate, particles
// with a lifetime, speed, gravity, size and colour over their life. Simulated on game time
// (or real time), drawn as small low-poly shapes by the render system. A system that stops
// (its duration over and every particle gone) reports it through OnStopped, once.

#include "engine/core/object.h"
#include "engine/render/material.h"

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class Mesh;

struct ParticleBurst {
    float time = 0;  // seconds after Play
    int count = 10;  // particles emitted at once, 0..1000
};

struct ParticleSettings {
    float duration = 1.0f;          // seconds the emitter runs; > 0
    bool loop = false;              // start again when the duration is over
    float rate = 0;                 // particles per second while running, 0..10000
    std::vector<ParticleBurst> bursts;
    int maxParticles = 200;         // alive at once, 1..10000
    float lifetimeMin = 0.5f;       // seconds, > 0
    float lifetimeMax = 1.0f;
    float speedMin = 1.0f;          // metres per second at birth
    float speedMax = 3.0f;
    float coneAngle = 180.0f;       // degrees around the emitter's forward; 180 = every way
    glm::vec3 gravity{0, -9.81f, 0};  // metres per second squared
    float drag = 0;                 // 1/s
    float sizeStart = 0.1f;         // metres across
    float sizeEnd = 0.0f;
    glm::vec4 colourStart{1.0f};    // linear 0..1, alpha used when the material is transparent
    glm::vec4 colourEnd{1.0f, 1.0f, 1.0f, 0.0f};
    bool worldSpace = true;         // particles stay where they were born when the emitter moves
    bool realTime = false;          // run on unscaled time
    bool playOnAwake = false;
};

class ParticleSystem : public Behaviour {
public:
    struct Particle {
        glm::vec3 position;  // world (or local to the emitter when !worldSpace)
        glm::vec3 velocity;
        float age;
        float lifetime;
    };

    ParticleSettings settings;
    std::shared_ptr<const Mesh> mesh;   // drawn per particle; a small cube when not set
    MaterialRef material;
    std::function<void()> OnStopped;

    void Play();
    // Stops emitting; particles alive live out their lifetime (or go at once with clear).
    void Stop(bool clear = false);
    void Clear();
    void Emit(int count);
    bool IsPlaying() const { return _playing; }
    bool IsAlive() const { return _playing || !_particles.empty(); }
    const std::vector<Particle>& Particles() const { return _particles; }
    // A particle's size and colour at its age.
    float SizeOf(const Particle& p) const;
    glm::vec4 ColourOf(const Particle& p) const;
    // World matrix of a particle for drawing.
    glm::mat4 ParticleMatrix(const Particle& p) const;
    // The material a particle is drawn with: the system's material tinted by the colour at
    // its age, in kColourSteps steps over the lifetime.
    static constexpr int kColourSteps = 8;
    const Material* MaterialOf(const Particle& p);
    const Mesh& DrawMesh();

    // Advances by dt seconds (called by the engine every frame).
    void Simulate(float dt);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Spawn();
    std::vector<Particle> _particles;
    std::vector<Material> _steps;  // one tinted copy per colour step, made on first draw
    std::shared_ptr<const Mesh> _defaultMesh;
    float _time = 0;
    float _emitDebt = 0;
    size_t _nextBurst = 0;
    bool _playing = false;
    bool _stopReported = true;
};

}  // namespace engine
