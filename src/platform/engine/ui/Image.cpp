/*
 * Lists the fields a template may set on an Image and routes both sources of its picture, a Sprite
 * given by code and the path in `sprite`, through the same slot_, so the two share one state.
 */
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

void Image::SetSprite(std::shared_ptr<Sprite> s) { slot_.Set(std::move(s), sprite); }

std::shared_ptr<Sprite> Image::ResolveSprite() { return slot_.Resolve(engine().resources(), sprite); }

}  // namespace engine
