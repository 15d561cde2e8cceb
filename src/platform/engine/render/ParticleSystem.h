#pragma once
// A simple particle emitter, simulated on every client (headless too, so tests can count
// particles). Particles live in world space: they stay where they were emitted when the
// emitter moves. Template fields:
//   emissionRate     particles per second while playing
//   burst            particles emitted at once by Play()
//   lifetime         seconds a particle lives
//   startSize        world size at birth; endSizeScale multiplies it at death
//   startSpeed       world units per second, along the emitter's up direction within spreadAngle
//   spreadAngle      degrees of the emission cone (360 = every direction)
//   shapeRadius      particles start within this radius of the emitter
//   gravity          world units per second squared
//   simulationSpeed  multiplies the flow of time (the exhaust runs faster under throttle)
//   color, endColor  colour at birth and at death (blended over the lifetime)
//   duration, loop   a non-looping system stops emitting after `duration` seconds
//   playOnAwake      starts playing when created
//   prewarm          a looping system starts as if it had run for one lifetime already
//   maxParticles     cap on live particles
//   sprite           optional picture; a soft round dot otherwise
//   sortingLayer, sortingOrder  as for sprites (default layer "Effects")

#include <random>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace engine {

class ParticleSystem : public Component {
public:
    float emissionRate = 10;
    int burst = 0;
    float lifetime = 1;
    float startSize = 0.3f;
    float endSizeScale = 1;
    float startSpeed = 1;
    float spreadAngle = 360;
    float shapeRadius = 0;
    Vector2 gravity{0, 0};
    float simulationSpeed = 1;
    Color color = Color::White();
    Color endColor{1, 1, 1, 0};
    float duration = 5;
    bool loop = true;
    bool playOnAwake = true;
    bool prewarm = false;
    int maxParticles = 300;
    std::string sprite;
    std::string sortingLayer = "Effects";
    int sortingOrder = 0;

    struct Particle {
        Vector2 position, velocity;
        float age = 0, lifetime = 1, size = 1, rotation = 0;
    };

    void Play();
    // Stops emitting; live particles finish their lives unless `clear`.
    void Stop(bool clear = false);
    void Clear() { particles_.clear(); }
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    // Playing, or particles still alive.
    bool IsAlive() const { return playing_ || !particles_.empty(); }
    int particleCount() const { return static_cast<int>(particles_.size()); }
    const std::vector<Particle>& particles() const { return particles_; }
    // Colour of a particle at its age (renderer).
    Color ColorAt(const Particle& p) const;
    float SizeAt(const Particle& p) const;

    // Advances by `dt` seconds of game time (Update calls it with the frame time).
    void Simulate(float dt);

    void Awake() override;
    void Update() override;

private:
    float Random01();
    std::vector<Particle> particles_;
    bool playing_ = false;
    float elapsed_ = 0;     // since Play
    float emitCarry_ = 0;   // fractional particles owed
    std::minstd_rand rng_;
};

}  // namespace engine
