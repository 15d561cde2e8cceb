/*
 * Registers the component's template fields and works out which picture it shows and its size in
 * the world. SetSprite updates the slot and the `sprite` field together; changing the field alone
 * makes the next ResolveSprite load the new path.
 */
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

void SpriteRenderer::SetSprite(std::shared_ptr<Sprite> s) { slot_.Set(std::move(s), sprite); }

std::shared_ptr<Sprite> SpriteRenderer::ResolveSprite() { return slot_.Resolve(engine().resources(), sprite); }

Vector2 SpriteRenderer::WorldSize() {
    // Both sides must be positive: [2, 0] counts as unset and the picture decides.
    if (size.x > 0 && size.y > 0) return size;
    auto s = ResolveSprite();
    if (!s) return {0, 0};
    // Guards the division; at 100 a picture 256 pixels wide measures 2.56 units.
    float ppu = pixelsPerUnit > 0 ? pixelsPerUnit : 100;
    return {s->width() / ppu, s->height() / ppu};
}

}  // namespace engine
