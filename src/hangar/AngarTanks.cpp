/*
 * Builds one card per owned tank and puts the selected tank on show. A subscription to the
 * account's tank list change drives it: each signal runs Rebuild, which clears the cards, creates
 * them anew and passes the selected tank's template to ShowTank. A click only asks the manager for
 * another selection, and the cards follow at the next Rebuild. Each card's object carries its
 * tank's name, which ScrollToSelected relies on.
 */
#include "hangar/AngarTanks.h"

#include "account/AppState.h"
#include "hangar/HangarManager.h"
#include "hangar/HangarShowcase.h"
#include "hangar/TankPanel.h"
#include "hangar/TankUtil.h"
#include "hangar/specifications.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/ScrollRect.h"
#include "platform/engine/ui/Text.h"
#include "tank/TankController.h"

TANKS_COMPONENT(AngarTanks) {
    fields.Add("tankAngarPanel", &AngarTanks::tankAngarPanel);
    fields.Add("scrollRect", &AngarTanks::scrollRect);
    fields.Add("Manager", &AngarTanks::Manager);
    fields.Add("specs", &AngarTanks::specs);
    fields.Add("nameTank", &AngarTanks::nameTank);
    fields.Add("showcase", &AngarTanks::showcase);
}

void AngarTanks::Start() {
    // The callback holds a handle instead of `this`, so a signal that finds the component gone
    // does nothing.
    engine::Handle<AngarTanks> self(this);
    // Starts with a value: the first build is the subscription's.
    sub_.Add(AppState::Of(engine()).TankListChangedSubject.AsObservable().StartWith(true).Subscribe(
        [self](const bool&) {
            if (AngarTanks* a = self.Get()) a->Rebuild();
        }));
}

void AngarTanks::OnDestroy() {
    sub_.Dispose();
}

void AngarTanks::ClearCards() {
    for (auto& card : tanksPanel)
        if (card) {
            card->gameObject().SetActive(false);  // out of the layout at once; gone at the frame's end
            scene().Destroy(&card->gameObject());
        }
    tanksPanel.clear();
}

void AngarTanks::Rebuild() {
    ClearCards();
    const auto& user = AppState::Of(engine()).currentUser;
    // Without a user, the first default tank counts as selected.
    const std::string selected = user ? user->SelectedTank() : HangarManager::defaultTanks().front();
    std::vector<std::string> owned = Manager ? Manager->OwnedTanks() : HangarManager::defaultTanks();
    auto cardTemplate = engine().resources().TryLoadTemplate(tankAngarPanel);
    for (const std::string& name : owned) {
        auto t = engine().resources().TryLoadTemplate(name);
        // A name without a tank template gets no card, and without the card template none are
        // made.
        if (!t || !cardTemplate) continue;
        engine::GameObject* card = scene().Instantiate(*cardTemplate, &transform());
        TankPanel* panel = card ? card->GetComponent<TankPanel>() : nullptr;
        if (!panel) {
            // An instance lacking a TankPanel is useless as a card and would otherwise stay in the
            // list's layout.
            if (card) scene().Destroy(card);
            continue;
        }
        card->name = name;
        tanksPanel.emplace_back(panel);
        tankByName[name] = t;
        panel->InitHangarCard(t, this);
        panel->SetSelected(name == selected);
    }
    // ClearCards leaves `tankByName` alone, so a selected tank that has no card now can still be
    // shown if an earlier build loaded it. With no entry at all, the previous tank stays on show.
    if (auto it = tankByName.find(selected); it != tankByName.end()) ShowTank(*it->second);
}

void AngarTanks::ShowTank(const engine::Template& tankTemplate) {
    if (specs) specs->ShowTank(tankTemplate);
    std::shared_ptr<const TankController> tank = TankUtil::ReadTank(tankTemplate);
    // A tank without a full name is shown under its template's root name.
    if (nameTank && tank) nameTank->text = tank->TankName.empty() ? tankTemplate.root().name : tank->TankName;
    // A showcase makes the model itself, so it is only told to refresh; going on would put a
    // second model in the scene.
    if (showcase) {
        showcase->Refresh();
        return;
    }
    // The old model goes first, as `currentTank` tracks just one.
    if (currentTank) scene().Destroy(currentTank.Get());
    currentTank = scene().Instantiate(tankTemplate, {0, 0, 0}, SHOWCASE_ROTATION);
    if (currentTank)
        if (auto* c = currentTank->GetComponent<TankController>()) c->isPlaygroundTank = false;
}

void AngarTanks::ActiveTank(const std::string& tankName) {
    if (Manager) Manager->SelectTank(tankName);
}

void AngarTanks::ScrollToSelected() {
    const auto& user = AppState::Of(engine()).currentUser;
    if (!user || !scrollRect) return;
    const std::string selected = user->SelectedTank();
    const int count = static_cast<int>(tanksPanel.size());
    // The position runs from 0 for the first card to 1 for the last: the third of five gives 2 / 4
    // = 0.5. A single card would divide by zero, so it takes 0. If no card matches, the list stays
    // where it is.
    for (int i = 0; i < count; ++i)
        if (tanksPanel[i] && tanksPanel[i]->gameObject().name == selected) {
            // One card fills the view: it stays at the start.
            scrollRect->SetHorizontalNormalizedPosition(count > 1 ? static_cast<float>(i) / (count - 1) : 0);
            return;
        }
}
