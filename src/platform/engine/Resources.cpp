/*
 * Turns resource and scene names into files below the asset folder and parses the JSON ones into
 * templates. Template requests pass through Load, which normalizes the path, consults the cache,
 * finds the file and hands its text to a parser. That parser calls LoadTemplate again for the
 * paths a template includes, so loading is recursive and loading_ holds the chain of paths being
 * parsed. Scene files go through ReadAssetText instead and are parsed anew on each call.
 */
#include "platform/engine/Resources.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/engine/Log.h"

namespace engine {

Resources::Resources(std::filesystem::path assetDir, const PhysicsSettings& physics)
    : assetDir_(std::move(assetDir)), physics_(physics) {}

std::string Resources::NormalizePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    while (!path.empty() && path.front() == '/') path.erase(path.begin());
    return path;
}

namespace {
// A resource path may not climb out of the resource folder.
bool IsSafeRelative(const std::string& path) {
    std::filesystem::path p(path);
    // Compares whole path components, so "a/../b" is refused while a name such as "a..b" passes.
    for (auto& part : p) {
        if (part == "..") return false;
    }
    // Joining an absolute path with operator/ would discard the asset folder, so such paths are
    // refused as well.
    return !p.is_absolute();
}
}  // namespace

std::optional<std::filesystem::path> Resources::FindFile(const std::string& path,
                                                         const std::vector<std::string>& extensions) const {
    std::string normalized = NormalizePath(path);
    if (normalized.empty() || !IsSafeRelative(normalized)) return std::nullopt;
    for (auto& ext : extensions) {
        // The extension is appended to the text, not swapped in, so a dot in a name survives:
        // "Shell.v2" with ".json" becomes "Shell.v2.json". Earlier extensions win over later ones.
        std::filesystem::path candidate = resourceDir() / (normalized + ext);
        std::error_code ec;
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
    }
    return std::nullopt;
}

bool Resources::Exists(const std::string& path, const std::vector<std::string>& extensions) const {
    return FindFile(path, extensions).has_value();
}

std::optional<std::string> Resources::ReadAssetText(const std::filesystem::path& relative) const {
    if (!IsSafeRelative(relative.string())) return std::nullopt;
    std::ifstream in(assetDir_ / relative, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TemplateParser Resources::MakeParser() {
    return TemplateParser({[this](const std::string& name) { return physics_.LayerByName(name); },
                           [this](const std::string& path) { return LoadTemplate(path); }});
}

std::shared_ptr<const Template> Resources::ParseTemplateText(const std::string& text, const std::string& file,
                                                             std::string& error) {
    return MakeParser().ParseObject(text, file, error);
}

std::shared_ptr<const Template> Resources::Load(const std::string& rawPath, bool logMissing) {
    std::string path = NormalizePath(rawPath);
    // A null entry is a hit too: it marks a file that failed to parse and is returned without
    // reading or logging again.
    if (auto it = templates_.find(path); it != templates_.end()) return it->second;
    auto file = FindFile(path, {".json"});
    if (!file) {
        if (logMissing) Log::Error("resource not found: \"" + path + "\"");
        return nullptr;
    }
    // Only finished paths reach the cache, so one met again while still in loading_ means a cycle:
    // A including B including A stops here rather than recursing without end.
    if (std::find(loading_.begin(), loading_.end(), path) != loading_.end()) {
        Log::Error("template \"" + path + "\" includes itself");
        return nullptr;
    }
    std::ifstream in(*file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    loading_.push_back(path);
    std::string error;
    std::shared_ptr<Template> parsed = MakeParser().ParseObject(text.str(), file->string(), error);
    loading_.pop_back();
    if (!parsed) {
        Log::Error("invalid template: " + error);
        templates_[path] = nullptr;  // report a broken file once, not on every load
        return nullptr;
    }
    parsed->path = path;
    templates_[path] = parsed;
    return parsed;
}

std::shared_ptr<const Template> Resources::LoadTemplate(const std::string& path) { return Load(path, true); }
std::shared_ptr<const Template> Resources::TryLoadTemplate(const std::string& path) { return Load(path, false); }

std::shared_ptr<const Template> Resources::LoadSceneFile(const std::string& name) {
    std::filesystem::path relative = std::filesystem::path("scenes") / (name + ".json");
    auto text = ReadAssetText(relative);
    if (!text) return nullptr;
    std::string error;
    auto parsed = MakeParser().ParseScene(*text, (assetDir_ / relative).string(), error);
    if (!parsed) {
        Log::Error("invalid scene: " + error);
        return nullptr;
    }
    parsed->path = name;
    return parsed;
}

}  // namespace engine
