/*
 * Turns a frame's input events into presses, clicks, drags, typing, hover and wheel scrolling on
 * interface elements. Update replays the events in order through Dispatch, then ends presses whose
 * release never arrived, and last of all sets hover and the wheel. PointerDown records in presses_
 * what a pointer went down on, and later moves and the release act on that record, not on what
 * lies under the pointer by then. A fresh Raycast on release only decides whether a button was
 * clicked. Each pointer id has at most one press at a time.
 */
#include "platform/engine/ui/EventSystem.h"

#include <algorithm>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Canvas.h"
#include "platform/engine/ui/CanvasGroup.h"
#include "platform/engine/ui/Graphic.h"
#include "platform/engine/ui/InputField.h"
#include "platform/engine/ui/Joystick.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Slider.h"

namespace engine {

TANKS_COMPONENT(EventSystem) {}

namespace ui {

std::vector<Canvas*> CanvasesInOrder(Scene& scene) {
    std::vector<Canvas*> out;
    for (Canvas* c : scene.FindObjectsOfType<Canvas>()) {
        if (!c->enabled()) continue;
        const Transform* p = c->transform().parent();
        if (p && p->gameObject().GetComponentInParent<Canvas>()) continue;  // nested: drawn by its root
        out.push_back(c);
    }
    std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) {
        // The sort is stable, so canvases with equal order keep the order in which the scene
        // returned them.
        if (a->worldSpace() != b->worldSpace()) return a->worldSpace();
        return a->sortingOrder < b->sortingOrder;
    });
    return out;
}

// DrawList: with the canvas (Canvas.cpp), which keeps it between changes of its tree.

}  // namespace ui

EventSystem& EventSystem::Ensure(Scene& scene) {
    if (EventSystem* e = scene.FindObjectOfType<EventSystem>()) return *e;
    GameObject& o = scene.CreateObject("EventSystem");
    return o.AddComponent<EventSystem>();
}

GameObject* EventSystem::Raycast(Vector2 screen) {
    auto canvases = ui::CanvasesInOrder(scene());
    // Canvases and their items are walked backwards, so what is drawn last, on top, is hit first.
    for (auto c = canvases.rbegin(); c != canvases.rend(); ++c) {
        Vector2 p = (*c)->ScreenToCanvas(screen);
        auto items = ui::DrawList(**c);
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            Graphic* g = it->graphic;
            if (!g->raycastTarget) continue;
            // An item that isn't clipped carries an empty rectangle, so the flag has to be asked
            // first.
            if (it->clipped && !it->clip.Contains(p)) continue;
            if (!g->Rect().Contains(p)) continue;
            // A graphic in a group that lets the pointer through is skipped, and the search goes
            // on to what lies beneath it.
            if (!CanvasGroup::BlocksRaycastsOf(g->gameObject())) continue;
            return &g->gameObject();
        }
    }
    return nullptr;
}

bool EventSystem::MousePressedOnUi() {
    const std::vector<InputEvent>& events = input().events();
    // Newest first, so the latest mouse press of the frame decides.
    for (auto e = events.rbegin(); e != events.rend(); ++e) {
        if (e->type != InputEvent::Type::KeyDown || e->key != Key::MouseLeft) continue;
        // Once this frame's presses were handled, what they went down on may be gone already
        // (a dialog that the click closed): their own answer counts.
        if (mousePressFrame_ == time().frameCount) return mousePressOnUi_;
        // This frame's press has not been dispatched yet, so the interface still stands as the
        // press will find it.
        return Raycast(e->position) != nullptr;
    }
    // Without a press this frame, a held one answers with what was recorded when it went down.
    const Press* held = FindPress(MOUSE_POINTER);
    return held && held->onUi;
}

EventSystem::Press* EventSystem::FindPress(int id) {
    for (auto& p : presses_)
        if (p.pointer == id) return &p;
    return nullptr;
}

void EventSystem::PointerDown(int id, Vector2 pos, uint64_t sequence) {
    Press press{id, nullptr, nullptr, nullptr, pos, pos};
    GameObject* hit = Raycast(pos);
    press.onUi = hit != nullptr;
    if (id == MOUSE_POINTER) {
        mousePressFrame_ = time().frameCount;
        mousePressOnUi_ = press.onUi;
    }
    // Climbs from the graphic that was hit, so a press on a button's label finds the button. The
    // nearest stick or selectable wins and rules out the other, while the scroll view is looked
    // for separately: a button inside one records both.
    for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
        GameObject& o = t->gameObject();
        if (!press.stick && !press.selectable) {
            if (Joystick* j = o.GetComponent<Joystick>(); j && j->isActiveAndEnabled()) press.stick = j;
            else if (Selectable* s = o.GetComponent<Selectable>(); s && s->isActiveAndEnabled()) press.selectable = s;
        }
        if (!press.scroll)
            if (ScrollRect* s = o.GetComponent<ScrollRect>(); s && s->isActiveAndEnabled()) press.scroll = s;
        // Tested last, so components on the canvas object itself still count.
        if (o.GetComponent<Canvas>()) break;
    }
    if (Joystick* j = press.stick.Get()) {
        j->PointerDown(id, pos);
    } else if (Selectable* s = press.selectable.Get()) {
        // A locked control stays in the record but is never marked pressed, so its release can't
        // click. The current selection is left as it was.
        if (s->IsInteractable()) {
            s->pressed = true;
            engine().selectedUiElement = &s->gameObject();
            // What is typed after the click goes to the field it focused.
            if (auto* f = dynamic_cast<InputField*>(s)) f->Select(sequence);
            if (auto* sl = dynamic_cast<Slider*>(s)) sl->DragTo(pos);
        }
    } else {
        engine().selectedUiElement = nullptr;
    }
    // Recorded even when nothing was hit, so that the pointer's later events find their press.
    // Adding to presses_ can move its elements, so pointers from FindPress don't outlive this.
    presses_.push_back(press);
}

void EventSystem::PointerMove(Press& p, Vector2 pos) {
    Vector2 delta = pos - p.last;
    // Updated before the branches below, so each move's delta starts where the previous one ended.
    p.last = pos;
    if (Joystick* j = p.stick.Get()) {
        j->PointerMove(p.pointer, pos);
        return;
    }
    if (auto* sl = dynamic_cast<Slider*>(p.selectable.Get()); sl && sl->pressed) {
        sl->DragTo(pos);
        return;
    }
    ScrollRect* scroll = p.scroll.Get();
    if (!scroll) return;
    if (!p.dragging && Vector2::Distance(pos, p.start) >= DRAG_THRESHOLD) {
        p.dragging = true;
        // The press becomes a scroll: the button under it will not click.
        if (Selectable* s = p.selectable.Get()) s->pressed = false;
        p.selectable = nullptr;
        // The travel made before the threshold is not lost: moves of 5, 5 and 4 pixels the same
        // way reach 14, and the first scroll is by all 14.
        delta = pos - p.start;
    }
    if (p.dragging) {
        Canvas* canvas = ui::CanvasOf(scroll->gameObject());
        float k = canvas ? canvas->PixelsPerCanvasUnit() : 1;
        // Only horizontal travel scrolls, turned from pixels into canvas units: 30 pixels at 1.5
        // pixels per unit is 20.
        scroll->DragBy(k > 0 ? delta.x / k : delta.x);
    }
}

void EventSystem::PointerUp(Press& p, Vector2 pos) {
    if (Joystick* j = p.stick.Get()) j->PointerUp(p.pointer);
    if (Selectable* s = p.selectable.Get()) {
        // Read before it is cleared. It is false when the press became a scroll or the button was
        // locked, and then there is no click.
        bool wasPressed = s->pressed;
        s->pressed = false;
        if (auto* b = dynamic_cast<Button*>(s); b && wasPressed) {
            // Released over the same button (or one of its children): a click.
            GameObject* hit = Raycast(pos);
            bool over = false;
            for (Transform* t = hit ? &hit->transform() : nullptr; t && !over; t = t->parent())
                over = &t->gameObject() == &b->gameObject();
            if (over) b->Click();
        }
    }
}

void EventSystem::Release(int id, Vector2 pos) {
    Press* p = FindPress(id);
    if (!p) return;
    // The last stretch counts as a move first, so a quick drag seen only at its release can still
    // pass the threshold and scroll instead of clicking.
    if (pos != p->last) PointerMove(*p, pos);
    // PointerUp can run a button's onClick, so the press leaves the list first and the work goes
    // on with a copy, which the erase can't invalidate.
    Press copy = *p;
    std::erase_if(presses_, [id](const Press& x) { return x.pointer == id; });
    PointerUp(copy, pos);
}

InputField* EventSystem::FieldFor(const InputEvent& e) {
    InputField* f = FocusedInputField(engine());
    return f && f->TakesEvent(e) ? f : nullptr;
}

void EventSystem::KeyForFocusedField(const InputEvent& e) {
    InputField* f = FieldFor(e);
    if (!f) return;
    switch (e.key) {
        case Key::Backspace: f->Backspace(); break;
        case Key::Return:
            // Key repeats reach this method too, so a held Return submits once, while Backspace
            // and Tab repeat.
            if (e.type == InputEvent::Type::KeyDown) f->Submit();
            break;
        case Key::Tab: f->MoveFocus(e.shift ? -1 : 1, e.sequence); break;
        default: break;
    }
}

void EventSystem::Dispatch(const InputEvent& e) {
    using Type = InputEvent::Type;
    switch (e.type) {
        case Type::PointerMove:
            // Moves without a press are dropped here; hover is worked out once per frame in
            // Update.
            if (Press* m = FindPress(MOUSE_POINTER); m && e.position != m->last) PointerMove(*m, e.position);
            break;
        case Type::KeyDown:
            if (e.key == Key::MouseLeft) {
                // A second press of a pointer that is already down is ignored, which keeps one
                // record per id.
                if (!FindPress(MOUSE_POINTER)) PointerDown(MOUSE_POINTER, e.position, e.sequence);
            } else {
                KeyForFocusedField(e);
            }
            break;
        case Type::KeyRepeat: KeyForFocusedField(e); break;
        case Type::KeyUp:
            if (e.key == Key::MouseLeft) Release(MOUSE_POINTER, e.position);
            break;
        case Type::Text:
            if (InputField* f = FieldFor(e)) f->Append(e.text);
            break;
        case Type::TouchDown:
            if (!FindPress(e.fingerId)) PointerDown(e.fingerId, e.position, e.sequence);
            break;
        case Type::TouchMove:
            if (Press* p = FindPress(e.fingerId); p && e.position != p->last) PointerMove(*p, e.position);
            break;
        case Type::TouchUp: Release(e.fingerId, e.position); break;
    }
}

void EventSystem::Update() {
    Input& in = input();
    for (const InputEvent& e : in.events()) Dispatch(e);
    Vector2 mouse = in.pointerPosition();
    // A mouse press whose release never came as an event ends with the button's state.
    if (FindPress(MOUSE_POINTER) && !in.GetMouseButton(0)) Release(MOUSE_POINTER, mouse);
    std::vector<int> seen;
    for (const Touch& t : in.touches()) seen.push_back(t.fingerId);
    // Fingers that vanished without an end (a scene switch, a lost window) release too.
    for (size_t i = 0; i < presses_.size();) {
        Press& p = presses_[i];
        if (p.pointer != MOUSE_POINTER && std::find(seen.begin(), seen.end(), p.pointer) == seen.end()) {
            // Copied and erased before PointerUp, as in Release. The index stays put because the
            // next press has moved into this slot.
            Press copy = p;
            presses_.erase(presses_.begin() + static_cast<long>(i));
            PointerUp(copy, copy.last);
        } else {
            ++i;
        }
    }
    // Hover (mouse only) and the wheel.
    Selectable* hover = nullptr;
    ScrollRect* wheelTarget = nullptr;
    // In touch mode the raycast is skipped unless the wheel moved, as no hover is shown then.
    if (!engine().touch() || in.scrollDelta() != 0) {
        GameObject* hit = Raycast(mouse);
        for (Transform* t = hit ? &hit->transform() : nullptr; t; t = t->parent()) {
            // The nearest selectable and the nearest scroll view are found independently, so the
            // wheel still scrolls with the mouse over a button inside the view.
            if (!hover)
                if (Selectable* s = t->gameObject().GetComponent<Selectable>()) hover = s;
            if (!wheelTarget)
                if (ScrollRect* s = t->gameObject().GetComponent<ScrollRect>()) wheelTarget = s;
        }
    }
    // The old element is cleared before the new one is set, so at most one is left hovered by this
    // code.
    if (Selectable* old = hovered_.Get(); old && old != hover) old->hovered = false;
    hovered_ = hover;
    if (hover) hover->hovered = !engine().touch();
    if (wheelTarget && in.scrollDelta() != 0) wheelTarget->Scroll(-in.scrollDelta());
}

}  // namespace engine
