#pragma once
// Shows Dialogs::ShowMessage in its scene: registers itself as the scene's canvas when it
// starts, and opens each message as a new "Dialog" template at the top level, closing the one
// before (at most one dialog is open). Scenes without the menu canvas (the login scene) use it.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

class DialogHost : public engine::Component {
public:
    static inline const std::string DIALOG_TEMPLATE = "Dialog";

    engine::Handle<engine::GameObject> obj;  // the dialog shown now

    void ShowDialog(const std::string& text);
    void Start() override;

    // Closes the dialog in `shown` and opens `text` in a new one from the template, at the
    // top level of the host's scene; `shown` then holds it. Shared with the menu canvas.
    static void Replace(engine::Component& host, engine::Handle<engine::GameObject>& shown, const std::string& text);
};
