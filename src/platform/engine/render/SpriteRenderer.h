#pragma once
// Draws a sprite at its object's world position, rotation and scale. Template fields:
//   sprite        resource path of the picture ("2D Tank Controller/Sprites/T-50 Hull")
//   color         tint and alpha ([r,g,b,a] or "#RRGGBBAA")
//   sortingLayer  one of SortingLayers::NAMES; sortingOrder inside it (lower first)
//   flipX, flipY  mirror the picture
//   size          world size [w, h]; [0, 0] = the picture's pixels / pixelsPerUnit
//   pixelsPerUnit how many sprite pixels make one world unit (100)

#include <memory>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/render/SpriteSlot.h"

namespace engine {

class Sprite;

class SpriteRenderer : public Component {
public:
    std::string sprite;
    Color color = Color::White();
    std::string sortingLayer = "Default";
    int sortingOrder = 0;
    bool flipX = false, flipY = false;
    Vector2 size{0, 0};
    float pixelsPerUnit = 100;

    // Replaces the picture at run time (a rank badge, a rendered icon); clears `sprite`'s file.
    void SetSprite(std::shared_ptr<Sprite> s);
    // The picture, loaded from `sprite` on first use (placeholder when missing).
    std::shared_ptr<Sprite> ResolveSprite();
    // World size of the drawn rectangle (before the object's scale).
    Vector2 WorldSize();

private:
    SpriteSlot slot_;
};

}  // namespace engine
