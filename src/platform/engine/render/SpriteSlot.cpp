/*
 * Keeps one picture with the path it was resolved for, so Resolve goes to Sprite::Load only when
 * nothing is held or the component's path differs.
 */
#include "platform/engine/render/SpriteSlot.h"

#include "platform/engine/render/Sprite.h"

namespace engine {

void SpriteSlot::Set(std::shared_ptr<Sprite> sprite, std::string& path) {
    loaded_ = std::move(sprite);
    // A null sprite empties the field too, so the next Resolve returns null instead of loading the
    // old path.
    path = loaded_ ? loaded_->path() : std::string();
    loadedPath_ = path;
}

std::shared_ptr<Sprite> SpriteSlot::Resolve(Resources& resources, const std::string& path) {
    if (loaded_ && loadedPath_ == path) return loaded_;
    if (path.empty()) {
        loaded_ = nullptr;
        loadedPath_.clear();
        return nullptr;
    }
    loaded_ = Sprite::Load(resources, path);
    loadedPath_ = path;
    return loaded_;
}

}  // namespace engine
