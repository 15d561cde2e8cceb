#pragma once
// The sounds of the game, synthesised on first request (no binary assets) and shared by every
// source of one engine. Names: ClipNames.h.

#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/engine/audio/AudioClip.h"

namespace engine {

class Engine;

class ClipLibrary {
public:
    static constexpr int SAMPLE_RATE = 44100;

    // The library of an engine (kept in its resource cache).
    static ClipLibrary& Of(Engine& engine);

    // The clip of that name; null (logged once per name) when there is none.
    std::shared_ptr<const AudioClip> Find(const std::string& name);
    // Makes a clip available under a name (tests, game-made sounds).
    void Add(std::shared_ptr<const AudioClip> clip);
    // Whether a clip of that name was made or added already (no synthesis, no log line).
    bool Has(const std::string& name) const { return clips_.count(name) != 0; }
    static bool IsBuiltIn(const std::string& name);

private:
    std::shared_ptr<const AudioClip> Synthesise(const std::string& name);
    std::map<std::string, std::shared_ptr<const AudioClip>> clips_;
    std::set<std::string> missingLogged_;
};

}  // namespace engine
