/*
 * Edits one line of UTF-8 held in `text` and copies it to a Text component in LateUpdate. Focus is
 * not a flag of the field but the engine's selectedUiElement, so selecting one field takes the
 * focus from another. Append and Backspace change `text` and fire onValueChanged; LateUpdate then
 * shows the result, masked for a password and tinted after a cut. The utf8 helpers work by code
 * point, so that limits and deletions do not split a character.
 */
#include "platform/engine/ui/InputField.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/ui/Text.h"

namespace engine {

TANKS_COMPONENT(InputField) {
    Selectable::AddSharedFields(fields);
    fields.Add("text", &InputField::text);
    fields.Add("contentType", &InputField::contentType);
    fields.Add("asteriskChar", &InputField::asteriskChar);
    fields.Add("characterLimit", &InputField::characterLimit);
    fields.Add("cutColor", &InputField::cutColor);
    fields.Add("textComponent", &InputField::textComponent);
    fields.Add("placeholder", &InputField::placeholder);
    fields.Add("onValueChanged", &InputField::onValueChanged);
    fields.Add("onEndEdit", &InputField::onEndEdit);
}

namespace utf8 {
static bool Continuation(unsigned char c) { return (c & 0xC0) == 0x80; }
size_t Length(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s)
        if (!Continuation(c)) ++n;
    return n;
}
// The bytes of a character are removed from its end: for "é" (C3 A9) the loop drops A9 and the
// last step drops the lead byte C3.
void PopBack(std::string& s) {
    while (!s.empty() && Continuation(static_cast<unsigned char>(s.back()))) s.pop_back();
    if (!s.empty()) s.pop_back();
}
std::string Prefix(const std::string& s, size_t n) {
    size_t count = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (!Continuation(static_cast<unsigned char>(s[i]))) {
            // Cuts just before the lead byte of character n + 1, so the one before stays whole:
            // "añb" (61 C3 B1 62) with n = 2 stops at i = 3 and gives "añ".
            if (count == n) return s.substr(0, i);
            ++count;
        }
    }
    return s;
}

namespace {
// The code point starting at s[i] and its length in bytes (1 for a malformed byte).
char32_t Decode(const std::string& s, size_t i, size_t& len) {
    const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    // The high bits of the lead byte give the length. For D0 96, 0xD0 >> 5 is 6, so n = 2; the
    // mask 0x7F >> 2 leaves 0x10, and 0x10 << 6 | 0x16 is 0x416.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // A sequence cut short by the end of the string counts as one byte, which also keeps the reads
    // at i + k inside the string.
    if (i + n > s.size()) n = 1;
    for (size_t k = 1; k < n; ++k)
        if (!Continuation(b(i + k))) n = 1;
    len = n;
    if (n == 1) return c;
    char32_t cp = c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
    return cp;
}

bool IsSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 || c == 0x180E ||
           (c >= 0x2000 && c <= 0x200D) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x2060 || c == 0x3000 || c == 0xFEFF;
}
}  // namespace

std::string TrimSpace(const std::string& s) {
    size_t begin = 0, end = 0, len = 0;
    bool inside = false;
    for (size_t i = 0; i < s.size(); i += len) {
        const bool space = IsSpace(Decode(s, i, len));
        if (!space) {
            if (!inside) begin = i;
            inside = true;
            // Moves on with each visible character, so inner spaces survive: "  a b " gives begin
            // 2 and end 3, then 5, hence "a b".
            end = i + len;
        }
    }
    return inside ? s.substr(begin, end - begin) : std::string();
}
}  // namespace utf8

void InputField::Awake() {
    // A textComponent set by the template wins; the search only fills an empty one.
    if (!textComponent) textComponent = gameObject().GetComponentInChildren<Text>(true);
    if (Text* t = textComponent.Get()) {
        t->richText = false;
        t->wrap = false;  // one line: a long entry scrolls inside the field instead of growing out of it
    }
}

bool InputField::isFocused() const {
    return const_cast<InputField*>(this)->engine().selectedUiElement == &gameObject();
}

void InputField::Select() { Select(input().fedSequence()); }

void InputField::Select(uint64_t afterSequence) {
    // A refused selection leaves the focus where it was.
    if (!IsInteractable()) return;
    engine().selectedUiElement = &gameObject();
    focusTime_ = time().time;
    // TakesEvent compares with a strict "greater than": after 41 is stored here, event 41 is
    // refused and 42 is taken.
    focusAfter_ = afterSequence;
}

bool InputField::TakesEvent(const InputEvent& e) const { return e.sequence > focusAfter_; }

InputField* FocusedInputField(Engine& engine) {
    GameObject* o = engine.selectedUiElement.Get();
    InputField* f = o ? o->GetComponent<InputField>() : nullptr;
    return f && f->isActiveAndEnabled() && f->IsInteractable() ? f : nullptr;
}

void InputField::MoveFocus(int step) { MoveFocus(step, input().fedSequence()); }

void InputField::MoveFocus(int step, uint64_t afterSequence) {
    const Transform* parent = transform().parent();
    if (!parent || step == 0) return;
    std::vector<InputField*> ring;
    // This field joins the ring even when it is disabled, since its own position is what the step
    // is counted from.
    for (InputField* f : parent->gameObject().GetComponentsInChildren<InputField>())
        if (f == this || (f->isActiveAndEnabled() && f->IsInteractable())) ring.push_back(f);
    auto it = std::find(ring.begin(), ring.end(), this);
    if (ring.size() < 2 || it == ring.end()) return;
    const long n = static_cast<long>(ring.size());
    // The second + n and % n are there because % keeps the sign in C++: from index 0 of 3 with
    // step -1, -1 % 3 is -1, and adding 3 gives index 2.
    const long next = ((it - ring.begin() + step) % n + n) % n;
    ring[static_cast<size_t>(next)]->Select(afterSequence);
}

void InputField::Deselect() {
    if (isFocused()) engine().selectedUiElement = nullptr;
}

std::string InputField::DisplayText() const {
    if (!password()) return text;
    std::string mask;
    size_t n = utf8::Length(text);
    for (size_t i = 0; i < n; ++i) mask += asteriskChar.empty() ? "*" : asteriskChar;
    return mask;
}

void InputField::Changed() { onValueChanged.Invoke(gameObject(), text); }

void InputField::Append(const std::string& typed) {
    std::string clean;
    for (unsigned char c : typed)
        if (c >= 0x20 && c != 0x7F) clean += static_cast<char>(c);  // no control characters
    if (clean.empty()) return;
    std::string next = text + clean;
    if (characterLimit > 0) {
        const size_t whole = next.size();
        next = utf8::Prefix(next, static_cast<size_t>(characterLimit));
        // A field already full still marks the cut, although the check below then returns without
        // firing onValueChanged.
        if (next.size() < whole) cutTime_ = time().time;
    }
    if (next == text) return;
    text = std::move(next);
    Changed();
}

void InputField::Backspace() {
    if (text.empty()) return;
    utf8::PopBack(text);
    Changed();
}

void InputField::Submit() {
    // The focus is dropped before the handlers run, so a handler that selects this or another
    // field keeps its choice.
    Deselect();
    onEndEdit.Invoke(gameObject(), text);
}

bool InputField::caretVisible() const {
    if (!isFocused()) return false;
    double t = const_cast<InputField*>(this)->time().time - focusTime_;
    // The blink lasts one second and counts from the moment of focus, so the caret shows at once:
    // 2.3 s after it (0.3) it is visible, at 2.7 s (0.7) hidden.
    return std::fmod(t, 1.0) < 0.55;
}

bool InputField::cutShown() const {
    if (cutTime_ < 0) return false;
    return const_cast<InputField*>(this)->time().time - cutTime_ < CUT_SHOWN_SECONDS;
}

void InputField::Update() {
    // Typing reaches the field through the EventSystem, in the order it was typed.
    if (isFocused() && !IsInteractable()) Deselect();
}

void InputField::LateUpdate() {
    Selectable::LateUpdate();
    if (Text* t = textComponent.Get()) {
        t->richText = false;
        t->text = DisplayText();
        if (cutShown()) {
            // Saved only on the first frame of a cut. On later frames t->color is already
            // cutColor, and saving that would lose the component's own colour.
            if (!textColor_) textColor_ = t->color;
            t->color = cutColor;
        } else if (textColor_) {
            t->color = *textColor_;
            textColor_.reset();
        }
    }
    if (GameObject* p = placeholder.Get()) {
        bool show = text.empty();
        if (p->activeSelf() != show) p->SetActive(show);
    }
}

}  // namespace engine
