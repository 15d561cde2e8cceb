#pragma once
// One tank card: the tank's icon, short name and class glyph, and on a tree card its price and
// refund. A tree card is owned (`activ`), locked (`passiv`) or purchasable (`buy`): owning it
// makes every card it leads to purchasable unless that card is owned itself. A press on a
// purchasable card (anywhere on it, or its price tag) opens the confirmation window with the
// price; the sell tag of an owned card opens it with the refund; either ends in the hangar
// (TreeManager). Pressing an owned card selects the tank. A default tank, which cannot be sold,
// has no sell tag. A hangar card (InitHangarCard) shows only the tank and whether it is the
// selected one.
//
// The template's children: `noActiv`, `activ` and `goldactiv` (switched by the state),
// `body` (the icon), `Name`, `Type`, `buytxt`, `selltxt`, `money`, and the buttons
// `buyButton`, `cardBuyButton` (the face of a purchasable card), `sellButton`, `selectButton`
// (each optional).

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"
#include "platform/engine/Math.h"

namespace engine {
class Button;
class Camera;
class GameObject;
class Image;
class Text;
struct Template;
}  // namespace engine
class AngarTanks;
class TreeManager;
class TankSnapper;

enum class TankPanelState { activ = 0, passiv = 1, buy = 2 };

class TankPanel : public engine::Component {
public:
    // Price text and currency icon of a gold tank.
    static constexpr engine::Color GOLD_COLOR{0.9f, 0.74f, 0.37f, 1};

    engine::Handle<engine::Text> Name, Type, buytxt, selltxt;
    std::shared_ptr<const engine::Template> _tank;
    engine::Handle<AngarTanks> _angarTanks;
    engine::Handle<engine::Image> body, turret, money;
    engine::Handle<engine::GameObject> noActiv, activ, goldactiv;
    engine::Handle<engine::Button> buyButton, cardBuyButton, sellButton, selectButton;
    std::vector<engine::Handle<TankPanel>> connection;
    engine::Handle<TreeManager> treeManager;
    engine::Handle<engine::GameObject> currentTank;  // the temporary instance the icon is drawn from
    engine::Handle<engine::GameObject> camera;       // its icon camera
    TankPanelState _stateTank = TankPanelState::passiv;

    void Awake() override;

    void InitTreeCard(std::shared_ptr<const engine::Template> tank);
    void InitHangarCard(std::shared_ptr<const engine::Template> tank, AngarTanks* angarTanks);
    // The cached icon of the tank, or a new one drawn on this frame's end.
    void MakeIcon(const engine::Template& tank, bool far);
    void ApplyIcon(const std::string& name);
    void SetState(TankPanelState s);
    void AddConnection(TankPanel* card);
    void SetSelected(bool selected);
    TankPanelState state() const { return _stateTank; }
    const std::string& TankName() const;

    void buy();
    void sell();
    void ActiveTank();
    void ConfirmBuy();
    void ConfirmSell();
};
