#pragma once
// The one way game code shows a message to the player: Dialogs::Of(engine).ShowMessage(text).
// The current scene's canvas registers itself when it starts and shows the message as the
// "Dialog" template; without a canvas the message only reaches the log and the Shown() stream.
// Each engine has its own, so messages of one game never land on another's canvas.
// Confirm asks a yes/no question the same way (the "ConfirmDialog" template, see ConfirmBox).

#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/rx/Subject.h"

namespace engine {
class Engine;
class GameObject;
}
class ConfirmBox;

class Dialogs {
public:
    using ShowFn = std::function<void(const std::string& text)>;

    static Dialogs& Of(engine::Engine& engine);

    // Makes `canvas` the registered canvas; `show` opens its dialog. Each new scene's canvas
    // replaces the previous one; a destroyed canvas counts as none.
    void RegisterCanvas(engine::Component& canvas, ShowFn show);
    bool HasCanvas() const;

    // Shows the message on the registered canvas; writes it to the log and to Shown() in any
    // case. Main thread only.
    void ShowMessage(const std::string& text);

    // Every message passed to ShowMessage, in order (tests and views that follow them).
    rx::Subject<std::string>& Shown() { return shown_; }

    // Asks the question in a yes/no dialog over the registered canvas's scene; `onYes` runs
    // when the player answers "Да". One question at a time: a new one replaces the last
    // (whose action then never runs). Without a canvas nothing is asked and nothing runs.
    void Confirm(const std::string& text, std::function<void()> onYes);
    // The question on screen now, or null.
    ConfirmBox* OpenConfirm() const;

private:
    engine::Handle<engine::Component> canvas_;
    ShowFn show_;
    rx::Subject<std::string> shown_;
    engine::Handle<engine::GameObject> confirm_;
};
