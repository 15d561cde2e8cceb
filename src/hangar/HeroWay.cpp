/*
 * Turns a loaded graph into a set of linked step cards and compares the user's cups with the
 * number each card displays, marking cards as reached and paying for the newly reached ones. Build
 * fills the card list, then runs RefreshSteps once; its subscription to user changes runs
 * RefreshSteps again later. The two share allPanelTanks, refreshing_ and maxCupsCount, which tell
 * the subscriber whether there are cards yet, whether a refresh is already running and whether the
 * cups differ from the last one.
 */
#include "hangar/HeroWay.h"

#include "account/AppState.h"
#include "account/DatabaseGateway.h"
#include "hangar/AngarTanks.h"
#include "hangar/HeroManager.h"
#include "hangar/HeroPanel.h"
#include "hangar/TankTree.h"
#include "ui/Dialogs.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Text.h"

TANKS_COMPONENT(HeroWay) {
    fields.Add("FileName", &HeroWay::FileName);
    fields.Add("panelTemplate", &HeroWay::panelTemplate);
    fields.Add("lineUpTemplate", &HeroWay::lineUpTemplate);
    fields.Add("lineDownTemplate", &HeroWay::lineDownTemplate);
    fields.Add("AngarPanel", &HeroWay::AngarPanel);
}

void HeroWay::Start() {
    Build();
}

std::string HeroWay::GrantLine(const HeroStep& step) {
    switch (step.Reward()) {
        case StepReward::Gold: return "Путь героя: получено " + std::to_string(step.GoldOrSilverCount) + " золота";
        case StepReward::Silver: return "Путь героя: получено " + std::to_string(step.GoldOrSilverCount) + " серебра";
        case StepReward::Tank: return "Путь героя: получен танк " + step.Tank;
        case StepReward::Rank:
        case StepReward::None: break;
    }
    return {};
}

void HeroWay::OnDestroy() {
    subs_.Dispose();
}

engine::Vector2 HeroWay::MapPosition(engine::Vector2 p) const {
    TreeLayout layout;
    layout.pos = pos;
    return layout.MapPosition(p);
}

void HeroWay::Build() {
    if (built_) return;
    // Set before anything is loaded, so a later call returns at once even when the graph could not
    // be loaded.
    built_ = true;
    // Cups change when a battle is paid out: the steps they reach are granted then, not at the
    // next purchase.
    engine::Handle<HeroWay> self(this);
    // The subscription precedes the cards, so a notification that arrives before they exist is
    // dropped by the empty-list test. The refreshing_ test drops those raised by a grant in
    // progress, and the cups comparison drops user changes that leave the cups as they were.
    subs_.Add(AppState::Of(engine()).UserChangedSubject.Subscribe([self](const std::shared_ptr<User>& user) {
        HeroWay* way = self.Get();
        if (way && user && !way->refreshing_ && !way->allPanelTanks.empty() && user->Cups() != way->maxCupsCount)
            way->RefreshSteps();
    }));
    engine::Log::Debug("height = " + std::to_string(engine().screenHeight()) +
                       " width = " + std::to_string(engine().screenWidth()));
    std::optional<HeroWayAsset> way = LoadHeroWay(engine().resources(), FileName);
    if (!way) return;
    _cotainerCache = std::move(way->graph);
    const DialogContainer& graph = *_cotainerCache;
    const TreeLayout layout = TreeLayout::Of(graph.DialogNodeData);
    pos = layout.pos;
    BuildConnectors(scene(), transform(), graph, layout, lineUpTemplate, lineDownTemplate);

    // A HeroManager on the direct parent takes precedence over one found elsewhere in the scene.
    HeroManager* manager = nullptr;
    if (engine::Transform* parent = transform().parent()) manager = parent->gameObject().GetComponent<HeroManager>();
    if (!manager) manager = scene().FindObjectOfType<HeroManager>();
    auto cardTemplate = engine().resources().TryLoadTemplate(panelTemplate);
    for (const DialogNodeData& node : graph.DialogNodeData) {
        engine::GameObject* card = cardTemplate ? scene().Instantiate(*cardTemplate, &transform()) : nullptr;
        HeroPanel* panel = card ? card->GetComponent<HeroPanel>() : nullptr;
        // All cards come from one template, so a template that is missing or has no HeroPanel ends
        // the build at the first node, before any connection or refresh.
        if (!panel) {
            engine::Log::Warning("hero way: the card template \"" + panelTemplate + "\" has no HeroPanel");
            if (card) scene().Destroy(card);
            return;
        }
        PlaceCard(*card, layout.MapPosition(node.Position));
        panel->InitStepCard(engine().resources().TryLoadTemplate(node.TankPrefab));
        card->name = node.TankPrefab;
        panel->heroManager = manager;
        panel->_angarTanks = AngarPanel;
        allPanelTanks.emplace_back(panel);
    }
    // The pairs are positions in the node list. They fit allPanelTanks because the loop above adds
    // one card per node in the same order; skipping a node there would shift the links.
    for (auto [from, to] : CardConnections(graph))
        if (allPanelTanks[from] && allPanelTanks[to]) allPanelTanks[from]->AddConnection(allPanelTanks[to].Get());
    RefreshSteps();
}

// With 120 cups, a record of 40 and thresholds 50, 100 and 150, the first two steps are granted
// and lit and the third stays passive. With a record of 200 all three are lit and nothing is
// granted.
void HeroWay::RefreshSteps() {
    User* user = AppState::Of(engine()).currentUser.get();
    if (!user) return;
    // Only the outermost call clears the flag, shows the message and sends the claim; a nested
    // call just updates the cards.
    const bool outer = !refreshing_;
    refreshing_ = true;
    const int cups = user->Cups();
    const int recorded = user->MaxCupsCount();
    bool granted = false;
    std::string told;
    for (auto& handle : allPanelTanks) {
        HeroPanel* card = handle.Get();
        if (!card) continue;
        card->SetState(HeroPanelState::passiv);
        int threshold = 0;
        // A card without a count text gets threshold 0. Text that is not a number, or is too large
        // for an int, throws, and the card stays passive without a grant.
        try {
            threshold = card->count ? std::stoi(card->count->text) : 0;
        } catch (const std::exception&) {
            engine::Log::Warning("hero way: step " + card->gameObject().name + " shows no cups threshold");
            continue;
        }
        if (cups >= threshold) {
            // Tests the local copy of the record, not the user's. The raise to the full cups comes
            // before buy(), so a refresh nested in buy() reads the raised record and finds nothing
            // left to grant.
            if (recorded < threshold) {
                user->SetMaxCupsCount(cups);
                card->buy();
                granted = true;
                if (card->step)
                    if (std::string line = GrantLine(*card->step); !line.empty()) told += (told.empty() ? "" : "\n") + line;
            }
            card->SetState(HeroPanelState::activ);
        }
        if (recorded >= threshold) card->SetState(HeroPanelState::activ);
    }
    maxCupsCount = cups;
    if (!outer) return;
    refreshing_ = false;
    if (!told.empty()) Dialogs::Of(engine()).ShowMessage(told);
    // The service grants the same steps from the cups it stores, and answers with the record.
    if (granted)
        if (auto* gateway = scene().FindObjectOfType<DatabaseGateway>()) {
            // Counts claims, not steps: one request covers all the grants of this refresh.
            ++claimsSent;
            subs_.Add(gateway->ClaimHeroSteps().Subscribe([](bool) {}));
        }
}
