#pragma once
// The one way game code shows a message to the player: Dialogs::ShowMessage(text). The
// current scene's canvas registers itself when it starts and shows the message as the "Dialog"
// template; without a canvas the message only reaches the log and the Shown() stream.

#include <functional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/rx/Subject.h"

class Dialogs {
public:
    using ShowFn = std::function<void(const std::string& text)>;

    // Makes `canvas` the registered canvas; `show` opens its dialog. Each new scene's canvas
    // replaces the previous one; a destroyed canvas counts as none.
    static void RegisterCanvas(engine::Component& canvas, ShowFn show);
    static bool HasCanvas();

    // Shows the message on the registered canvas; writes it to the log and to Shown() in any
    // case. Main thread only.
    static void ShowMessage(const std::string& text);

    // Every message passed to ShowMessage, in order (tests and views that follow them).
    static rx::Subject<std::string>& Shown();

private:
    static inline engine::Handle<engine::Component> canvas_;
    static inline ShowFn show_;
};
