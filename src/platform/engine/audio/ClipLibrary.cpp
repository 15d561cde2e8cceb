/*
 * Supplies sound clips by name and computes the built-in ones from sines and filtered noise
 * instead of loading files. Find looks among the stored clips first, then calls Synthesise and
 * stores the result, so a built-in clip is normally computed once and then shared. Synthesise
 * picks a recipe by name, fills the samples through Make and finally limits the peak. Noise
 * generators and filters carry state from sample to sample, so a recipe depends on being run in
 * order from the first sample.
 */
#include "platform/engine/audio/ClipLibrary.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/audio/ClipNames.h"

namespace engine {

namespace {

constexpr float TAU = 6.2831853f;

// A tiny synthesis kit: every clip is a sum of a few of these shaped by an envelope.
struct Synth {
    explicit Synth(uint32_t seed) : rng(seed) {}
    std::minstd_rand rng;
    float Noise() { return std::uniform_real_distribution<float>(-1, 1)(rng); }
};

// Calls f once per sample in rising order, which the stateful filters need; t is the time in
// seconds from the clip's start.
std::vector<float> Make(float seconds, const std::function<float(float t, int i)>& f) {
    std::vector<float> out(static_cast<size_t>(seconds * ClipLibrary::SAMPLE_RATE));
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = f(static_cast<float>(i) / ClipLibrary::SAMPLE_RATE, static_cast<int>(i));
    return out;
}

// Smoothed noise: a one-pole low-pass over white noise; `cut` in (0, 1], lower is darker.
struct Rumble {
    Synth& s;
    float cut, state = 0;
    // Moves the state part of the way towards a new random value, so it stays within [-1, 1]. With
    // a cut of 0.04, noise of 1 lifts a state of 0 only to 0.04; such quiet output is why the
    // recipes multiply dark noise by 4 to 8.
    float Next() { return state += cut * (s.Noise() - state); }
};

// Envelope that is 1 at t = 0 and falls to about 0.37 after 1 / rate: at rate 14, after roughly
// 0.07 s.
float Decay(float t, float rate) { return std::exp(-t * rate); }

// Engine-like loop: harmonics of a base frequency whose period divides the clip length, so
// the loop has no seam.
std::vector<float> EngineLoop(float seconds, float base, float roughness, uint32_t seed) {
    Synth s(seed);
    Rumble r{s, 0.05f};
    // Round the base so a whole number of cycles fits.
    float cycles = std::round(base * seconds);
    // A base of 28.3 over 2 s would be 56.6 cycles; rounded to 57, it becomes 28.5 Hz. The tones
    // at 2f and 3f then fit the clip as well.
    float f = cycles / seconds;
    return Make(seconds, [&](float t, int) {
        float firing = std::sin(TAU * f * t) * 0.5f + std::sin(TAU * 2 * f * t) * 0.25f +
                       std::sin(TAU * 3 * f * t) * 0.12f;
        // Peaks once per base cycle, although the sine runs at half the frequency, because fabs
        // folds its negative half up. The sixth power narrows the peaks into separate beats.
        float pulse = std::pow(std::fabs(std::sin(TAU * f * 0.5f * t)), 6.0f);
        // The beat swings the tones between 0.6 and full strength, while the noise stays outside
        // it.
        return 0.5f * (firing * (0.6f + 0.4f * pulse) + roughness * r.Next() * 3.0f);
    });
}

}  // namespace

ClipLibrary& ClipLibrary::Of(Engine& engine) {
    return *engine.resources().Cached<ClipLibrary>("engine:clip-library",
                                                   [] { return std::make_shared<ClipLibrary>(); });
}

// Goes by the list of names alone, so a clip given to Add does not become built in.
bool ClipLibrary::IsBuiltIn(const std::string& name) {
    for (const char* n : clips::ALL)
        if (name == n) return true;
    return false;
}

void ClipLibrary::Add(std::shared_ptr<const AudioClip> clip) {
    // Replaces a stored clip of the same name. Since Find checks clips_ first, an added clip also
    // takes the place of a built-in sound.
    if (clip) clips_[clip->name] = std::move(clip);
}

std::shared_ptr<const AudioClip> ClipLibrary::Find(const std::string& name) {
    if (auto it = clips_.find(name); it != clips_.end()) return it->second;
    auto made = Synthesise(name);
    if (!made) {
        // insert reports true only for a new name, so a sound missing on every frame is logged
        // once. The failure is not stored in clips_, so a clip added later is still found.
        if (missingLogged_.insert(name).second) Log::Warning("Sound not found: \"" + name + "\" (silence)");
        return nullptr;
    }
    clips_[name] = made;
    return made;
}

std::shared_ptr<const AudioClip> ClipLibrary::Synthesise(const std::string& name) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->sampleRate = SAMPLE_RATE;
    // Seeding from the name gives a clip the same noise whenever it is made again in the same run.
    // The engine loops use their own fixed seeds instead.
    Synth s(static_cast<uint32_t>(std::hash<std::string>{}(name)));
    // All three filters draw from the one generator, so adding a Next call to a recipe changes the
    // noise the other layers get.
    Rumble dark{s, 0.04f}, mid{s, 0.2f}, bright{s, 0.7f};
    using namespace clips;
    if (name == ENGINE_IDLE) {
        clip->samples = EngineLoop(2.0f, 28, 0.15f, 1);
        clip->seamlessLoop = true;
    } else if (name == ENGINE_RUNNING) {
        clip->samples = EngineLoop(2.0f, 55, 0.3f, 2);
        clip->seamlessLoop = true;
    } else if (name == TRACKS) {
        // Clatter of track links: short noise ticks at a steady rate over a grinding bed.
        clip->samples = Make(1.0f, [&](float t, int) {
            // Runs from 0 to 1 sixteen times a second. Sixteen whole ticks fit the 1 s clip, so
            // the rhythm carries on across the loop point.
            float phase = std::fmod(t * 16.0f, 1.0f);
            return 0.5f * mid.Next() * 2.0f * Decay(phase, 30) + 0.15f * dark.Next() * 4.0f;
        });
        clip->seamlessLoop = true;
    } else if (name == CRASH_SMALL) {
        clip->samples = Make(0.35f, [&](float t, int) { return bright.Next() * Decay(t, 14) * 1.2f; });
    } else if (name == CRASH_LARGE) {
        clip->samples = Make(0.9f, [&](float t, int) {
            return (mid.Next() * 1.5f + std::sin(TAU * 60 * t) * 0.5f) * Decay(t, 5);
        });
    } else if (name == CRASH_TANK) {
        clip->samples = Make(0.8f, [&](float t, int) {
            float clang = std::sin(TAU * 320 * t) * 0.4f + std::sin(TAU * 517 * t) * 0.3f;
            return (clang + mid.Next()) * Decay(t, 6);
        });
    } else if (name == GUN_SHOT) {
        clip->samples = Make(0.9f, [&](float t, int) {
            // The frequency is multiplied by t again, so the pitch heard falls twice as fast as
            // the bracket suggests: 90 - 80t, from 90 Hz to 18 Hz at 0.9 s.
            float boom = std::sin(TAU * (90 - 40 * t) * t) * Decay(t, 7);
            return std::clamp((bright.Next() * 2.0f * Decay(t, 25) + boom + dark.Next() * 6 * Decay(t, 4)), -1.0f, 1.0f);
        });
    } else if (name == RELOAD) {
        clip->samples = Make(0.5f, [&](float t, int) {
            float click1 = bright.Next() * Decay(t, 60);
            float t2 = t - 0.25f;
            // The second click starts at 0.25 s. Without the test, Decay would get a negative time
            // and grow instead: at t = 0 it would be e^10, about 22000.
            float click2 = t2 > 0 ? (bright.Next() * 0.8f + std::sin(TAU * 1800 * t2) * 0.3f) * Decay(t2, 40) : 0;
            return click1 + click2;
        });
    } else if (name == EXPLOSION) {
        clip->samples = Make(1.8f, [&](float t, int) {
            return std::clamp(dark.Next() * 8 * Decay(t, 2.2f) + mid.Next() * 1.5f * Decay(t, 8), -1.0f, 1.0f);
        });
    } else if (name == RICOCHET) {
        clip->samples = Make(0.7f, [&](float t, int) {
            // As with the gun shot, the slope doubles in the sine: the pitch heard is 2400 -
            // 3000t, down to 300 Hz at the clip's end.
            float f = 2400 - 1500 * t;
            return std::sin(TAU * f * t) * 0.5f * Decay(t, 4) + bright.Next() * 0.5f * Decay(t, 40);
        });
    } else if (name == BOUNCE) {
        clip->samples = Make(0.4f, [&](float t, int) {
            return (std::sin(TAU * 900 * t) * 0.5f + std::sin(TAU * 1370 * t) * 0.3f) * Decay(t, 9);
        });
    } else if (name == PENETRATION) {
        clip->samples = Make(0.6f, [&](float t, int) {
            return std::clamp((mid.Next() * 2 + std::sin(TAU * 140 * t)) * Decay(t, 7), -1.0f, 1.0f);
        });
    } else if (name == TRACK_HIT) {
        clip->samples = Make(0.5f, [&](float t, int) {
            float chain = std::fmod(t * 30.0f, 1.0f);
            // The first decay restarts with each of the 30 rattles a second, the second fades the
            // whole row.
            return bright.Next() * Decay(chain, 20) * Decay(t, 5);
        });
    } else if (name == GROUND_HIT) {
        clip->samples = Make(0.6f, [&](float t, int) { return dark.Next() * 6 * Decay(t, 6); });
    } else if (name == BUSH_RUSTLE) {
        clip->samples = Make(0.6f, [&](float t, int) {
            // Rises from 0 to 1 at 0.3 s and returns to 0 at 0.6 s, so the clip has no hard start
            // or end. The length here must match the one given to Make.
            float swell = std::sin(PI * t / 0.6f);
            return bright.Next() * 0.5f * swell * (0.6f + 0.4f * std::sin(TAU * 11 * t));
        });
    } else if (name == CAPTURE_LOOP) {
        // A two-tone pulse whose frequencies fit the clip length exactly, for a clean loop.
        clip->samples = Make(1.0f, [&](float t, int) {
            // Two pulses a second: full strength for 0.25 s, then 0.4 for 0.25 s.
            float gate = std::fmod(t * 2.0f, 1.0f) < 0.5f ? 1.0f : 0.4f;
            return gate * (std::sin(TAU * 440 * t) * 0.25f + std::sin(TAU * 660 * t) * 0.15f);
        });
        clip->seamlessLoop = true;
    } else if (name == BUILDING_COLLAPSE) {
        clip->samples = Make(2.5f, [&](float t, int) {
            float crumble = std::fmod(t * 9.0f, 1.0f);
            // Nine bursts a second over a rumble that fades more slowly than they do.
            return std::clamp(dark.Next() * 5 * Decay(t, 1.2f) + mid.Next() * Decay(crumble, 12) * Decay(t, 1.5f), -1.0f, 1.0f);
        });
    } else if (name == CLICK) {
        clip->samples = Make(0.06f, [&](float t, int) { return std::sin(TAU * 1200 * t) * 0.4f * Decay(t, 80); });
    } else {
        // An unknown name gives null, which Find turns into its warning.
        return nullptr;
    }
    // Sums of layers may overshoot; keep every clip just under full scale.
    float peak = 0;
    for (float v : clip->samples) peak = std::max(peak, std::fabs(v));
    // A peak of 1.5 scales the clip by 0.6, down to 0.9. Quieter clips keep their level, and a
    // silent one never reaches the division.
    if (peak > 0.9f)
        for (float& v : clip->samples) v *= 0.9f / peak;
    return clip;
}

}  // namespace engine
