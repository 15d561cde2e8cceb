#pragma once
// Fades and locks a whole subtree: `alpha` multiplies into every graphic below, `interactable`
// false disables every control below, `blocksRaycasts` false lets the pointer pass through.

#include "platform/engine/Component.h"

namespace engine {

class GameObject;

class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;

    // Products and conjunctions over every group from `object` up to its canvas.
    static float AlphaOf(const GameObject& object);
    static bool InteractableOf(const GameObject& object);
    static bool BlocksRaycastsOf(const GameObject& object);
};

}  // namespace engine
