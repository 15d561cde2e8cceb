/*
 * Fills a tank card from its template, keeps its state and turns presses into purchases, sales and
 * selection. InitTreeCard or InitHangarCard sets `_tank` first; until then the press handlers do
 * nothing and TankName is empty. A purchase or sale goes through the confirmation window and comes
 * back to ConfirmBuy or ConfirmSell, which hand the tank's name to `treeManager`. Work that
 * finishes later (icon, press, confirmation) holds a Handle to the card and is dropped if the card
 * has gone.
 */
#include "hangar/TankPanel.h"

#include "hangar/AngarTanks.h"
#include "hangar/TankSnapper.h"
#include "hangar/TankUtil.h"
#include "hangar/TreeManager.h"
#include "hangar/specifications.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/Scene.h"
#include "platform/engine/render/Sprite.h"
#include "platform/engine/ui/Button.h"
#include "platform/engine/ui/Image.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Text.h"
#include "tank/TankController.h"

TANKS_COMPONENT(TankPanel) {
    fields.Add("Name", &TankPanel::Name);
    fields.Add("Type", &TankPanel::Type);
    fields.Add("buytxt", &TankPanel::buytxt);
    fields.Add("selltxt", &TankPanel::selltxt);
    fields.Add("body", &TankPanel::body);
    fields.Add("turret", &TankPanel::turret);
    fields.Add("money", &TankPanel::money);
    fields.Add("noActiv", &TankPanel::noActiv);
    fields.Add("activ", &TankPanel::activ);
    fields.Add("goldactiv", &TankPanel::goldactiv);
    fields.Add("buyButton", &TankPanel::buyButton);
    fields.Add("cardBuyButton", &TankPanel::cardBuyButton);
    fields.Add("sellButton", &TankPanel::sellButton);
    fields.Add("selectButton", &TankPanel::selectButton);
}

TANKS_OPERATIONS(TankPanel) {
    ops.Add("buy", &TankPanel::buy);
    ops.Add("sell", &TankPanel::sell);
    ops.Add("ActiveTank", &TankPanel::ActiveTank);
}

namespace {

void Show(engine::Handle<engine::GameObject>& o, bool visible) {
    if (o) o->SetActive(visible);
}

}  // namespace

void TankPanel::Awake() {
    // The card's buttons act on this card, whatever the card object is named.
    engine::Handle<TankPanel> self(this);
    // A hangar card is a button itself.
    if (!selectButton) selectButton = gameObject().GetComponent<engine::Button>();
    // One lambda serves the four buttons, since the operation is passed as a member pointer; a
    // button the template lacks is skipped. The handle is resolved at each press, not here.
    auto bind = [self](engine::Handle<engine::Button>& button, void (TankPanel::*op)()) {
        if (button) button->onClick.AddListener([self, op](const nlohmann::json&) {
            if (TankPanel* p = self.Get()) (p->*op)();
        });
    };
    bind(buyButton, &TankPanel::buy);
    bind(cardBuyButton, &TankPanel::buy);
    bind(sellButton, &TankPanel::sell);
    bind(selectButton, &TankPanel::ActiveTank);
}

// Returns a reference into the template, or to a static empty string while `_tank` is null, so it
// outlives the call but must not be kept past a change of `_tank`.
const std::string& TankPanel::TankName() const {
    static const std::string none;
    return _tank ? _tank->root().name : none;
}

void TankPanel::InitTreeCard(std::shared_ptr<const engine::Template> tank) {
    _tank = std::move(tank);
    if (!_tank) return;
    std::shared_ptr<const TankController> t = TankUtil::ReadTank(*_tank);
    // Requested before `t` is tested, so a template without readable tank data still gets its
    // picture while its texts stay as they were.
    MakeIcon(*_tank, true);
    if (!t) return;
    if (Name) Name->text = t->ShortName;
    if (Type) Type->text = TankClassGlyph(t->TankType);
    if (TankUtil::IsGoldTank(*t)) {
        if (buytxt) {
            buytxt->text = std::to_string(t->gold);
            buytxt->color = GOLD_COLOR;
        }
        if (money) {
            money->sprite = "UI/Sprites/Gold";
            money->color = GOLD_COLOR;
        }
    } else if (buytxt) {
        // A silver price changes the text only; the colour and the currency sprite stay as the
        // card template has them.
        buytxt->text = std::to_string(t->silver);
    }
    if (selltxt) selltxt->text = std::to_string(TankUtil::Refund(*t));
    // A default tank is never sold: it offers no sale.
    if (sellButton && TankUtil::IsDefaultTank(TankName())) sellButton->gameObject().SetActive(false);
}

void TankPanel::InitHangarCard(std::shared_ptr<const engine::Template> tank, AngarTanks* angarTanks) {
    _tank = std::move(tank);
    _angarTanks = angarTanks;
    if (!_tank) return;
    MakeIcon(*_tank, false);
    if (std::shared_ptr<const TankController> t = TankUtil::ReadTank(*_tank)) {
        if (Name) Name->text = t->ShortName;
        if (Type) Type->text = TankClassGlyph(t->TankType);
    }
}

void TankPanel::MakeIcon(const engine::Template& tank, bool /*far: every icon is drawn far away*/) {
    engine::Handle<TankPanel> self(this);
    const std::string name = tank.root().name;
    // The callback runs inside this call when the picture is already cached, otherwise at the end
    // of the frame, so `name` is captured by value.
    TankIcons::Of(engine()).Request(scene(), name, tank, [self, name](const std::shared_ptr<engine::Sprite>&) {
        if (TankPanel* p = self.Get()) p->ApplyIcon(name);
    });
}

void TankPanel::ApplyIcon(const std::string& name) {
    // Looked up by name again, which works because TankIcons stores a picture before it delivers
    // it.
    std::shared_ptr<engine::Sprite> icon = TankIcons::Of(engine()).Find(name);
    if (!icon || !body) return;
    body->SetSprite(icon);
    body->color = engine::Color::White();  // the template keeps it clear until then
    body->gameObject().SetActive(true);
}

void TankPanel::SetState(TankPanelState s) {
    switch (s) {
        case TankPanelState::activ:
            _stateTank = s;
            Show(activ, true);
            Show(noActiv, false);
            Show(goldactiv, false);
            // Goes one step only, because the `buy` case passes nothing on: with links A to B to
            // C, owning A makes B purchasable and leaves C as it was.
            for (auto& next : connection)
                if (next) next->SetState(TankPanelState::buy);
            break;
        case TankPanelState::passiv:
            _stateTank = s;
            Show(activ, false);
            Show(noActiv, true);
            Show(goldactiv, false);
            break;
        case TankPanelState::buy:
            // An owned card stays owned whatever the order in which its neighbours are marked.
            // Only `passiv` takes a card out of `activ`, so a reset has to go through it.
            if (_stateTank == TankPanelState::activ) return;
            _stateTank = s;
            Show(activ, false);
            Show(noActiv, false);
            Show(goldactiv, true);
            break;
    }
}

void TankPanel::AddConnection(TankPanel* card) {
    if (card) connection.emplace_back(card);
}

// Reuses two of the state marks to show the selection; `_stateTank` and `activ` are left alone.
void TankPanel::SetSelected(bool selected) {
    Show(goldactiv, selected);
    Show(noActiv, !selected);
}

void TankPanel::buy() {
    specifications* confirm = specifications::SpecMenu(engine());
    if (!confirm || !_tank) return;
    engine::Handle<TankPanel> self(this);
    confirm->OpenWithAction(*_tank, [self] { if (TankPanel* p = self.Get()) p->ConfirmBuy(); }, true);
}

void TankPanel::sell() {
    specifications* confirm = specifications::SpecMenu(engine());
    if (!confirm || !_tank) return;
    engine::Handle<TankPanel> self(this);
    confirm->OpenWithAction(*_tank, [self] { if (TankPanel* p = self.Get()) p->ConfirmSell(); }, false);
}

// Runs only after the player confirms, so the manager and the tank are tested again here.
void TankPanel::ConfirmBuy() {
    if (treeManager && _tank) treeManager->buy(TankName());
}

void TankPanel::ConfirmSell() {
    if (treeManager && _tank) treeManager->sell(TankName());
}

void TankPanel::ActiveTank() {
    // The card's own list comes first; a tree card that has none falls back to the manager's.
    AngarTanks* list = _angarTanks.Get();
    if (!list && treeManager) list = treeManager->Angar();
    if (list && _tank) list->ActiveTank(TankName());
}
