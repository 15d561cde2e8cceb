#pragma once
// A one-line text box. Clicking it selects it (Engine::selectedUiElement, which the tank's
// fire check consults); while selected it takes typed UTF-8 text, Backspace deletes the last
// character, Return runs onEndEdit with the text and deselects, Tab and Shift+Tab select the
// next or previous field under the same parent (its form), round the end. The EventSystem
// delivers these keys and the text. The text shows on one line; an entry longer than the
// field shows its end, and nothing is drawn outside the text's rectangle. Template fields:
// Selectable's,
//   text, contentType ("Standard" or "Password"), asteriskChar ("*"), characterLimit
//   (characters, 0 = none), textComponent (the child Text that shows it), placeholder (a
//   child shown while empty), onValueChanged, onEndEdit.
// The shown text never carries rich-text tags: what the player types is shown as typed.
// The limit counts characters (UTF-8 code points), not bytes: 20 Cyrillic letters fit where 20
// Latin ones do. Typing cut at the limit is shown: the text takes `cutColor` for
// CUT_SHOWN_SECONDS, so the player sees why the last letters did not appear.
//
// A field takes only what was typed after it took the focus: a field that code focuses in
// answer to a key (Enter opens the battle chat) does not also take that key, whichever runs
// first in the frame, the code or the EventSystem.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/Handle.h"
#include "platform/engine/ui/Selectable.h"
#include "platform/engine/ui/UiEvent.h"
#include "platform/engine/ui/Text.h"

namespace engine {

class Engine;
struct InputEvent;

class InputField : public Selectable {
public:
    std::string text;
    std::string contentType = "Standard";
    std::string asteriskChar = "*";
    int characterLimit = 0;
    static constexpr double CUT_SHOWN_SECONDS = 0.8;
    Color cutColor{0.85f, 0.2f, 0.2f, 1};
    Handle<Text> textComponent;
    Handle<GameObject> placeholder;
    UiEvent onValueChanged;
    UiEvent onEndEdit;

    bool password() const { return contentType == "Password"; }
    bool isFocused() const;
    // Takes the focus; the input events fed up to `afterSequence` (default: every one fed so
    // far) stay out of the field.
    void Select();
    void Select(uint64_t afterSequence);
    // Whether the event came after the field took the focus.
    bool TakesEvent(const InputEvent& e) const;
    void Deselect();
    // What the text component shows: the text, or one mask character per character.
    std::string DisplayText() const;
    // Appends typed text (respecting the limit); Backspace removes one UTF-8 character.
    void Append(const std::string& utf8);
    void Backspace();
    void Submit();
    // Selects the field `step` places on among the interactable fields of the same parent, in
    // hierarchy order, wrapping round (Tab: 1, Shift+Tab: -1); the field focused takes what
    // came after `afterSequence` (default: after every event fed so far).
    void MoveFocus(int step);
    void MoveFocus(int step, uint64_t afterSequence);
    // Whether the caret is in its visible half of the blink (renderer).
    bool caretVisible() const;
    // Whether the text shows that typing was cut at the limit just now.
    bool cutShown() const;

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

private:
    void Changed();
    double focusTime_ = 0;
    double cutTime_ = -1;
    std::optional<Color> textColor_;  // the text component's own colour, while a cut is shown
    uint64_t focusAfter_ = 0;
};

// The input field that has the keyboard focus and can take typing, or null: while there is
// one, the keys are the player's typing, not the game's controls.
InputField* FocusedInputField(Engine& engine);

namespace utf8 {
// Number of code points.
size_t Length(const std::string& s);
// Removes the last code point.
void PopBack(std::string& s);
// The first `n` code points.
std::string Prefix(const std::string& s, size_t n);
// Without white space (and invisible spacing: no-break and zero-width spaces, byte order
// marks) at either end.
std::string TrimSpace(const std::string& s);
}  // namespace utf8

}  // namespace engine
