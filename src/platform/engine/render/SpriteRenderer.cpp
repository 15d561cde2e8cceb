#include "platform/engine/render/SpriteRenderer.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/render/Sprite.h"

namespace engine {

TANKS_COMPONENT(SpriteRenderer) {
    fields.Add("sprite", &SpriteRenderer::sprite);
    fields.Add("color", &SpriteRenderer::color);
    fields.Add("sortingLayer", &SpriteRenderer::sortingLayer);
    fields.Add("sortingOrder", &SpriteRenderer::sortingOrder);
    fields.Add("flipX", &SpriteRenderer::flipX);
    fields.Add("flipY", &SpriteRenderer::flipY);
    fields.Add("size", &SpriteRenderer::size);
    fields.Add("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit);
}

void SpriteRenderer::SetSprite(std::shared_ptr<Sprite> s) {
    loaded_ = std::move(s);
    sprite = loaded_ ? loaded_->path() : std::string();
    loadedPath_ = sprite;
}

std::shared_ptr<Sprite> SpriteRenderer::ResolveSprite() {
    if (loaded_ && loadedPath_ == sprite) return loaded_;
    if (sprite.empty()) {
        loaded_ = nullptr;
        loadedPath_.clear();
        return nullptr;
    }
    loaded_ = Sprite::Load(engine().resources(), sprite);
    loadedPath_ = sprite;
    return loaded_;
}

Vector2 SpriteRenderer::WorldSize() {
    if (size.x > 0 && size.y > 0) return size;
    auto s = ResolveSprite();
    if (!s) return {0, 0};
    float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    return {s->width() / ppu, s->height() / ppu};
}

}  // namespace engine
