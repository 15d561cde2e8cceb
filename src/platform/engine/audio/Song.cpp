/*
 * Reads a song from JSON and renders it into one mono clip that loops. ParseSong checks the limits
 * and passes each track's text to ParseNotes, which lays the notes out in beats. RenderSong
 * repeats each track over the song's length and has RenderNote add every note into a shared sample
 * buffer, wrapping past its end. Levels are evened out last, once all notes are summed.
 */
#include "platform/engine/audio/Song.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <sstream>

namespace engine {

namespace {

constexpr double TAU = 6.283185307179586;
constexpr const char* INSTRUMENTS[] = {"lead",  "brass", "bass",  "pad",
                                       "pluck", "kick",  "snare", "hat"};
constexpr int DRUM_MIDI = 36;  // what "x" stands for; drums ignore the pitch

// "C4", "F#3", "Bb2" → midi number; -1 when it is not a note name.
int ParsePitch(const std::string& s) {
    if (s.empty()) return -1;
    // Semitones above C, indexed from A. "Bb2" is 11 - 1 = 10, then (2 + 1) * 12 + 10 = 46.
    static const int semitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(s[0])));
    if (letter < 'A' || letter > 'G') return -1;
    int value = semitone[letter - 'A'];
    size_t i = 1;
    if (i < s.size() && (s[i] == '#' || s[i] == 'b')) value += s[i++] == '#' ? 1 : -1;
    if (i >= s.size()) return -1;
    bool negative = s[i] == '-';
    if (negative) ++i;
    // The octave is a single digit and must end the text, so "C10" is refused.
    if (i + 1 != s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
    int octave = (s[i] - '0') * (negative ? -1 : 1);
    int midi = (octave + 1) * 12 + value;
    // An accidental can push a note off either end: "G9" is 127 and passes, "G#9" is 128 and does
    // not.
    return midi >= 0 && midi <= 127 ? midi : -1;
}

// ADSR: attack, decay to sustain, hold while the note is down, release after it.
struct Envelope {
    double attack, decay, sustain, release;
    double At(double t, double held) const {
        double level;
        if (t < attack)
            level = t / attack;
        else if (t < attack + decay)
            level = 1 - (1 - sustain) * (t - attack) / decay;
        else
            level = sustain;
        if (t > held) {
            // The release starts from the level reached when the note ended, which avoids a jump
            // when a short note stops during its attack or decay. The inner call asks for a time
            // before its own end, so it does not recurse again. A lead note held 0.06 s has
            // decayed to about 0.85, and halfway through its release it is at about 0.43.
            double atRelease = At(held, held + 1);
            double r = (t - held) / release;
            return r >= 1 ? 0 : atRelease * (1 - r);
        }
        return level;
    }
};

// Band-limited step correction for saw and pulse waves (fewer harsh overtones than a naive
// edge).
double PolyBlep(double phase, double dt) {
    // dt is the phase step per sample, so only the samples within one step of the wrap are
    // changed. With dt 0.1, a saw at phase 0.95 drops from 0.9 to 0.65, and at 0.05 it rises from
    // -0.9 to -0.65. The two ranges stay apart because RenderNote skips pitched notes at or above
    // half the sample rate.
    if (phase < dt) {
        phase /= dt;
        return phase + phase - phase * phase - 1;
    }
    if (phase > 1 - dt) {
        phase = (phase - 1) / dt;
        return phase * phase + phase + phase + 1;
    }
    return 0;
}

double Saw(double phase, double dt) {
    return 2 * phase - 1 - PolyBlep(phase, dt);
}

double Pulse(double phase, double dt, double duty) {
    // The difference of two shifted saws is a pulse without a constant offset. With duty 0.25 it
    // is -1.5 for the first quarter of the cycle and 0.5 for the rest, which averages to 0.
    double shifted = phase + (1 - duty);
    if (shifted >= 1) shifted -= 1;
    return Saw(phase, dt) - Saw(shifted, dt);
}

double Triangle(double phase) {
    return 4 * std::fabs(phase - 0.5) - 1;
}

// Advances an oscillator's phase by `step` cycles (step >= 0), kept in [0, 1).
void Advance(double& phase, double step) {
    phase += step;
    if (phase >= 1) phase -= std::floor(phase);
}

// Must keep the order of INSTRUMENTS, because InstrumentOf casts a name's index straight to this
// type.
enum class Instrument { Lead, Brass, Bass, Pad, Pluck, Kick, Snare, Hat };

Instrument InstrumentOf(const std::string& name) {
    for (size_t i = 0; i < std::size(INSTRUMENTS); ++i)
        if (name == INSTRUMENTS[i]) return static_cast<Instrument>(i);
    // Songs from ParseSong have had their names checked, so only a Song built in code can end up
    // here.
    return Instrument::Lead;
}

// One note of an instrument, written into `out` from sample `start`, wrapping past the end.
void RenderNote(Instrument instrument, const Note& note, double secondsPerBeat, float volume,
                int rate, std::minstd_rand& rng, std::vector<float>& out) {
    const double held = note.beats * secondsPerBeat;
    const double hz = MidiToHz(note.midi);
    const size_t n = out.size();
    const size_t start = static_cast<size_t>(std::llround(note.beat * secondsPerBeat * rate));
    // The generator is shared by the whole song, so the noise in a drum hit depends on how many
    // draws came before it.
    auto noise = [&] { return std::uniform_real_distribution<double>(-1, 1)(rng); };

    Envelope env{0.01, 0.1, 0.7, 0.08};
    double tail = 0;  // seconds the instrument rings after the note's length
    switch (instrument) {
        case Instrument::Lead:
            env = {0.01, 0.12, 0.65, 0.09};
            break;
        case Instrument::Brass:
            env = {0.05, 0.2, 0.75, 0.12};
            break;
        case Instrument::Bass:
            env = {0.005, 0.15, 0.8, 0.05};
            break;
        case Instrument::Pad:
            env = {0.35, 0.5, 0.8, 0.5};
            break;
        case Instrument::Pluck:
            tail = 0.6;
            break;
        case Instrument::Kick:
            tail = 0.35;
            break;
        case Instrument::Snare:
            tail = 0.25;
            break;
        case Instrument::Hat:
            tail = 0.06;
            break;
    }
    // A tail marks the instruments that ring for a fixed time whatever length is written. The
    // others sound for their length plus the release: a lead note of 0.5 s takes 0.59 s.
    const bool percussive = tail > 0;
    const bool drum = instrument == Instrument::Kick || instrument == Instrument::Snare ||
                      instrument == Instrument::Hat;
    // A pitch the rate cannot carry would only fold back as noise: such a note is left out.
    if (!drum && hz >= rate / 2.0) return;
    const double total = percussive ? tail : held + env.release;
    // At most one trip round the buffer, so a note cannot overlap itself.
    const size_t count = std::min(n, static_cast<size_t>(total * rate));

    // The phases start apart so that the pad's three saws do not begin in step. low and low2 are
    // filter memories, fresh for each note.
    double phase = 0, phase2 = 0.33, phase3 = 0.66, low = 0, low2 = 0;
    const double dt = hz / rate;
    const double secondsPerSample = 1.0 / rate;
    // Rounding can put a note just before the end at exactly n, which the remainder moves to
    // sample 0. n must not be 0 here; RenderSong returns early for an empty clip.
    size_t at = start % n;
    for (size_t k = 0; k < count; ++k, at = at + 1 < n ? at + 1 : 0) {
        const double t = static_cast<double>(k) * secondsPerSample;
        double v = 0;
        if (instrument == Instrument::Lead) {
            // A narrow pulse with a vibrato that sets in after the attack.
            double vib = 1 + 0.006 * std::sin(TAU * 5.5 * t) * std::min(1.0, t / 0.25);
            Advance(phase, dt * vib);
            v = 0.6 * Pulse(phase, dt, 0.25) * env.At(t, held);
        } else if (instrument == Instrument::Brass) {
            // A saw whose brightness opens with the attack (a one-pole low-pass).
            Advance(phase, dt);
            // The filter coefficient climbs from 0.05 to 0.55 over the first 0.08 s.
            double cut = std::min(1.0, 0.05 + 0.5 * std::min(1.0, t / 0.08));
            low += cut * (Saw(phase, dt) - low);
            v = 0.7 * low * env.At(t, held);
        } else if (instrument == Instrument::Bass) {
            Advance(phase, dt);
            v = (0.7 * Triangle(phase) + 0.3 * std::sin(TAU * phase)) * env.At(t, held);
        } else if (instrument == Instrument::Pad) {
            // Three slightly detuned saws, darkened.
            Advance(phase, dt);
            Advance(phase2, dt * 1.004);
            Advance(phase3, dt * 0.996);
            double raw = (Saw(phase, dt) + Saw(phase2, dt) + Saw(phase3, dt)) / 3;
            low += 0.08 * (raw - low);
            v = 0.8 * low * env.At(t, held);
        } else if (instrument == Instrument::Pluck) {
            Advance(phase, dt);
            // The 3 ms ramp softens the onset, and the decay brings the level to about 0.015 by
            // the end of the 0.6 s tail.
            v = (std::sin(TAU * phase) + 0.3 * std::sin(2 * TAU * phase)) * std::exp(-t * 7) *
                std::min(1.0, t / 0.003);
        } else if (instrument == Instrument::Kick) {
            // A falling thump.
            Advance(phase, (45 + 90 * std::exp(-t * 30)) / rate);
            // The pitch above falls from 135 Hz toward 45 Hz and is about 49.5 Hz after 0.1 s. By
            // the end of the tail the level is near 0.02, so the cut is small.
            v = std::sin(TAU * phase) * std::exp(-t * 11);
        } else if (instrument == Instrument::Snare) {
            Advance(phase, 185.0 / rate);
            double rattle = noise();
            low += 0.5 * (rattle - low);
            // The tone dies away faster than the rattle, leaving mostly noise at the end.
            v = (0.5 * low * std::exp(-t * 16) + 0.4 * std::sin(TAU * phase) * std::exp(-t * 28));
        } else if (instrument == Instrument::Hat) {
            // High-passed noise: white noise minus its low part.
            double white = noise();
            low2 += 0.3 * (white - low2);
            v = 0.5 * (white - low2) * std::exp(-t * 60);
        }
        // Added, not assigned: chords, tracks and wrapped tails share these samples. The sum may
        // pass 1 until RenderSong scales it.
        out[at] += static_cast<float>(v * volume);
    }
}

}  // namespace

double MidiToHz(int midi) {
    // Note 69 is the A at 440 Hz and every 12 steps double the frequency, so 57 gives 220 Hz and
    // 60 about 261.6 Hz.
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

bool IsInstrument(const std::string& name) {
    return std::any_of(std::begin(INSTRUMENTS), std::end(INSTRUMENTS),
                       [&](const char* i) { return name == i; });
}

// Walks the tokens with a running beat. "C4 E4:0.5 G4+B4 r:2" puts 60 at beat 0, 64 at beat 1, and
// 67 and 71 together at 1.5; the rest runs from 2 to 4, so lengthBeats is 4. lengthBeats is
// written only on success.
std::optional<std::vector<Note>> ParseNotes(const std::string& text, double& lengthBeats,
                                            std::string& error) {
    std::vector<Note> notes;
    std::istringstream in(text);
    std::string token;
    double beat = 0, length = 1;
    while (in >> token) {
        if (token == "|") continue;
        std::string pitch = token;
        if (size_t colon = token.find(':'); colon != std::string::npos) {
            pitch = token.substr(0, colon);
            std::string beats = token.substr(colon + 1);
            char* end = nullptr;
            double value = std::strtod(beats.c_str(), &end);
            // strtod also reads "inf" and "nan" and stops quietly at trailing text, so the value
            // must be finite and the whole text used up. Empty text needs its own test because it
            // too leaves end at the terminator.
            if (beats.empty() || *end != '\0' || !std::isfinite(value) || value <= 0 ||
                value > 64) {
                error = "bad note length in \"" + token + "\"";
                return std::nullopt;
            }
            // Rests set the running length too: in "C4:2 r:0.5 D4" the last note lasts half a
            // beat.
            length = value;
        }
        // Only a lone "r" rests. Inside a chord it is read as a pitch and refused, as is the empty
        // part in "C4+".
        if (pitch != "r") {
            std::vector<int> chord;
            for (size_t from = 0;;) {
                size_t plus = pitch.find('+', from);
                std::string part =
                    pitch.substr(from, plus == std::string::npos ? std::string::npos : plus - from);
                int midi = part == "x" ? DRUM_MIDI : ParsePitch(part);
                if (midi < 0) {
                    error = "bad pitch in \"" + token + "\"";
                    return std::nullopt;
                }
                chord.push_back(midi);
                if (plus == std::string::npos) break;
                from = plus + 1;
            }
            if (chord.empty()) {
                error = "bad note \"" + token + "\"";
                return std::nullopt;
            }
            for (int midi : chord) notes.push_back({beat, length, midi});
            // Counts single pitches, so a chord of three uses up three; rests use none.
            if (notes.size() > MAX_NOTES_PER_TRACK) {
                error = "too many notes";
                return std::nullopt;
            }
        }
        beat += length;
    }
    lengthBeats = beat;
    return notes;
}

std::optional<Song> ParseSong(const std::string& text, const std::string& file,
                              std::string& error) {
    auto fail = [&](const std::string& why) {
        error = file + ": " + why;
        return std::nullopt;
    };
    // With exceptions turned off, broken JSON comes back as a discarded value, tested on the next
    // line.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    Song song;
    song.name = file;
    // A missing key and a value of the wrong type both give the fallback without an error.
    auto number = [&](const char* key, double fallback) {
        auto it = j.find(key);
        return it != j.end() && it->is_number() ? it->get<double>() : fallback;
    };
    song.tempo = number("tempo", 120);
    double beatsPerBar = number("beatsPerBar", 4), bars = number("bars", 4);
    // The ranges are checked before the casts to int and before lengthSeconds divides by the
    // tempo.
    if (!(song.tempo >= MIN_TEMPO && song.tempo <= MAX_TEMPO)) return fail("tempo out of range");
    if (!(beatsPerBar >= 1 && beatsPerBar <= 16) || !(bars >= 1 && bars <= MAX_BARS))
        return fail("bars out of range");
    // Fractions are cut off: 4.5 bars become 4.
    song.beatsPerBar = static_cast<int>(beatsPerBar);
    song.bars = static_cast<int>(bars);
    // Values within their own limits can still be too long together: 256 bars of 4 beats at tempo
    // 400 last 153.6 s.
    if (song.lengthSeconds() > MAX_SONG_SECONDS)
        return fail("longer than " + std::to_string(int(MAX_SONG_SECONDS)) + " s");
    auto tracks = j.find("tracks");
    if (tracks == j.end() || !tracks->is_array() || tracks->empty() || tracks->size() > MAX_TRACKS)
        return fail("needs 1 to " + std::to_string(MAX_TRACKS) + " tracks");
    for (size_t i = 0; i < tracks->size(); ++i) {
        const auto& t = (*tracks)[i];
        std::string where = "track " + std::to_string(i) + ": ";
        if (!t.is_object()) return fail(where + "not an object");
        SongTrack track;
        track.instrument = t.value("instrument", std::string());
        if (!IsInstrument(track.instrument))
            return fail(where + "unknown instrument \"" + track.instrument + "\"");
        auto volume = t.find("volume");
        if (volume != t.end()) {
            if (!volume->is_number() || !(volume->get<double>() >= 0 && volume->get<double>() <= 1))
                return fail(where + "volume must be in [0, 1]");
            track.volume = volume->get<float>();
        }
        auto notes = t.find("notes");
        if (notes == t.end() || !notes->is_string()) return fail(where + "no notes");
        std::string noteError;
        auto parsed = ParseNotes(notes->get<std::string>(), track.lengthBeats, noteError);
        if (!parsed) return fail(where + noteError);
        // Empty text or bare bar marks parse without error but take no time. A track of rests
        // alone passes.
        if (track.lengthBeats <= 0) return fail(where + "no notes");
        track.notes = std::move(*parsed);
        song.tracks.push_back(std::move(track));
    }
    return song;
}

AudioClip RenderSong(const Song& song, int sampleRate) {
    AudioClip clip;
    clip.name = song.name;
    clip.sampleRate = sampleRate;
    clip.seamlessLoop = true;
    // 8 bars of 4 beats at tempo 132 last about 14.55 s, which is 320727 samples at a rate of
    // 22050.
    clip.samples.assign(static_cast<size_t>(std::llround(song.lengthSeconds() * sampleRate)), 0.0f);
    if (clip.samples.empty()) return clip;
    const double secondsPerBeat = 60.0 / song.tempo;
    const double songBeats = song.lengthBeats();
    std::minstd_rand rng(12345);  // the same noise on every run: the song sounds the same
    for (const SongTrack& track : song.tracks) {
        // The repeat loop advances by this length, so 0 would keep it running forever.
        if (track.lengthBeats <= 0) continue;
        const Instrument instrument = InstrumentOf(track.instrument);
        for (double offset = 0; offset < songBeats; offset += track.lengthBeats) {
            // Works on a copy, since each pass shifts the same notes by another offset: an 8-beat
            // track in a 32-beat song plays at 0, 8, 16 and 24.
            for (Note note : track.notes) {
                note.beat += offset;
                // Stopping at the first late note relies on the notes being in order of start, as
                // ParseNotes leaves them. A note that starts in time but lasts past the end is
                // kept and wraps.
                if (note.beat >= songBeats) break;
                RenderNote(instrument, note, secondsPerBeat, track.volume, sampleRate, rng,
                           clip.samples);
            }
        }
    }
    float peak = 0;
    for (float v : clip.samples) peak = std::max(peak, std::fabs(v));
    // Silence is left alone, as there is no peak to divide by. A peak of 1.8 halves every sample,
    // so track volumes set the balance between tracks, not the loudness of the clip.
    if (peak > 0)
        for (float& v : clip.samples) v *= 0.9f / peak;
    return clip;
}

}  // namespace engine
