#pragma once
// A textured strip through a list of points (the tank's aim line). Template fields:
//   points         [[x, y, z], ...] in world space, or local to the object when !useWorldSpace
//   startWidth, endWidth  world units
//   color          tint and alpha
//   texture        optional resource path of the picture stretched along the line
//                  ("Textures/UI/LineAttack")
//   sortingLayer, sortingOrder

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/render/SpriteSlot.h"

namespace engine {

class Sprite;

class LineRenderer : public Component {
public:
    std::vector<Vector3> points;
    bool useWorldSpace = true;
    float startWidth = 0.1f, endWidth = 0.1f;
    Color color = Color::White();
    std::string texture;
    std::string sortingLayer = "Overlay";
    int sortingOrder = 0;

    void SetPosition(int index, Vector3 p) {
        if (index >= 0 && index < static_cast<int>(points.size())) points[index] = p;
    }
    void SetPositionCount(int n) { points.resize(static_cast<size_t>(std::max(0, n))); }
    // Points in world space.
    std::vector<Vector2> WorldPoints() const;
    std::shared_ptr<Sprite> ResolveTexture();

private:
    SpriteSlot slot_;
};

}  // namespace engine
