/*
 * Keeps one instance of the selected tank's template standing at this object's position. Start and
 * each change of the tank list run Refresh, which destroys the old instance before it creates the
 * next. `shown` and `shownTank_` are set together, once the new object has proved to be a tank.
 */
#include "hangar/HangarShowcase.h"

#include "account/AppState.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Text.h"
#include "tank/TankController.h"

TANKS_COMPONENT(HangarShowcase) {
    fields.Add("fallbackTank", &HangarShowcase::fallbackTank);
    fields.Add("rotation", &HangarShowcase::rotation);
    fields.Add("tankNameText", &HangarShowcase::tankNameText);
}

void HangarShowcase::Start() {
    engine::Handle<HangarShowcase> self(this);
    subs_.Add(AppState::Of(engine()).TankListChangedSubject.Subscribe([self](const bool&) {
        if (HangarShowcase* s = self.Get()) s->Refresh();
    }));
    Refresh();
}

void HangarShowcase::OnDestroy() {
    subs_.Dispose();
}

void HangarShowcase::Refresh() {
    const auto& user = AppState::Of(engine()).currentUser;
    std::string name = user ? user->SelectedTank() : fallbackTank;
    if (name.empty() || !engine().resources().TryLoadTemplate(name)) name = fallbackTank;
    // Compared after the fallback is applied, so two names without templates both resolve to
    // fallbackTank and cause no rebuild.
    if (shown && name == shownTank_) return;
    if (shown) scene().Destroy(shown.Get());
    // Cleared before the new instance is made: if that fails, nothing counts as shown and the next
    // Refresh tries again.
    shown = nullptr;
    shownTank_.clear();
    engine::GameObject* tank = scene().Instantiate(name, transform().position(), rotation);
    if (!tank) return;
    TankController* controller = tank->GetComponent<TankController>();
    if (!controller) {
        engine::Log::Warning("\"" + name + "\" is not a tank; nothing on show in the hangar");
        scene().Destroy(tank);
        return;
    }
    controller->isPlaygroundTank = false;
    shown = tank;
    shownTank_ = name;
    if (tankNameText)
        tankNameText->text = TankClassGlyph(controller->TankType) + " " +
                             (controller->TankName.empty() ? name : controller->TankName);
}
