#pragma once
// Base of the controls (Button, Slider, InputField): `interactable`, and the colour tint of its
// target graphic by state (normal, hovered, pressed, disabled). The EventSystem sets the
// hover and press flags. Shared template fields: interactable, targetGraphic (path of the
// object whose Image or Text is tinted; default: this object's), normalColor,
// highlightedColor, pressedColor, disabledColor.

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"
#include "platform/engine/ui/Graphic.h"

namespace engine {


class Selectable : public Component {
public:
    enum class State { Normal, Highlighted, Pressed, Disabled };

    bool interactable = true;
    Handle<Graphic> targetGraphic;
    Color normalColor = Color::White();
    Color highlightedColor{0.92f, 0.92f, 0.92f, 1};
    Color pressedColor{0.75f, 0.75f, 0.75f, 1};
    Color disabledColor{0.6f, 0.6f, 0.6f, 0.55f};

    // interactable, and no CanvasGroup above says otherwise.
    bool IsInteractable() const;
    State state() const;
    Graphic* graphic() const;

    // Set by the EventSystem.
    bool hovered = false;
    bool pressed = false;

    void LateUpdate() override;  // applies the tint
    void OnDisable() override;

    template <class C>
    static void AddSharedFields(C& fields) {
        fields.Add("interactable", &Selectable::interactable);
        fields.Add("targetGraphic", &Selectable::targetGraphic);
        fields.Add("normalColor", &Selectable::normalColor);
        fields.Add("highlightedColor", &Selectable::highlightedColor);
        fields.Add("pressedColor", &Selectable::pressedColor);
        fields.Add("disabledColor", &Selectable::disabledColor);
    }
};

}  // namespace engine
