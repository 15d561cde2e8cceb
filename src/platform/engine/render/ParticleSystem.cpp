/*
 * Emits, ages and removes short-lived particles. Play resets the timers and fires the burst;
 * Update then runs Simulate, which moves the particles, erases expired ones and only then emits
 * new ones at the set rate. Emit reads the transform once per call, so particles already in flight
 * do not follow the object. ColorAt and SizeAt derive the look from a particle's age.
 */
#include "platform/engine/render/ParticleSystem.h"

#include <algorithm>

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Transform.h"

namespace engine {

TANKS_COMPONENT(ParticleSystem) {
    fields.Add("emissionRate", &ParticleSystem::emissionRate);
    fields.Add("burst", &ParticleSystem::burst);
    fields.Add("lifetime", &ParticleSystem::lifetime);
    fields.Add("startSize", &ParticleSystem::startSize);
    fields.Add("endSizeScale", &ParticleSystem::endSizeScale);
    fields.Add("startSpeed", &ParticleSystem::startSpeed);
    fields.Add("spreadAngle", &ParticleSystem::spreadAngle);
    fields.Add("shapeRadius", &ParticleSystem::shapeRadius);
    fields.Add("gravity", &ParticleSystem::gravity);
    fields.Add("simulationSpeed", &ParticleSystem::simulationSpeed);
    fields.Add("color", &ParticleSystem::color);
    fields.Add("endColor", &ParticleSystem::endColor);
    fields.Add("duration", &ParticleSystem::duration);
    fields.Add("loop", &ParticleSystem::loop);
    fields.Add("playOnAwake", &ParticleSystem::playOnAwake);
    fields.Add("prewarm", &ParticleSystem::prewarm);
    fields.Add("maxParticles", &ParticleSystem::maxParticles);
    fields.Add("sprite", &ParticleSystem::sprite);
    fields.Add("sortingLayer", &ParticleSystem::sortingLayer);
    fields.Add("sortingOrder", &ParticleSystem::sortingOrder);
}

void ParticleSystem::Awake() {
    // Each emitter has its own generator so that effects never disturb the game's seeded one.
    rng_.seed(static_cast<unsigned>(reinterpret_cast<uintptr_t>(this) >> 4) | 1u);
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    playing_ = true;
    elapsed_ = 0;
    emitCarry_ = 0;
    if (burst > 0) Emit(burst);
    if (prewarm && loop) {
        // Dividing by the speed cancels the multiplication in Simulate: at speed 2 it passes
        // 0.025, which becomes 0.05 again. A lifetime of 1 thus takes about 20 steps.
        for (float t = 0; t < lifetime; t += 0.05f) Simulate(0.05f / std::max(0.01f, simulationSpeed));
    }
}

void ParticleSystem::Stop(bool clear) {
    playing_ = false;
    if (clear) particles_.clear();
}

float ParticleSystem::Random01() { return std::uniform_real_distribution<float>(0.0f, 1.0f)(rng_); }

void ParticleSystem::Emit(int count) {
    const Transform& t = transform();
    Vector2 origin = t.position().xy();
    float heading = t.rotation();
    // Particles beyond maxParticles are dropped, not postponed.
    for (int i = 0; i < count && static_cast<int>(particles_.size()) < maxParticles; ++i) {
        Particle p;
        // The spread is centred on the heading, so 60 gives up to 30 degrees to either side.
        float angle = heading + (Random01() - 0.5f) * std::clamp(spreadAngle, 0.0f, 360.0f);
        Vector2 dir = math::UpVector(angle);
        Vector2 offset = shapeRadius > 0 ? math::UpVector(Random01() * 360) * (shapeRadius * Random01()) : Vector2{};
        p.position = origin + offset;
        // Speed varies between 0.8 and 1.2 times the base, so 5 gives 4 to 6.
        p.velocity = dir * startSpeed * (0.8f + 0.4f * Random01());
        p.lifetime = std::max(0.01f, lifetime * (0.85f + 0.3f * Random01()));
        p.size = startSize;
        p.rotation = Random01() * 360;
        particles_.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    dt *= std::max(0.0f, simulationSpeed);
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += gravity * dt;
        p.position += p.velocity * dt;
    }
    particles_.erase(std::remove_if(particles_.begin(), particles_.end(),
                                    [](const Particle& p) { return p.age >= p.lifetime; }),
                     particles_.end());
    // After Stop, the particles left still move and expire, but no new ones appear.
    if (!playing_) return;
    elapsed_ += dt;
    if (!loop && elapsed_ >= duration) {
        playing_ = false;
        return;
    }
    // The fraction is carried over so that low rates still emit: a rate of 10 with steps of 0.016
    // adds 0.16 each time, and the seventh step reaches 1.12, emits one and keeps 0.12.
    emitCarry_ += emissionRate * dt;
    int whole = static_cast<int>(emitCarry_);
    emitCarry_ -= static_cast<float>(whole);
    if (whole > 0) Emit(whole);
}

void ParticleSystem::Update() { Simulate(DeltaTime()); }

Color ParticleSystem::ColorAt(const Particle& p) const {
    return Color::Lerp(color, endColor, p.lifetime > 0 ? p.age / p.lifetime : 1);
}

float ParticleSystem::SizeAt(const Particle& p) const {
    float t = p.lifetime > 0 ? math::Clamp01(p.age / p.lifetime) : 1;
    // With size 2 and endSizeScale 0.5, a particle halfway through its life is drawn at 1.5.
    return p.size * math::LerpUnclamped(1.0f, endSizeScale, t);
}

}  // namespace engine
