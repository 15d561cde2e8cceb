/*
 * Answers point queries from a cached list that pairs each drawn element's rectangle with its
 * display. DisplayAt refreshes the list through Measure when its stamps no longer match, then
 * scans it in drawing order and takes the first hit.
 */
#include "tank/DisplayOverlap.h"

#include <string_view>

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Time.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/RectBatch.h"

TANKS_COMPONENT(DisplayOverlap) {}

namespace {

// The display an interface element belongs to: its ancestor tagged as a display root.
engine::GameObject* DisplayOf(engine::GameObject& element, std::string_view tag) {
    // Starts at the element itself, so the nearest tagged object wins.
    for (engine::Transform* t = &element.transform(); t; t = t->parent())
        if (t->gameObject().tag == tag) return &t->gameObject();
    return nullptr;
}

}  // namespace

void DisplayOverlap::Measure(engine::Canvas& canvas, const char* displayTag) {
    elements_.clear();
    const std::string_view tag = displayTag;
    engine::ui::RectBatch rects;
    // Siblings follow each other in drawing order: their parent's display is looked up once.
    const engine::Transform* lastParent = nullptr;
    engine::GameObject* lastParentDisplay = nullptr;
    for (const auto& item : engine::ui::DrawList(canvas)) {
        engine::GameObject& element = item.graphic->gameObject();
        engine::GameObject* display = nullptr;
        if (element.tag == tag) {
            display = &element;
        } else if (const engine::Transform* parent = element.transform().parent()) {
            // A null result is remembered too: siblings outside any display also cost one walk up
            // the tree.
            if (parent != lastParent) {
                lastParent = parent;
                lastParentDisplay = DisplayOf(parent->gameObject(), tag);
            }
            display = lastParentDisplay;
        }
        if (display) elements_.push_back({rects.Of(element), display});
    }
    // These three stamps are the cache key that DisplayAt compares.
    frame_ = time().frameCount;
    structure_ = canvas.gameObject().subtreeChanges();
    canvas_ = &canvas;
}

engine::GameObject* DisplayOverlap::DisplayAt(engine::Canvas& canvas, engine::Vector2 point,
                                              const char* displayTag) {
    // canvas_ starts null, so the first call always measures. The tag is not part of the key:
    // callers sharing a canvas must pass the same one.
    if (frame_ != time().frameCount || structure_ != canvas.gameObject().subtreeChanges() ||
        canvas_ != &canvas)
        Measure(canvas, displayTag);
    for (const Element& e : elements_)
        if (e.rect.Contains(point)) return e.display;
    return nullptr;
}
