/*
 * Turns Escape or the quit operation into a confirmation, then leaves through the shop panel if
 * there is one, otherwise straight through the engine. Start requests advertisements early in the
 * touch build.
 */
#include "shop/GameExit.h"

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/ui/Operations.h"
#include "shop/ShopManager.h"
#include "ui/Dialogs.h"
#include "ui/PanelStack.h"

TANKS_COMPONENT(GameExit) { fields.Add("shop", &GameExit::shop); }
TANKS_OPERATIONS(GameExit) {
    ops.Add("AskToQuit", &GameExit::AskToQuit);
    ops.Add("Quit", &GameExit::Quit);
}

void GameExit::Start() {
    // The shop loads its advertisements when it first opens; leaving must not wait for that.
    if (ShopManager* panel = shop.Get(); panel && engine().touch()) panel->LoadAds(false, nullptr);
}

void GameExit::Update() {
    if (PanelStack::EscapeLeftToScene(engine())) AskToQuit();
}

void GameExit::AskToQuit() {
    // The dialog may be answered after this component is gone, so the callback holds a handle, not
    // this.
    engine::Handle<GameExit> self(this);
    Dialogs::Of(engine()).Confirm(QUESTION, [self] {
        if (GameExit* exit = self.Get()) exit->Quit();
    });
}

void GameExit::Quit() {
    if (ShopManager* panel = shop.Get())
        panel->ExitGame();
    else
        engine().Quit();
}
