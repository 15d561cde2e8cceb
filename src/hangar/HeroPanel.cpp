/*
 * Turns a step template into a visible card and carries out the step's reward. InitStepCard has to
 * succeed first: while `step` is empty, buying, selling and choosing the tank do nothing. Setting
 * a card to `activ` also opens the cards it is connected to. Tank rewards and sales go through
 * HeroManager to the hangar, a sale only after the confirmation menu calls back.
 */
#include "hangar/HeroPanel.h"

#include "account/AppState.h"
#include "hangar/AngarTanks.h"
#include "hangar/HangarManager.h"
#include "hangar/HeroManager.h"
#include "hangar/TankSnapper.h"
#include "hangar/TankUtil.h"
#include "hangar/specifications.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/Resources.h"
#include "platform/engine/Scene.h"
#include "platform/engine/render/Sprite.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Text.h"
#include "tank/TankController.h"

TANKS_COMPONENT(HeroPanel) {
    fields.Add("body", &HeroPanel::body);
    fields.Add("turret", &HeroPanel::turret);
    fields.Add("money", &HeroPanel::money);
    fields.Add("rank", &HeroPanel::rank);
    fields.Add("noActiv", &HeroPanel::noActiv);
    fields.Add("activ", &HeroPanel::activ);
    fields.Add("goldOrSilverCount", &HeroPanel::goldOrSilverCount);
    fields.Add("title", &HeroPanel::title);
    fields.Add("count", &HeroPanel::count);
}

TANKS_OPERATIONS(HeroPanel) {
    ops.Add("sell", &HeroPanel::sell);
    ops.Add("ActiveTank", &HeroPanel::ActiveTank);
}

namespace {

void Show(engine::Handle<engine::GameObject>& o, bool visible) {
    if (o) o->SetActive(visible);
}

}  // namespace

void HeroPanel::InitStepCard(std::shared_ptr<const engine::Template> stepTemplate) {
    inputObject = std::move(stepTemplate);
    if (!inputObject) return;
    std::string why;
    step = ReadStep(*inputObject, why);
    // A template that cannot be read as a step leaves the card's texts and pictures as they were.
    if (!step) return;
    if (title) {
        if (step->IsGold || step->IsSilver || step->IsRank) {
            title->text = step->Title;
        } else if (auto t = engine().resources().TryLoadTemplate(step->Tank)) {
            if (auto tank = TankUtil::ReadTank(*t)) title->text = tank->ShortName;
        }
    }
    if (rank) rank->sprite = step->image;
    // A tank step without a picture of its own shows the tank's icon, drawn once for every card.
    if (rank && step->image.empty() && step->IsTank)
        if (auto t = engine().resources().TryLoadTemplate(step->Tank)) {
            // Fully transparent until the icon arrives, so the image shows nothing in the
            // meantime; the callback sets it back to opaque white.
            rank->color = engine::Color{1, 1, 1, 0};
            // The callback holds the image by handle, since the card may be destroyed before its
            // icon is delivered.
            engine::Handle<engine::Image> picture = rank;
            TankIcons::Of(engine()).Request(scene(), step->Tank, *t, [picture](const std::shared_ptr<engine::Sprite>& icon) {
                if (!picture) return;
                picture->SetSprite(icon);
                picture->color = engine::Color::White();
            });
        }
    if (count) count->text = std::to_string(step->Count);
    // Only gold and silver steps show an amount. A gold step of 500 shows "500" beside the gold
    // sprite, while tank and rank steps hide both the number and the money picture.
    const bool amount = !step->IsTank && !step->IsRank;
    if (goldOrSilverCount) {
        goldOrSilverCount->SetActive(amount);
        if (amount)
            if (auto* text = goldOrSilverCount->GetComponent<engine::Text>())
                text->text = std::to_string(step->GoldOrSilverCount);
    }
    if (money) {
        money->gameObject().SetActive(amount);
        money->sprite = step->IsGold ? "UI/Sprites/Gold" : "UI/Sprites/Silver";
    }
}

void HeroPanel::SetState(HeroPanelState s) {
    switch (s) {
        case HeroPanelState::activ:
            _stateTank = s;
            Show(activ, true);
            Show(noActiv, false);
            // Opening goes one level deep, because the `buy` state does not pass anything on to
            // its own connections.
            for (auto& next : connection)
                if (next) next->SetState(HeroPanelState::buy);
            break;
        // Unlike `buy`, this has no guard: it locks a card that was already reached or opened. The
        // order of calls therefore matters when a card gets both states.
        case HeroPanelState::passiv:
            _stateTank = s;
            Show(activ, false);
            Show(noActiv, true);
            break;
        case HeroPanelState::buy:
            // A reached card stays reached when a card leading to it becomes active later, so
            // `activ` and `buy` can arrive in either order.
            if (_stateTank == HeroPanelState::activ) return;
            _stateTank = s;
            Show(activ, false);
            Show(noActiv, false);
            break;
    }
}

// A null card is ignored. The handle does not own the card, so SetState tests each one before
// using it.
void HeroPanel::AddConnection(HeroPanel* card) {
    if (card) connection.emplace_back(card);
}

void HeroPanel::buy() {
    User* user = AppState::Of(engine()).currentUser.get();
    if (!user || !step) return;
    switch (step->Reward()) {
        case StepReward::Gold: user->AddGold(step->GoldOrSilverCount); break;
        case StepReward::Silver: user->AddSilver(step->GoldOrSilverCount); break;
        case StepReward::Tank: {
            auto t = engine().resources().TryLoadTemplate(step->Tank);
            auto tank = t ? TankUtil::ReadTank(*t) : nullptr;
            if (!tank) return;
            // Credits the price first so that the purchase below can pay it. For a tank costing
            // 8000 silver and a purse of 300, the balance goes to 8300 and back to 300. In the
            // opposite order the purchase would be refused for lack of silver.
            user->AddSilver(tank->silver);
            if (heroManager) heroManager->buy(step->Tank);
            break;
        }
        // A rank step changes nothing on the user here.
        case StepReward::Rank:
        case StepReward::None: break;
    }
}

void HeroPanel::sell() {
    specifications* confirm = specifications::SpecMenu(engine());
    if (!confirm || !step || step->Tank.empty()) return;
    auto t = engine().resources().TryLoadTemplate(step->Tank);
    if (!t) return;
    // The menu may call back after this card is gone; the handle then gives null and no sale
    // happens.
    engine::Handle<HeroPanel> self(this);
    confirm->OpenWithAction(*t, [self] { if (HeroPanel* p = self.Get()) p->ConfirmSell(); }, false);
}

void HeroPanel::ConfirmSell() {
    if (heroManager && step && !step->Tank.empty()) heroManager->sell(step->Tank);
}

void HeroPanel::ActiveTank() {
    AngarTanks* list = _angarTanks.Get();
    // The card's own list has priority. Otherwise the hangar's is used, which HangarManager finds
    // in its Start and which is null before that.
    if (!list && heroManager && heroManager->Manager) list = heroManager->Manager->angarTanks.Get();
    if (list && step && !step->Tank.empty()) list->ActiveTank(step->Tank);
}
