#include "tank/DisplayOverlap.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectBatch.h"

TANKS_COMPONENT(DisplayOverlap) {}

namespace {

engine::GameObject* DisplayOf(engine::GameObject& element, const char* tag) {
    for (engine::Transform* t = &element.transform(); t; t = t->parent())
        if (t->gameObject().tag == tag) return &t->gameObject();
    return nullptr;
}

}  // namespace

void DisplayOverlap::Measure(engine::Canvas& canvas, const char* displayTag) {
    elements_.clear();
    engine::ui::RectBatch rects;
    for (const auto& item : engine::ui::DrawList(canvas)) {
        engine::GameObject& element = item.graphic->gameObject();
        if (engine::GameObject* display = DisplayOf(element, displayTag))
            elements_.push_back({rects.Of(element), display});
    }
    frame_ = time().frameCount;
    structure_ = canvas.gameObject().subtreeChanges();
    canvas_ = &canvas;
}

engine::GameObject* DisplayOverlap::DisplayAt(engine::Canvas& canvas, engine::Vector2 point, const char* displayTag) {
    if (frame_ != time().frameCount || structure_ != canvas.gameObject().subtreeChanges() || canvas_ != &canvas)
        Measure(canvas, displayTag);
    for (const Element& e : elements_)
        if (e.rect.Contains(point)) return e.display;
    return nullptr;
}
