/*
 * Feeds synthetic pointer, touch, key and text events to the interface widgets, runs engine
 * frames, and checks the widgets' state and what they told their listeners. Buttons and sliders
 * reach a receiver component through bindings that name an object, a component and an operation,
 * while input fields and joysticks are watched through listeners added in code. Events wait in the
 * input until a frame runs, so a test that skips the frame sees the old state. Positions are
 * worked out in canvas units and scaled to screen pixels before they are fed.
 */
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Log.h"
#include "platform/engine/ui/Animator.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/EventSystem.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Joystick.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Slider.h"

using namespace engine;

// A component whose operations buttons and sliders bind to by name.
class ClickReceiver : public Component {
public:
    int clicks = 0;
    // Starts at -1, which no test passes as an argument, so a call that never came can be told
    // from one that did.
    int lastOffer = -1;
    std::vector<float> values;
    std::string submitted;
    void Hit() { ++clicks; }
    void Offer(int index) { lastOffer = index; }
    void Volume(float v) { values.push_back(v); }
    void Submit(const std::string& text) { submitted = text; }
};

TANKS_COMPONENT(ClickReceiver) {}
TANKS_OPERATIONS(ClickReceiver) {
    // The quoted names are what bindings refer to. They are matched when the binding runs, so a
    // renamed operation still compiles and only fails on the click.
    ops.Add("Hit", &ClickReceiver::Hit);
    ops.Add("Offer", &ClickReceiver::Offer);
    ops.Add("Volume", &ClickReceiver::Volume);
    ops.Add("Submit", &ClickReceiver::Submit);
}

// Adds to the canvas fixture one receiver object, shared by the buttons and sliders of a test. Its
// counters add up across clicks unless the test resets them.
class WidgetTest : public UiTest {
protected:
    WidgetTest() {
        // The object's name must stay equal to the target that MakeButton and the slider test
        // write into their bindings.
        GameObject& r = scene().CreateObject("Receiver");
        receiver_ = &r.AddComponent<ClickReceiver>();
    }
    // Places the button at the same spot on each call, covering canvas x 220 to 380 and y 275 to
    // 325. A test that needs a second one has to destroy the first, or the two overlap under the
    // pointer. The argument stays null for operations that take none.
    Button& MakeButton(const std::string& operation, Json argument = nullptr) {
        GameObject& o = Widget("Button", 300, 300, 160, 50);
        auto& b = o.AddComponent<Button>();
        b.onClick.actions.push_back({"Receiver", "ClickReceiver", operation, argument});
        return b;
    }
    ClickReceiver* receiver_;
};

TEST_F(WidgetTest, ClickRunsTheBoundOperationOnlyWhenInteractable) {
    struct Case {
        const char* what;
        bool interactable;
        bool groupInteractable;
        int expected;
    };
    for (Case c : {Case{"enabled", true, true, 1}, Case{"button not interactable", false, true, 0},
                   Case{"canvas group not interactable", true, false, 0}}) {
        // The receiver outlives the cases, so without the reset the first case's click would be
        // counted in the later ones.
        receiver_->clicks = 0;
        Button& b = MakeButton("Hit");
        b.interactable = c.interactable;
        // The group sits on the button's own object, so the last case shows that a group locks the
        // object it is on even while the button's own flag is true.
        auto& group = b.gameObject().AddComponent<CanvasGroup>();
        group.interactable = c.groupInteractable;
        Click(b.gameObject());
        EXPECT_EQ(receiver_->clicks, c.expected) << c.what;
        // The next case builds its button in the same place. Destroying this one and running a
        // frame keeps it from taking the next click.
        scene().Destroy(&b.gameObject());
        Frame();
    }
}

TEST_F(WidgetTest, ClickNeedsPressAndReleaseOverTheButtonAndPassesTheArgument) {
    Button& b = MakeButton("Offer", 2);
    MouseDown(ScreenCentre(b.gameObject()));
    EXPECT_TRUE(b.pressed);
    MouseUp({5, 5});  // released elsewhere: no click
    EXPECT_EQ(receiver_->lastOffer, -1);
    Click(b.gameObject());
    EXPECT_EQ(receiver_->lastOffer, 2) << "the binding's argument reaches the int operation";
    EXPECT_EQ(engine_.selectedUiElement, &b.gameObject()) << "a pressed button is the selected element";
    // Click aims at the centre of the given object's rectangle, and the middle of the canvas is
    // clear of the button.
    Click(*canvasObject_);  // a press on nothing clears the selection
    EXPECT_FALSE(engine_.selectedUiElement);
}

TEST_F(WidgetTest, ButtonBindingsComeFromTemplatesAndBadOnesAreLogged) {
    std::string error;
    // The second action names an operation the receiver lacks. The template still parses, because
    // operation names are not checked until the click.
    auto t = engine_.resources().ParseTemplateText(R"({"name": "B", "components": [
        {"type": "RectTransform", "sizeDelta": [100, 40]}, {"type": "Image"},
        {"type": "Button", "onClick": [{"target": "Receiver", "component": "ClickReceiver", "operation": "Hit"},
                                        {"target": "Receiver", "component": "ClickReceiver", "operation": "Nope"}]}]})",
                                                   "b.json", error);
    ASSERT_TRUE(t) << error;
    GameObject* b = scene().Instantiate(*t, &canvasObject_->transform());
    // The capture has to exist before the click, since the complaint about the missing operation
    // is logged while the click runs.
    LogCapture log;
    // The click is made directly, with no pointer, so the button's place on the screen does not
    // matter. It returns true and runs Hit even though the other action fails.
    EXPECT_TRUE(b->GetComponent<Button>()->Click());
    EXPECT_EQ(receiver_->clicks, 1);
    EXPECT_TRUE(log.Contains("ClickReceiver.Nope")) << log.Text();

    // A binding with no component or operation is refused at parse time, unlike one with a wrong
    // operation name, and the error names the property at fault.
    auto bad = engine_.resources().ParseTemplateText(
        R"({"name": "B", "components": [{"type": "Button", "onClick": {"target": "x"}}]})", "bad.json", error);
    EXPECT_FALSE(bad);
    EXPECT_NE(error.find("Button.onClick"), std::string::npos) << error;
}

class InputFieldTest : public UiTest {
protected:
    // Builds a field with a stretched Text child, the object whose text the tests read back
    // through textComponent. The helper itself does not assign textComponent.
    InputField& MakeField(bool password) {
        GameObject& o = Widget("Field", 400, 400, 300, 50);
        GameObject& text = scene().CreateObject("Text", &o.transform());
        text.AddComponent<RectTransform>().Stretch();
        text.AddComponent<Text>();
        auto& f = o.AddComponent<InputField>();
        if (password) f.contentType = "Password";
        return f;
    }
};

TEST_F(InputFieldTest, TypesCyrillicDeletesWholeCharactersAndSubmitsOnEnter) {
    InputField& f = MakeField(false);
    std::string ended;
    f.onEndEdit.AddListener([&](const Json& v) { ended = v.get<std::string>(); });
    input().AddText("Привет");  // typed before the field is selected: ignored
    Frame();
    Click(f.gameObject());
    ASSERT_TRUE(f.isFocused());
    input().AddText("Танк");
    Frame();
    // Typing spread over two frames is appended to the same text: "Танк" and then "ист".
    input().AddText("ист");
    Frame();
    EXPECT_EQ(f.text, "Танкист");
    // Held for one frame and let go in the next, the key must delete once only: seven letters
    // become six, and 14 bytes become 12.
    input().SetKey(Key::Backspace, true);
    Frame();
    input().SetKey(Key::Backspace, false);
    Frame();
    EXPECT_EQ(f.text, "Танкис") << "one Cyrillic letter (two bytes) removed";
    EXPECT_EQ(f.textComponent->text, "Танкис");
    input().SetKey(Key::Return, true);
    Frame();
    EXPECT_EQ(ended, "Танкис");
    EXPECT_FALSE(f.isFocused()) << "enter ends the edit";
    EXPECT_FALSE(engine_.selectedUiElement);
}

TEST_F(InputFieldTest, PasswordShowsOnlyTheMaskAndLimitCountsCharacters) {
    InputField& f = MakeField(true);
    f.characterLimit = 5;
    Click(f.gameObject());
    // Seven characters in 13 bytes. The first five are kept, which take 10 bytes, and the mask
    // shows one asterisk for each character kept.
    input().AddText("пароль1");
    Frame();
    EXPECT_EQ(f.text, "парол") << "the limit counts characters, not bytes";
    EXPECT_EQ(f.textComponent->text, "*****");
    EXPECT_FALSE(f.textComponent->richText);
}

// The window may feed a whole click, or a click and the typing after it, between two frames (a
// quick tap, a scripted click, fast typing): each event counts, in the order it came.
class OneFrameInputTest : public WidgetTest {
protected:
    // A form panel with three fields, one above the other.
    OneFrameInputTest() : form_(Widget("Form", 640, 380, 400, 330)) {
        for (int i = 0; i < 3; ++i) {
            // Child widgets are anchored to their parent's centre, so the fields lie at 100, 0 and
            // -100 from the middle of the form. The form covers canvas x 440 to 840, which leaves
            // MakeButton's place at x 220 to 380 uncovered.
            GameObject& o = Widget("Field" + std::to_string(i), 0, 100.0f - 100.0f * i, 300, 50, &form_);
            GameObject& text = scene().CreateObject("Text", &o.transform());
            text.AddComponent<RectTransform>().Stretch();
            text.AddComponent<Text>();
            fields_.push_back(&o.AddComponent<InputField>());
        }
    }
    // Fed before the next frame, as the window feeds them.
    void Tap(Vector2 p) {
        // Unlike MouseDown and MouseUp this runs no frame, so the press and the release are both
        // waiting when the caller runs one. The pointer is set first because the press belongs to
        // the position held at that moment.
        input().SetPointer(p);
        input().SetKey(Key::MouseLeft, true);
        input().SetKey(Key::MouseLeft, false);
    }
    // Like Tap, queues both edges of the key and leaves the frame to the caller.
    void Press(Key k) {
        input().SetKey(k, true);
        input().SetKey(k, false);
    }
    InputField& F(int i) { return *fields_[static_cast<size_t>(i)]; }
    GameObject& form_;
    std::vector<InputField*> fields_;
};

TEST_F(OneFrameInputTest, AClickWithinOneFrameFocusesAFieldAndClicksAButton) {
    Tap(ScreenCentre(F(1).gameObject()));
    Frame();
    EXPECT_TRUE(F(1).isFocused());
    EXPECT_FALSE(F(1).pressed) << "released in the same frame";

    Button& b = MakeButton("Hit");
    Tap(ScreenCentre(b.gameObject()));
    Frame();
    EXPECT_EQ(receiver_->clicks, 1);
    // A finger's tap within one frame, and two clicks within one frame.
    input().SetTouch(4, ScreenCentre(b.gameObject()), true);
    // The lift carries the same finger number as the touch, which ties the two into one tap.
    input().SetTouch(4, ScreenCentre(b.gameObject()), false);
    Frame();
    EXPECT_EQ(receiver_->clicks, 2);
    Tap(ScreenCentre(b.gameObject()));
    Tap(ScreenCentre(b.gameObject()));
    Frame();
    EXPECT_EQ(receiver_->clicks, 4);
    // Pressed on the button, released off it within the frame: no click.
    input().SetPointer(ScreenCentre(b.gameObject()));
    // The pointer moves between the two edges, so press and release must each be judged at their
    // own position.
    input().SetKey(Key::MouseLeft, true);
    input().SetPointer({5, 5});
    input().SetKey(Key::MouseLeft, false);
    Frame();
    EXPECT_EQ(receiver_->clicks, 4);
}

TEST_F(OneFrameInputTest, TextAndKeysGoToTheFieldFocusedWhenTheyArrive) {
    Click(F(0).gameObject());
    input().AddText("один");
    Frame();
    // In one frame: a click on the second field, typing, Tab, typing, Shift+Tab, typing.
    Tap(ScreenCentre(F(1).gameObject()));
    // Each piece goes to the field focused at that point: "два" to field 1, "три" to field 2 after
    // Tab, and "!" back to field 1 after Shift+Tab, giving "два!".
    input().AddText("два");
    Press(Key::Tab);
    input().AddText("три");
    // Shift goes down before Tab and up after it, so it is held when Tab arrives. Released
    // earlier, Tab would go forward instead of back.
    input().SetKey(Key::LeftShift, true);
    Press(Key::Tab);
    input().SetKey(Key::LeftShift, false);
    input().AddText("!");
    Frame();
    EXPECT_EQ(F(0).text, "один");
    EXPECT_EQ(F(1).text, "два!");
    EXPECT_EQ(F(2).text, "три");
    EXPECT_TRUE(F(1).isFocused());

    // Backspace, then its repeats while held, each delete one character.
    input().SetKey(Key::Backspace, true);
    // The press removes "!" and the repeat removes "а", so "два!" becomes "дв" within one frame.
    input().RepeatKey(Key::Backspace);
    input().SetKey(Key::Backspace, false);
    Frame();
    EXPECT_EQ(F(1).text, "дв");
    // Return ends the edit: text after it in the same frame reaches no field.
    std::string ended;
    F(1).onEndEdit.AddListener([&](const Json& v) { ended = v.get<std::string>(); });
    Press(Key::Return);
    input().AddText("x");
    Frame();
    EXPECT_EQ(ended, "дв");
    EXPECT_FALSE(engine_.selectedUiElement);
    EXPECT_EQ(F(1).text, "дв");

    // Tab goes round the form's end and passes a field that takes no input.
    Click(F(2).gameObject());
    // Tab from field 2 wraps round to field 0, which is locked, and so goes on to field 1.
    F(0).interactable = false;
    Press(Key::Tab);
    Frame();
    EXPECT_TRUE(F(1).isFocused()) << "past the last field, over the locked first one";
}

// Focuses a field from code in answer to Enter, as the battle's chat opens.
class EnterFocuses : public Component {
public:
    Handle<InputField> field;
    // Select is called during the frame in which Enter is seen, so the same key press is visible
    // both to this code and to the interface.
    void Update() override {
        if (input().GetKeyDown(Key::Return) && !field->isFocused()) field->Select();
    }
};
TANKS_COMPONENT(EnterFocuses) {}

TEST_F(OneFrameInputTest, AFieldFocusedFromCodeTakesOnlyWhatCameAfterTheFocus) {
    // Whether the code runs before the interface in the frame or after it, the Enter that
    // opened the field does not also end its edit, and what was typed before stays out.
    for (const bool codeFirst : {false, true}) {
        SCOPED_TRACE(codeFirst ? "the code runs first" : "the interface runs first");
        // Each round takes a different field, so the text and the listener left by the first round
        // do not touch the second.
        InputField& f = F(codeFirst ? 1 : 0);
        int ended = 0;
        // The listener refers to this round's counter while the field lives on after the round.
        // The edit is therefore closed by Deselect below, while the counter still exists.
        f.onEndEdit.AddListener([&](const Json&) { ++ended; });
        GameObject& host = scene().CreateObject(codeFirst ? "OpenerFirst" : "OpenerLast");
        host.AddComponent<EnterFocuses>().field = &f;
        if (codeFirst) {
            // The interface's own turn comes after the opener's.
            scene().Destroy(&scene().FindObjectOfType<EventSystem>()->gameObject());
            Frame();
            EventSystem::Ensure(scene());
        }
        // Both the letter and the Enter are queued before the frame in which the field gains
        // focus, so neither may reach it: the text stays empty and no edit ends.
        input().AddText("x");
        Press(Key::Return);
        Frame();
        EXPECT_TRUE(f.isFocused());
        EXPECT_EQ(ended, 0) << "the opening Enter is not the field's";
        EXPECT_EQ(f.text, "");
        input().AddText("y");
        Frame();
        EXPECT_EQ(f.text, "y") << "what comes after the focus is the field's";
        f.Deselect();
        // An opener left alive would answer the next round's Enter as well and select its own
        // field, taking the focus from the one under test.
        scene().Destroy(&host);
        Frame();
    }
}

TEST_F(WidgetTest, SliderPublishesItsValueWhenDraggedOrSet) {
    GameObject& o = Widget("Slider", 640, 360, 200, 20);
    auto& s = o.AddComponent<Slider>();
    s.maxValue = 100;
    s.wholeNumbers = true;
    s.onValueChanged.actions.push_back({"Receiver", "ClickReceiver", "Volume", nullptr});
    Frame();
    // The slider is 200 wide and centred at 640, so its left edge is at canvas x 540. A press 150
    // further on is 150 / 200 of the way, which gives 75 out of 100.
    Vector2 left = canvas_->CanvasToScreen({540, 360});
    MouseDown({left.x + 150 * canvas_->ScaleFactor(), left.y});  // 3/4 along
    EXPECT_EQ(s.value, 75);
    MouseUp({left.x + 150 * canvas_->ScaleFactor(), left.y});
    s.SetValue(80);
    s.SetValue(80);  // unchanged: not published again
    s.value = 10;    // written directly: published at the next frame
    Frame();
    // 75 comes from the press, 80 from the first SetValue and 10 from the frame after the direct
    // write. Releasing the mouse at the same place adds nothing.
    EXPECT_EQ(receiver_->values, (std::vector<float>{75, 80, 10}));
    s.SetValue(250);
    EXPECT_EQ(s.value, 100) << "clamped to the range";
}

TEST_F(UiTest, CanvasGroupAlphaAndInteractableReachEveryChild) {
    GameObject& outer = Widget("Outer", 200, 200, 100, 100);
    GameObject& inner = Widget("Inner", 0, 0, 50, 50, &outer);
    outer.AddComponent<CanvasGroup>().alpha = 0.5f;
    auto& g2 = inner.AddComponent<CanvasGroup>();
    g2.alpha = 0.5f;
    auto* image = inner.GetComponent<Image>();
    // The image's own alpha is multiplied by that of each group above it: 0.8 * 0.5 * 0.5 = 0.2.
    image->color.a = 0.8f;
    EXPECT_NEAR(image->EffectiveColor().a, 0.2f, 1e-5);
    // Both widgets share one centre, so the ray aimed at the inner one can only report the outer
    // one if the inner is skipped.
    g2.blocksRaycasts = false;
    auto& es = EventSystem::Ensure(scene());
    EXPECT_EQ(es.Raycast(ScreenCentre(inner)), &outer) << "the pointer passes through a non-blocking group";
}

TEST_F(UiTest, JoysticksFollowTheirOwnFingersAndNotifyAfterResetting) {
    // A stick is 200 across, so its radius is 100 canvas units and a push of 50 reads as 0.5.
    auto makeStick = [&](const char* name, const char* type, float x) -> Joystick& {
        GameObject& o = Widget(name, x, 150, 200, 200);
        auto& j = o.AddComponent<Joystick>();
        j.type = type;
        GameObject& h = Widget("Handle", 0, 0, 60, 60, &o);
        j.handle = h.GetComponent<RectTransform>();
        return j;
    };
    Joystick& left = makeStick("Left", "left", 150);
    Joystick& right = makeStick("Right", "right", 1130);
    std::vector<std::string> released;
    // A sum of absolute values cannot be negative, so -1 would show that the listener never ran.
    float axesAtRelease = -1;
    right.AddReleasedListener([&](Joystick& j) {
        released.push_back(j.type);
        // The axes are read inside the callback, because reading them afterwards could not show
        // whether the reset came before the notice.
        axesAtRelease = std::fabs(j.Horizontal()) + std::fabs(j.Vertical());
    });
    float k = canvas_->ScaleFactor();
    Vector2 lc = ScreenCentre(left.gameObject()), rc = ScreenCentre(right.gameObject());
    // Two fingers at once: left pushed right by half the radius, right pushed far up-left
    // (it starts inside the stick and leaves it).
    input().SetTouch(1, {lc.x + 50 * k, lc.y}, true);
    input().SetTouch(2, {rc.x - 20 * k, rc.y - 20 * k}, true);
    Frame();
    // The finger is now 300 left and 300 up, a length of about 424 against a radius of 100. The
    // push is cut to length 1 with its direction kept, so each axis reads about 0.707.
    input().SetTouch(2, {rc.x - 300 * k, rc.y - 300 * k}, true);
    Frame();
    EXPECT_NEAR(left.Horizontal(), 0.5f, 1e-3);
    EXPECT_NEAR(left.Vertical(), 0.0f, 1e-3);
    EXPECT_NEAR(right.Horizontal(), -std::sqrt(0.5f), 1e-3) << "capped at length 1";
    EXPECT_NEAR(right.Vertical(), std::sqrt(0.5f), 1e-3) << "screen up is +vertical";
    EXPECT_NEAR(left.handle->anchoredPosition.x, 50, 1e-3) << "the handle follows the finger";
    // The left finger moves, then the right finger lifts.
    input().SetTouch(1, {lc.x, lc.y + 100 * k}, true);
    input().SetTouch(2, {rc.x, rc.y}, false);
    Frame();
    EXPECT_NEAR(left.Vertical(), -1.0f, 1e-3);
    EXPECT_EQ(released, std::vector<std::string>{"right"});
    EXPECT_EQ(axesAtRelease, 0) << "listeners see the stick already reset";
    EXPECT_EQ(right.handle->anchoredPosition, (Vector2{0, 0}));
    EXPECT_TRUE(left.held());
    // The mouse drives a stick as a finger does; releasing at the centre still notifies.
    MouseDown(rc);
    MouseUp(rc);
    EXPECT_EQ(released.size(), 2u);
}

TEST_F(UiTest, ScrollViewMapsNormalisedPositionAndDrags) {
    GameObject& view = Widget("Scroll", 640, 360, 400, 100);
    GameObject& content = scene().CreateObject("Content", &view.transform());
    auto& crt = content.AddComponent<RectTransform>();
    // Anchored and pivoted at the view's left edge, the content's x is the view's left edge minus
    // the distance scrolled.
    crt.anchorMin = crt.anchorMax = crt.pivot = {0, 0.5f};
    auto& layout = content.AddComponent<HorizontalLayoutGroup>();
    layout.spacing = 0;
    for (int i = 0; i < 10; ++i) Widget("Card", 0, 0, 100, 90, &content);
    auto& s = view.AddComponent<ScrollRect>();
    s.content = &crt;
    // The frame lets the layout group place the cards and size the content to 1000, which the
    // overflow of 1000 - 400 depends on.
    Frame();
    EXPECT_EQ(s.Overflow(), 600) << "ten cards of 100 in a view of 400";
    s.SetHorizontalNormalizedPosition(0.5f);
    Frame();
    // The view's left edge is at 640 - 200 = 440, and half of the overflow of 600 is 300.
    EXPECT_NEAR(ui::RectOf(content).x, 440 - 300, 1e-3);
    float k = canvas_->ScaleFactor();
    Vector2 c = ScreenCentre(view);
    MouseDown(c);
    // The move gets a frame of its own while the button is held, so it is seen as a drag and not
    // just as a release elsewhere.
    input().SetPointer({c.x - 60 * k, c.y});
    Frame();
    MouseUp({c.x - 60 * k, c.y});
    EXPECT_NEAR(s.horizontalNormalizedPosition, 0.6f, 1e-3) << "dragging left by 60 of 600 moves 0.1";
}

TEST_F(UiTest, AnimatorRestartsANamedState) {
    GameObject& o = Widget("Damage", 100, 100, 100, 30);
    auto& a = o.AddComponent<Animator>();
    // One second long, from no offset at full alpha to 50 up at alpha 0. The offset is added to
    // the widget's own position.
    a.states.push_back({"TankDamageText", 1.0f, false, {{0, {0, 0}, 1, 1}, {1, {0, 50}, 0, 1}}});
    ASSERT_TRUE(a.Play("TankDamageText"));
    // 25 frames of 0.02 s make 0.5 s, half of the state, so the offset is 25 and the alpha 0.5.
    engine_.RunFrames(25, 0.02f);
    auto* rt = o.GetComponent<RectTransform>();
    EXPECT_NEAR(rt->anchoredPosition.y, 100 + 25, 1e-3);
    EXPECT_NEAR(o.GetComponent<Image>()->EffectiveColor().a, 0.5f, 1e-3);
    a.Play("TankDamageText");
    // No frame has run since Play, so the first key is applied at once. The base is still 100 and
    // not the 125 reached before, so restarts do not add up.
    EXPECT_NEAR(rt->anchoredPosition.y, 100, 1e-3) << "restarted from its start";
    // 60 frames make 1.2 s, past the one-second state, and the last key's values stay in place
    // after it stops.
    engine_.RunFrames(60, 0.02f);
    EXPECT_FALSE(a.IsPlaying());
    EXPECT_NEAR(o.GetComponent<Image>()->EffectiveColor().a, 0, 1e-3) << "ends faded out";
    LogCapture log;
    // An unknown state name is refused with a false result and exactly one warning.
    EXPECT_FALSE(a.Play("Missing"));
    EXPECT_EQ(log.Count(LogLevel::Warning), 1);
}
