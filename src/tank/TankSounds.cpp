// The tank's sounds: the idle and running engine and the tracks, whose pitch and volume follow
// speed and throttle, the crashes, and the one-off sources (shot, reload, destroyed).

#include <cmath>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/audio/AudioSource.h"
#include "tank/TankController.h"

namespace {

constexpr float IDLE_VOLUME = 0.3f;
constexpr float RUNNING_BASE_PITCH = 0.5f;
constexpr float PITCH_FOLLOW = 0.01f;
// Below this speed (units/s) the engine note follows the driver's input instead of the speed.
constexpr float MOVING_SPEED = 0.5f;

// Gives null both for an empty holder and for an object without an audio source. The functions
// below test for that, so a tank lacking one of its sounds goes on without it.
engine::AudioSource* SourceOf(const engine::Handle<engine::GameObject>& holder) {
    return holder ? holder->GetComponent<engine::AudioSource>() : nullptr;
}

}  // namespace

void TankController::PlaySound(const engine::Handle<engine::GameObject>& holder) {
    if (engine::AudioSource* source = SourceOf(holder)) source->Play();
}

// Running engine and tracks start playing at volume 0, so later updates only have to move volume
// and pitch, never start a source.
void TankController::StartEngineSounds() {
    if (engine::AudioSource* idle = SourceOf(AudioEngineIdle)) {
        idle->volume = IDLE_VOLUME;
        idle->Play();
    }
    if (engine::AudioSource* running = SourceOf(AudioEngineRunning)) {
        running->volume = 0;
        running->pitch = RUNNING_BASE_PITCH;
        running->Play();
    }
    if (engine::AudioSource* tracks = SourceOf(AudioTracks)) {
        tracks->volume = 0;
        tracks->pitch = 1;
        tracks->Play();
    }
}

// Each call closes the fraction audioLerpSmoothValue of the remaining gap, so how fast the volume
// settles depends on how often this is called.
void TankController::MoveRunningVolume(float target) {
    if (engine::AudioSource* running = SourceOf(AudioEngineRunning))
        running->volume = engine::math::Lerp(running->volume, target, audioLerpSmoothValue);
}

// pitchValue carries over between calls and drives both sources. With speedRatio 1 it goes from 0
// to 0.01, then to 0.0199. The absolute speed makes reversing sound like driving forward, and at
// exactly MOVING_SPEED the value is left alone.
void TankController::UpdateEngineSound(float input) {
    float s = std::fabs(currentSpeed);
    if (s > MOVING_SPEED)
        pitchValue = engine::math::Lerp(pitchValue, speedRatio, PITCH_FOLLOW);
    else if (s < MOVING_SPEED)
        pitchValue = engine::math::Lerp(pitchValue, std::fabs(input) * 0.5f, PITCH_FOLLOW);
    if (engine::AudioSource* running = SourceOf(AudioEngineRunning)) running->pitch = pitchValue + RUNNING_BASE_PITCH;
    if (engine::AudioSource* tracks = SourceOf(AudioTracks)) {
        // A pitchValue of 0.4 gives the tracks pitch 1.6 and volume 0.8; at 0 they are silent.
        tracks->pitch = pitchValue * 1.5f + 1;
        tracks->volume = pitchValue * 2;
    }
}

void TankController::PlayCrashSmall() {
    engine::AudioSource* source = SourceOf(AudioCrashSmall);
    if (!source) return;
    pitchRandomizer = engine().RandomRange(0.8f, 1.0f);
    source->volume = 1;
    source->pitch = pitchRandomizer;
    source->Play();
}

void TankController::PlayCrashLarge() {
    engine::AudioSource* source = SourceOf(AudioCrashLarge);
    if (!source) return;
    pitchRandomizer = engine().RandomRange(0.8f, 1.0f);
    source->volume = 1;
    source->pitch = pitchRandomizer;
    source->Play();
}

void TankController::PlayCrashTank() {
    engine::AudioSource* source = SourceOf(AudioCrashTank);
    if (!source) return;
    pitchRandomizer = engine().RandomRange(0.7f, 0.9f);
    // A ram is louder the faster the tank goes: volume 0.5 at speedRatio 0, 1.0 at 0.5.
    source->volume = speedRatio + 0.5f;
    source->pitch = pitchRandomizer;
    source->Play();
}
