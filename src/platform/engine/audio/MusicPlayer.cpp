/*
 * Turns a song file into a looping voice on the music bus and hands that voice the current volume
 * on each update. Load parses and renders a song on first use and afterwards takes the clip from
 * the engine's library. voice_ is 0 while nothing plays, and failed_ stops further attempts after
 * a load that gave no clip.
 */
#include "platform/engine/audio/MusicPlayer.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/engine/audio/ClipLibrary.h"
#include "platform/engine/audio/Mixer.h"
#include "platform/engine/audio/Song.h"

namespace engine {

namespace {
// Music needs less than the effects' rate: half of it keeps a minute of song near 5 MB.
constexpr int MUSIC_SAMPLE_RATE = Mixer::SAMPLE_RATE / 2;
// Keeps song keys apart from the built-in sound names in the same library.
constexpr const char* CACHE_PREFIX = "music:";
}  // namespace

TANKS_COMPONENT(MusicPlayer) {
    fields.Add("song", &MusicPlayer::song);
    fields.Add("volume", &MusicPlayer::volume);
}

std::shared_ptr<const AudioClip> MusicPlayer::Load(Engine& engine, const std::string& path) {
    ClipLibrary& library = ClipLibrary::Of(engine);
    const std::string key = CACHE_PREFIX + Resources::NormalizePath(path);
    // Has comes first because Find would log a song not rendered yet as missing.
    if (library.Has(key)) return library.Find(key);
    auto text = engine.resources().ReadAssetText(std::filesystem::path("resources") /
                                                 (Resources::NormalizePath(path) + ".json"));
    if (!text) {
        Log::Warning("Song not found: \"" + path + "\"");
        return nullptr;
    }
    std::string error;
    auto parsed = ParseSong(*text, path, error);
    if (!parsed) {
        Log::Error("Song " + error);
        return nullptr;
    }
    auto clip = std::make_shared<AudioClip>(RenderSong(*parsed, MUSIC_SAMPLE_RATE));
    clip->name = key;
    library.Add(clip);
    return clip;
}

void MusicPlayer::Update() {
    Mixer& mixer = Mixer::Of(engine());
    if (voice_) {
        mixer.SetVolume(voice_, volume);
        return;
    }
    // Having no output is not a failure: the next update asks again.
    if (failed_ || song.empty() || !mixer.outputAttached()) return;
    auto clip = Load(engine(), song);
    if (!clip) {
        failed_ = true;
        return;
    }
    voice_ = mixer.Play(clip, volume, 1, true, AudioBus::Music);
}

void MusicPlayer::Stop() {
    if (voice_) Mixer::Of(engine()).Stop(voice_);
    // With the id cleared, a second Stop does nothing, and a later Update starts the song from its
    // beginning.
    voice_ = 0;
}

void MusicPlayer::OnDisable() {
    Stop();
}
void MusicPlayer::OnDestroy() {
    Stop();
}

}  // namespace engine
