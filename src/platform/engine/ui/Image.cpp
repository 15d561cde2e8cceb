#include "platform/engine/ui/Image.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/render/Sprite.h"

namespace engine {

TANKS_COMPONENT(Image) {
    fields.Add("sprite", &Image::sprite);
    fields.Add("color", &Image::color);
    fields.Add("imageType", &Image::imageType);
    fields.Add("fillMethod", &Image::fillMethod);
    fields.Add("fillOrigin", &Image::fillOrigin);
    fields.Add("fillAmount", &Image::fillAmount);
    fields.Add("fillClockwise", &Image::fillClockwise);
    fields.Add("preserveAspect", &Image::preserveAspect);
    fields.Add("raycastTarget", &Image::raycastTarget);
}

void Image::SetSprite(std::shared_ptr<Sprite> s) {
    loaded_ = std::move(s);
    sprite = loaded_ ? loaded_->path() : std::string();
    loadedPath_ = sprite;
}

std::shared_ptr<Sprite> Image::ResolveSprite() {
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

}  // namespace engine
