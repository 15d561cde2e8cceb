#pragma once
// Per-device key-value preferences ("name", "music", "transparent", "hardware", ...), kept as
// a JSON object in the user's configuration folder ($XDG_CONFIG_HOME/tanks/prefs.json, or
// ~/.config/tanks/prefs.json). Every change is written at once so nothing is lost on a crash.

#include <filesystem>
#include <string>

#include <nlohmann/json.hpp>

namespace engine {

class Preferences {
public:
    // An empty path keeps the preferences in memory only (tests, --headless bots).
    explicit Preferences(std::filesystem::path file = {});

    static std::filesystem::path DefaultFile();

    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    int GetInt(const std::string& key, int fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0.0f) const;
    void SetString(const std::string& key, const std::string& value);
    void SetInt(const std::string& key, int value);
    void SetFloat(const std::string& key, float value);
    const std::filesystem::path& File() const { return file_; }

private:
    void Load();
    void Save() const;

    std::filesystem::path file_;
    nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace engine
