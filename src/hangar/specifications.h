#pragma once
// The figures of a tank template: short name, mass, hit points, hull and turret armour,
// reload, shell damage and penetration, top speed. The panel that has a confirm button
// (`btn_OK`) is also the confirmation window of purchases and sales: OpenWithAction shows the
// tank with "Купить" or "Продать", what the purchase costs or the sale pays back (`price`:
// "Цена: 15 000 серебра", "Возврат: 7 500 серебра"), and runs the action once when the player
// confirms. That panel registers itself when it starts, so every card finds it through
// SpecMenu(engine).
//
// Armour is read from the template's plates: a child "HullCollision" and a child
// "TurretCollision" whose children are plates named after where they sit ("F" front, "SB"
// side, "RF"/"R" rear, "B" back; the turret also "A" all round, "M" mantlet, "FSB" front side)
// with an ArmorController's ArmorThickness. A plate that names its place overrides what came
// before it; "SB", "A", "M" and "FSB" only fill figures still unknown ("--"). A turret that
// hangs under another child (the "Turret" object, or the hull's first child) is read too.

#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace engine {
class Engine;
class Text;
struct ObjectTemplate;
struct Template;
}  // namespace engine
class TankController;

class specifications : public engine::Component {
public:
    static constexpr const char* BUY_TEXT = "Купить";
    static constexpr const char* SELL_TEXT = "Продать";
    static constexpr const char* PRICE_PREFIX = "Цена: ";
    static constexpr const char* REFUND_PREFIX = "Возврат: ";
    static constexpr const char* NO_FIGURE = "--";
    static constexpr const char* SHELL_FOLDER = "2D Tank Controller/";

    engine::Handle<engine::Text> NameTank;  // optional
    std::string initialTank;                // shown when the panel starts
    engine::Handle<engine::Text> mass, HP, BronKorp, BronTurret, reloading, Damege, penetration, speed;
    engine::Handle<engine::Text> btn_OK;  // the confirmation panel only
    engine::Handle<engine::Text> price;   // the confirmation panel only: the price or the refund
    std::string F = NO_FIGURE, RL = NO_FIGURE, B = NO_FIGURE;
    std::function<void()> _functionClick;

    // The confirmation panel of this engine's current scene, or null.
    static specifications* SpecMenu(engine::Engine& engine);

    void Start() override;

    // Fills the figures from a tank template; nothing for a template without a tank.
    void ShowTank(const engine::Template& tankTemplate);
    void ShowTank(const std::string& tankName);
    // Shows the tank in the confirmation window, captioned "Купить" (buy) or "Продать", with
    // the price of a purchase (in gold for a gold tank) or the refund of a sale.
    void OpenWithAction(const engine::Template& tankTemplate, std::function<void()> action, bool buy);
    // The confirm button: runs the action opened with (once), then hides the window.
    void panelClick();
    // The window's close button: hides it without running anything.
    void Close();
    bool IsOpen() const;

    // The armour texts "front / side / back" of a template; none where it has no such plates.
    struct Armour {
        std::optional<std::string> hull, turret;
    };
    static Armour ReadArmour(const engine::ObjectTemplate& root);
    // A number as the device writes it: the shortest exact form, with `decimalSeparator`.
    static std::string FormatNumber(double value, char decimalSeparator);
    // "25,5t" for 25500 kg (in the device's decimal separator).
    static std::string MassText(float kilograms, char decimalSeparator);
    // The decimal separator of the user's locale ('.' when it cannot be told).
    static char DeviceDecimalSeparator();
    // "Цена: 1 800 золота" for a purchase, "Возврат: 60 000 серебра" for a sale of the tank.
    static std::string PriceText(const TankController& tank, bool buy);

private:
    engine::GameObject* Window() const;
};
