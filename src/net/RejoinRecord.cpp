/*
 * Keeps one rejoin record as JSON text under a single preference key. Save overwrites it, and Load
 * returns it only while it is valid by the engine's Unix clock, dropping anything else through
 * Clear.
 */
#include "net/RejoinRecord.h"

#include <nlohmann/json.hpp>

#include "platform/engine/Engine.h"
#include "platform/engine/Preferences.h"

std::optional<RejoinRecord> RejoinRecord::Load(engine::Engine& engine) {
    engine::Preferences& prefs = engine.preferences();
    if (!prefs.HasKey(PREFERENCE_KEY)) return std::nullopt;
    // With exceptions off, broken text gives a discarded value that is not an object, so r stays
    // empty and fails Valid below.
    nlohmann::json j = nlohmann::json::parse(prefs.GetString(PREFERENCE_KEY), nullptr, false);
    RejoinRecord r;
    // A record this build did not write (another version, an edited file) is no record.
    if (j.is_object()) try {
        r.room = j.value("room", std::string());
        r.token = j.value("token", std::string());
        r.nickName = j.value("name", std::string());
        r.seenAtMs = j.value("seen", int64_t{0});
        r.graceMs = j.value("grace", int32_t{0});
        r.automatic = j.value("auto", false);
    } catch (const nlohmann::json::exception&) {
        // A field of the wrong type throws after earlier ones were filled; starting over empty
        // keeps a half-read record from passing as valid.
        r = RejoinRecord{};
    }
    if (!r.Valid(engine.UnixMillis())) {
        Clear(engine);
        return std::nullopt;
    }
    return r;
}

void RejoinRecord::Save(engine::Engine& engine) const {
    nlohmann::json j{{"room", room}, {"token", token}, {"name", nickName}, {"seen", seenAtMs}, {"grace", graceMs},
                     {"auto", automatic}};
    engine.preferences().SetString(PREFERENCE_KEY, j.dump());
}

void RejoinRecord::Clear(engine::Engine& engine) {
    if (engine.preferences().HasKey(PREFERENCE_KEY)) engine.preferences().DeleteKey(PREFERENCE_KEY);
}
