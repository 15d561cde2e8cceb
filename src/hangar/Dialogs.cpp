/*
 * Sends each message to the log, then to the registered canvas if it is still alive, and last to
 * the subscribers of Shown().
 */
#include "hangar/Dialogs.h"

#include "platform/engine/Log.h"

void Dialogs::RegisterCanvas(engine::Component& canvas, ShowFn show) {
    canvas_ = &canvas;
    show_ = std::move(show);
}

bool Dialogs::HasCanvas() { return canvas_ && show_; }

void Dialogs::ShowMessage(const std::string& text) {
    engine::Log::Debug("message: " + text);
    if (HasCanvas()) show_(text);
    Shown().OnNext(text);
}

rx::Subject<std::string>& Dialogs::Shown() {
    static rx::Subject<std::string> shown;
    return shown;
}
