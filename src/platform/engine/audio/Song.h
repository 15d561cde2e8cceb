#pragma once
// Music written as notes. A song is a few tracks, each played by one synthesised instrument;
// the sequencer renders the whole song once into a clip whose end joins its start, and the
// music player loops that clip through the mixer.
//
// Song files (resources/<path>.json):
//   {"tempo": 132, "beatsPerBar": 4, "bars": 8,
//    "tracks": [{"instrument": "lead", "volume": 0.5, "notes": "E4:0.5 G4 A4:1 r:0.5 | C5+E5:2"}]}
// A track's notes follow each other: PITCH[:BEATS], where PITCH is a note name with an octave
// ("C4" is middle C, "F#3", "Bb2"), several joined by '+' (a chord), "r" (a rest) or "x" (a
// drum hit); BEATS defaults to the previous note's length (1 at the start); '|' marks bars for
// the reader and means nothing. A track shorter than the song repeats until the song ends.
// Instruments: lead, brass, bass, pad, pluck, kick, snare, hat.

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/audio/AudioClip.h"

namespace engine {

struct Note {
    double beat = 0;   // start, beats from the start of the track
    double beats = 1;  // length
    int midi = 60;     // 60 = C4
};

struct SongTrack {
    std::string instrument;
    float volume = 0.5f;
    std::vector<Note> notes;
    double lengthBeats = 0;  // one pass of the notes, rests included
};

struct Song {
    std::string name;
    double tempo = 120;  // beats per minute
    int beatsPerBar = 4;
    int bars = 4;
    std::vector<SongTrack> tracks;

    double lengthBeats() const { return static_cast<double>(bars) * beatsPerBar; }
    double lengthSeconds() const { return lengthBeats() * 60.0 / tempo; }
};

// Song limits: what a file may ask for (a song file is content anybody can edit).
inline constexpr double MIN_TEMPO = 20, MAX_TEMPO = 400;
inline constexpr int MAX_BARS = 256;
inline constexpr double MAX_SONG_SECONDS = 120;
inline constexpr int MAX_TRACKS = 16;
inline constexpr size_t MAX_NOTES_PER_TRACK = 4096;

bool IsInstrument(const std::string& name);

// One track's note text; nullopt and `error` on a mistake.
std::optional<std::vector<Note>> ParseNotes(const std::string& text, double& lengthBeats,
                                            std::string& error);
// A whole song file; nullopt and `error` (naming `file`) on a mistake.
std::optional<Song> ParseSong(const std::string& json, const std::string& file, std::string& error);

// Renders the song, every track repeated to the song's length, into a mono clip at
// `sampleRate`. Tails of notes that ring past the end are added to the start, so the clip
// loops without a seam. The loudest sample is scaled to 0.9.
AudioClip RenderSong(const Song& song, int sampleRate);

// A note's frequency in Hz.
double MidiToHz(int midi);

}  // namespace engine
