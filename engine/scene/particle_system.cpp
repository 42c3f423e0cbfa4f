/*
 * Emits, moves and ages particles, and answers the render system's questions about how to draw
 * them. Play resets the emitter's clock, and Simulate then advances it every frame: it emits what
 * is due, moves the particles, removes the expired ones and finally reports the stop. Emission
 * goes through Emit and Spawn, which enforces the particle limit. Drawing does not change the
 * particles; it reads their age through SizeOf, ParticleMatrix and MaterialOf.
 */
#include "engine/scene/particle_system.h"

#include "engine/core/engine.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_builders.h"
#include "engine/scene/render_system.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

void ParticleSystem::Awake() {
    RenderSystem::Get().Add(this);
    _particles.reserve(static_cast<size_t>(std::clamp(settings.maxParticles, 1, 10000)));
    if (settings.playOnAwake) Play();
}

void ParticleSystem::OnDestroy() {
    // Asks for the system instead of using Get(), because at this point there may be none left to
    // unregister from.
    if (RenderSystem* s = GetEngine().GetSystem<RenderSystem>()) s->Remove(this);
}

// Restarts the emitter's clock but keeps the particles still alive from an earlier run. The bursts
// are sorted in place because Simulate goes through them with a single forward cursor.
void ParticleSystem::Play() {
    _playing = true;
    _stopReported = false;
    _time = 0;
    _emitDebt = 0;
    _nextBurst = 0;
    std::sort(settings.bursts.begin(), settings.bursts.end(),
              [](const ParticleBurst& a, const ParticleBurst& b) { return a.time < b.time; });
}

// Does not call OnStopped itself; Simulate does so once no particle is left, even when clear has
// emptied the list here.
void ParticleSystem::Stop(bool clear) {
    _playing = false;
    if (clear) _particles.clear();
}

void ParticleSystem::Clear() { _particles.clear(); }

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count; ++i) Spawn();
    // Particles can be emitted without Play, and the end of those is to be reported too.
    _stopReported = false;
}

void ParticleSystem::Spawn() {
    // At the limit new particles are dropped silently; older ones are not replaced.
    if (static_cast<int>(_particles.size()) >= std::clamp(settings.maxParticles, 1, 10000)) return;
    RandomGenerator& rng = GetEngine().GetRandom();
    // A direction inside the cone around the emitter's forward.
    const float cone = glm::radians(std::clamp(settings.coneAngle, 0.0f, 180.0f));
    // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone instead of
    // crowding them around its axis. At 180 degrees it runs from 1 to -1, the whole sphere; at 90
    // degrees from 1 to 0, the front half.
    const float cosTheta = 1.0f - rng.Value() * (1.0f - std::cos(cone));
    const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
    const float phi = rng.Value() * 6.2831853f;
    glm::vec3 local(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
    const Transform& t = GetTransform();
    Particle p;
    p.velocity = (settings.worldSpace ? t.TransformDirection(local) : local) *
                 rng.Range(settings.speedMin, settings.speedMax);
    p.position = settings.worldSpace ? t.Position() : glm::vec3(0.0f);
    p.age = 0;
    // The lower bound keeps the later divisions of age by lifetime away from zero.
    p.lifetime = std::max(1e-3f, rng.Range(settings.lifetimeMin, settings.lifetimeMax));
    _particles.push_back(p);
}

void ParticleSystem::Update() {
    Simulate(settings.realTime ? Time::UnscaledDeltaTime() : Time::DeltaTime());
}

void ParticleSystem::Simulate(float dt) {
    if (dt < 0) dt = 0;
    if (_playing) {
        const float from = _time;
        _time += dt;
        while (_nextBurst < settings.bursts.size() && settings.bursts[_nextBurst].time <= _time) {
            if (settings.bursts[_nextBurst].time >= from || from == 0)
                Emit(std::clamp(settings.bursts[_nextBurst].count, 0, 1000));
            ++_nextBurst;
        }
        // The fraction of a particle is carried over to the next step. At a rate of 25 and steps
        // of 0.1 s, the first step owes 2.5, emits 2 and keeps 0.5; the second owes 3.0 and emits
        // 3.
        _emitDebt += settings.rate * dt;
        const int n = static_cast<int>(_emitDebt);
        _emitDebt -= n;
        Emit(n);
        if (_time >= settings.duration) {
            if (settings.loop) {
                _time = std::fmod(_time, std::max(1e-3f, settings.duration));
                _nextBurst = 0;
            } else {
                _playing = false;
            }
        }
    }
    // The exponential makes damping independent of the frame rate: two half steps multiply to the
    // same factor as one whole step.
    const float dragFactor = settings.drag > 0 ? std::exp(-settings.drag * dt) : 1.0f;
    for (Particle& p : _particles) {
        p.age += dt;
        // The position uses the velocity just updated. Without worldSpace both are in the
        // emitter's space, so gravity turns with the emitter.
        p.velocity = (p.velocity + settings.gravity * dt) * dragFactor;
        p.position += p.velocity * dt;
    }
    std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });
    if (!_playing && _particles.empty() && !_stopReported) {
        // Set before the callback, so that a callback which calls Play or Emit can clear it again
        // and get a later report.
        _stopReported = true;
        if (OnStopped) OnStopped();
    }
}

float ParticleSystem::SizeOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return settings.sizeStart + (settings.sizeEnd - settings.sizeStart) * t;
}

glm::vec4 ParticleSystem::ColourOf(const Particle& p) const {
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 1.0f);
    return settings.colourStart + (settings.colourEnd - settings.colourStart) * t;
}

// Has no rotation: the emitter's turn and scale affect where a local particle sits, but not the
// shape drawn there. A size below zero is drawn as zero.
glm::mat4 ParticleSystem::ParticleMatrix(const Particle& p) const {
    const glm::vec3 world =
        settings.worldSpace ? p.position : GetTransform().TransformPoint(p.position);
    const float s = std::max(0.0f, SizeOf(p));
    return glm::scale(glm::translate(glm::mat4(1.0f), world), glm::vec3(s));
}

}  // namespace engine

namespace engine {

// The tinted copies are made together on the first call and then kept, so the returned pointers
// stay valid while items refer to them. Colours and material have to be set before that. Each copy
// takes the colour at the middle of its step: a particle at half its life gets step 4, coloured
// for 4.5 / 8 = 0.5625.
const Material* ParticleSystem::MaterialOf(const Particle& p) {
    if (_steps.empty()) {
        const Material* base = material.Get();
        for (int i = 0; i < kColourSteps; ++i) {
            Material m = base ? *base : Material{};
            const float t = (i + 0.5f) / kColourSteps;
            m.colour *= settings.colourStart + (settings.colourEnd - settings.colourStart) * t;
            _steps.push_back(m);
        }
    }
    // Staying just below 1 keeps the index at 7 or less for a particle at the very end of its
    // life.
    const float t = std::clamp(p.age / p.lifetime, 0.0f, 0.9999f);
    return &_steps[static_cast<size_t>(t * kColourSteps)];
}

const Mesh& ParticleSystem::DrawMesh() {
    if (mesh) return *mesh;
    // One metre across, so that the scale in ParticleMatrix is directly the particle's size in
    // metres.
    if (!_defaultMesh) _defaultMesh = std::make_shared<Mesh>(BuildBox(glm::vec3(1.0f)));
    return *_defaultMesh;
}

}  // namespace engine
