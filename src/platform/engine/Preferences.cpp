/*
 * Keeps settings as a JSON object in memory and mirrors them to a file. The constructor loads the
 * file once, getters read memory only, and every setter rewrites the whole file through Save. With
 * an empty path nothing is read or written, and the values last only as long as the object.
 */
#include "platform/engine/Preferences.h"

#include <cstdlib>
#include <fstream>

#include "platform/engine/Log.h"
#include "platform/engine/UserPaths.h"

namespace engine {

Preferences::Preferences(std::filesystem::path file) : file_(std::move(file)) { Load(); }

std::filesystem::path Preferences::DefaultFile() { return UserConfigDir() / "prefs.json"; }

void Preferences::Load() {
    if (file_.empty()) return;
    std::ifstream in(file_);
    // A file that cannot be opened, as on a first run, gives no warning.
    if (!in) return;
    nlohmann::json parsed = nlohmann::json::parse(in, nullptr, /*allow_exceptions=*/false);
    // Malformed JSON yields a discarded value instead of an exception. That is not an object
    // either, so it also ends in the warning.
    if (parsed.is_object()) {
        values_ = std::move(parsed);
    } else {
        Log::Warning("preferences file " + file_.string() + " is not a JSON object; starting empty");
    }
}

void Preferences::Save() const {
    if (file_.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(file_.parent_path(), ec);
    // Write beside and rename, so a crash mid-write never leaves a truncated file.
    std::filesystem::path temp = file_;
    temp += ".tmp";
    {
        // The enclosing block closes the stream, and so flushes it, before the rename.
        std::ofstream out(temp, std::ios::trunc);
        if (!out) {
            Log::Warning("cannot write preferences file " + file_.string());
            return;
        }
        out << values_.dump(2);
    }
    std::filesystem::rename(temp, file_, ec);
    if (ec) Log::Warning("cannot replace preferences file " + file_.string() + ": " + ec.message());
}

bool Preferences::HasKey(const std::string& key) const { return values_.contains(key); }

void Preferences::DeleteKey(const std::string& key) {
    // erase returns how many entries it removed, so an unknown key causes no write.
    if (values_.erase(key)) Save();
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) const {
    auto it = values_.find(key);
    return it != values_.end() && it->is_string() ? it->get<std::string>() : fallback;
}

int Preferences::GetInt(const std::string& key, int fallback) const {
    auto it = values_.find(key);
    // Any JSON number counts: a stored 2.7 reads as 2, while the string "2" gives the fallback.
    return it != values_.end() && it->is_number() ? it->get<int>() : fallback;
}

float Preferences::GetFloat(const std::string& key, float fallback) const {
    auto it = values_.find(key);
    return it != values_.end() && it->is_number() ? it->get<float>() : fallback;
}

void Preferences::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
    Save();
}

void Preferences::SetInt(const std::string& key, int value) {
    values_[key] = value;
    Save();
}

void Preferences::SetFloat(const std::string& key, float value) {
    values_[key] = value;
    Save();
}

}  // namespace engine
