#pragma once
// The picture a component names by resource path: loaded on first use, loaded again when the
// path changes, or set directly at run time (a rank badge, a camera's texture). Shared by
// sprite renderers, interface images and lines.

#include <memory>
#include <string>

namespace engine {

class Resources;
class Sprite;

class SpriteSlot {
public:
    // Shows `sprite`; `path` (the component's field) becomes its path, so Resolve keeps it.
    void Set(std::shared_ptr<Sprite> sprite, std::string& path);
    // The picture for `path`; null for an empty path, a placeholder when it cannot load.
    std::shared_ptr<Sprite> Resolve(Resources& resources, const std::string& path);

private:
    std::shared_ptr<Sprite> loaded_;
    std::string loadedPath_;
};

}  // namespace engine
