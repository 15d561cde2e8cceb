/*
 * Supplies the data for drawing a line: its points converted to world space and the sprite
 * stretched along it.
 */
#include "platform/engine/render/LineRenderer.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/render/Sprite.h"

namespace engine {

TANKS_COMPONENT(LineRenderer) {
    fields.Add("points", &LineRenderer::points);
    fields.Add("useWorldSpace", &LineRenderer::useWorldSpace);
    fields.Add("startWidth", &LineRenderer::startWidth);
    fields.Add("endWidth", &LineRenderer::endWidth);
    fields.Add("color", &LineRenderer::color);
    fields.Add("texture", &LineRenderer::texture);
    fields.Add("sortingLayer", &LineRenderer::sortingLayer);
    fields.Add("sortingOrder", &LineRenderer::sortingOrder);
}

std::vector<Vector2> LineRenderer::WorldPoints() const {
    std::vector<Vector2> out;
    out.reserve(points.size());
    // Depth is dropped in both cases; only local points go through the transform, so world points
    // stay put when the object moves.
    for (const Vector3& p : points) out.push_back(useWorldSpace ? p.xy() : transform().TransformPoint(p.xy()));
    return out;
}

std::shared_ptr<Sprite> LineRenderer::ResolveTexture() {
    return slot_.Resolve(engine().resources(), texture);
}

}  // namespace engine
