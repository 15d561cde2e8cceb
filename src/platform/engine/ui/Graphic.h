#pragma once
// Base of the visible interface elements (Image, Text): a colour and whether the element
// catches the pointer. What is drawn is multiplied by the alpha of every CanvasGroup above it
// and by the state tint its Selectable gives it (a pressed button is darker).

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/RectTransform.h"

namespace engine {

class Graphic : public Component {
public:
    Color color = Color::White();
    bool raycastTarget = true;

    // Set each frame by a Selectable using this graphic; white otherwise.
    Color stateTint = Color::White();
    // Multiplied into the alpha by an Animator.
    float animatorAlpha = 1;

    UiRect Rect() const { return ui::RectOf(gameObject()); }
    // color × state tint, with alpha × every canvas group's alpha × the animator's.
    Color EffectiveColor() const;
};

}  // namespace engine
