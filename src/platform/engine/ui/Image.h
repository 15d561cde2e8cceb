#pragma once
// A picture or a plain colour filling its rectangle. Template fields:
//   sprite          resource path of the picture; empty = a plain colour box
//   color
//   imageType       "Simple" or "Filled" ("type" names the component in templates)
//   fillMethod      "Horizontal", "Vertical" or "Radial360" (Filled only)
//   fillOrigin      Horizontal: 0 left, 1 right; Vertical: 0 bottom, 1 top;
//                   Radial360: 0 bottom, 1 right, 2 top, 3 left
//   fillAmount      0..1
//   fillClockwise   Radial360 direction
//   preserveAspect  keep the picture's proportions inside the rectangle
//   raycastTarget   catches the pointer

#include <memory>
#include <string>

#include "platform/engine/render/SpriteSlot.h"
#include "platform/engine/ui/Graphic.h"

namespace engine {

class Sprite;

class Image : public Graphic {
public:
    std::string sprite;
    std::string imageType = "Simple";
    std::string fillMethod = "Horizontal";
    int fillOrigin = 0;
    float fillAmount = 1;
    bool fillClockwise = true;
    bool preserveAspect = false;

    bool filled() const { return imageType == "Filled"; }
    void SetSprite(std::shared_ptr<Sprite> s);
    std::shared_ptr<Sprite> ResolveSprite();

private:
    SpriteSlot slot_;
};

}  // namespace engine
