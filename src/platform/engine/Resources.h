#pragma once
// Resources by path under assets/resources/ ("2D Tank Controller/Shells/AP", "T-50",
// "Ranks\\Ранг-0"; a backslash counts as a slash). Object templates are <path>.json; other
// modules (sprites, sounds) find their files through FindFile and cache what they build.
// A missing resource returns null and writes one log line.

#include <any>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/physics/PhysicsSettings.h"

namespace engine {

class Resources {
public:
    Resources(std::filesystem::path assetDir, const PhysicsSettings& physics);

    static std::string NormalizePath(std::string path);

    const std::filesystem::path& assetDir() const { return assetDir_; }
    std::filesystem::path resourceDir() const { return assetDir_ / "resources"; }

    // Object template at resources/<path>.json; cached. Null (and one log line) when missing
    // or invalid.
    std::shared_ptr<const Template> LoadTemplate(const std::string& path);
    // Like LoadTemplate but silent when the file does not exist (still logs invalid files).
    std::shared_ptr<const Template> TryLoadTemplate(const std::string& path);
    bool Exists(const std::string& path, const std::vector<std::string>& extensions) const;
    // Scene file assets/scenes/<name>.json; null when absent (silently) or invalid (logged).
    std::shared_ptr<const Template> LoadSceneFile(const std::string& name);

    // resources/<path> with the first extension that exists (".svg", ".png", ...).
    std::optional<std::filesystem::path> FindFile(const std::string& path,
                                                  const std::vector<std::string>& extensions) const;
    // Whole text of a file relative to the asset folder.
    std::optional<std::string> ReadAssetText(const std::filesystem::path& relative) const;

    // A cache other modules use for what they build from files (textures, clips).
    template <class T>
    std::shared_ptr<T> Cached(const std::string& key, const std::function<std::shared_ptr<T>()>& make) {
        auto it = cache_.find(key);
        if (it != cache_.end()) return std::any_cast<std::shared_ptr<T>>(it->second);
        std::shared_ptr<T> made = make();
        cache_[key] = made;
        return made;
    }

    // Parses template text directly (tests, tools).
    std::shared_ptr<const Template> ParseTemplateText(const std::string& text, const std::string& file,
                                                      std::string& error);

private:
    std::shared_ptr<const Template> Load(const std::string& path, bool logMissing);
    TemplateParser MakeParser();

    std::filesystem::path assetDir_;
    const PhysicsSettings& physics_;
    std::map<std::string, std::shared_ptr<const Template>> templates_;
    std::vector<std::string> loading_;  // guards against a template that includes itself
    std::map<std::string, std::any> cache_;
};

}  // namespace engine
