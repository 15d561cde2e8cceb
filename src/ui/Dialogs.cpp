#include "ui/Dialogs.h"

#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"

Dialogs& Dialogs::Of(engine::Engine& engine) { return engine.Context<Dialogs>(); }

void Dialogs::RegisterCanvas(engine::Component& canvas, ShowFn show) {
    canvas_ = &canvas;
    show_ = std::move(show);
}

bool Dialogs::HasCanvas() const { return canvas_ && show_; }

void Dialogs::ShowMessage(const std::string& text) {
    engine::Log::Debug("message: " + text);
    if (HasCanvas()) show_(text);
    shown_.OnNext(text);
}
