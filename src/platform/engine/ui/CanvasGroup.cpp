/*
 * Combines the CanvasGroups on an object and on its ancestors: alphas multiply, and one enabled
 * group that refuses input refuses it for everything below. Nothing is stored, so a changed group
 * counts from the next query.
 */
#include "platform/engine/ui/CanvasGroup.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/Graphic.h"

namespace engine {

TANKS_COMPONENT(CanvasGroup) {
    fields.Add("alpha", &CanvasGroup::alpha);
    fields.Add("interactable", &CanvasGroup::interactable);
    fields.Add("blocksRaycasts", &CanvasGroup::blocksRaycasts);
}

float CanvasGroup::AlphaOf(const GameObject& object) {
    float a = 1;
    // The walk starts at the object itself and runs to the top of the hierarchy. Two groups at 0.5
    // give 0.25.
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        for (CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
            if (g->enabled()) a *= math::Clamp01(g->alpha);
    }
    return a;
}

bool CanvasGroup::InteractableOf(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        for (CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
            if (g->enabled() && !g->interactable) return false;
    }
    return true;
}

bool CanvasGroup::BlocksRaycastsOf(const GameObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        for (CanvasGroup* g : t->gameObject().GetComponents<CanvasGroup>())
            if (g->enabled() && !g->blocksRaycasts) return false;
    }
    return true;
}

Color Graphic::EffectiveColor() const {
    Color c{color.r * stateTint.r, color.g * stateTint.g, color.b * stateTint.b, color.a * stateTint.a};
    // A colour alpha of 0.8 with an untinted state, a group product of 0.5 and an animator alpha
    // of 0.5 ends at 0.2.
    c.a *= CanvasGroup::AlphaOf(gameObject()) * animatorAlpha;
    c.a = math::Clamp01(c.a);
    return c;
}

}  // namespace engine
