/*
 * Turns a tank template into the texts of a figures panel and runs the confirmation window for
 * purchases and sales. ShowTank reads the tank through TankUtil, the damage and penetration from
 * the separate shell template, and the armour from the plates. OpenWithAction builds on ShowTank,
 * then stores an action that panelClick runs or Close discards. The panel with a confirm button is
 * kept in a per-engine slot, so SpecMenu finds it only after its Start has run.
 */
#include "hangar/specifications.h"

#include <charconv>
#include <clocale>
#include <locale>

#include "hangar/TankUtil.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/Resources.h"
#include "platform/engine/ui/Operations.h"
#include "platform/engine/ui/Text.h"
#include "tank/ShellController.h"
#include "tank/TankController.h"
#include "ui/MoneyText.h"

// The F, RL and B strings and the pending action are not registered: they are run-time state, not
// template data.
TANKS_COMPONENT(specifications) {
    fields.Add("NameTank", &specifications::NameTank);
    fields.Add("initialTank", &specifications::initialTank);
    fields.Add("mass", &specifications::mass);
    fields.Add("HP", &specifications::HP);
    fields.Add("BronKorp", &specifications::BronKorp);
    fields.Add("BronTurret", &specifications::BronTurret);
    fields.Add("reloading", &specifications::reloading);
    fields.Add("Damege", &specifications::Damege);
    fields.Add("penetration", &specifications::penetration);
    fields.Add("speed", &specifications::speed);
    fields.Add("btn_OK", &specifications::btn_OK);
    fields.Add("price", &specifications::price);
}

TANKS_OPERATIONS(specifications) {
    ops.Add("panelClick", &specifications::panelClick);
    ops.Add("Close", &specifications::Close);
}

namespace {

// The confirmation panel of an engine's scene.
struct SpecMenuSlot {
    engine::Handle<specifications> panel;
};

void Set(engine::Handle<engine::Text>& text, const std::string& value) {
    if (text) text->text = value;
}

std::string Thickness(const engine::ObjectTemplate& plate) {
    const nlohmann::json* t = TankUtil::FieldOf(plate, "ArmorController", "ArmorThickness");
    // A missing or non-numeric thickness becomes "0", not "--", so the plate still counts as known
    // and later fills leave it alone. A fractional value is cut to a whole number.
    return std::to_string(t && t->is_number() ? t->get<int>() : 0);
}

// A thickness is always digits, so it can never be mistaken for the "--" that marks an unknown
// figure.
void Fill(std::string& figure, const std::string& value) {
    if (figure == specifications::NO_FIGURE) figure = value;
}

struct Figures {
    std::string F = specifications::NO_FIGURE, RL = specifications::NO_FIGURE, B = specifications::NO_FIGURE;
    std::string Text() const { return F + " / " + RL + " / " + B; }
};

// Exact plates assign and "SB" only fills, so their relative order does not matter: F 80, SB 60
// and RF 45 give "80 / 45 / 60" whether SB or RF comes first. Among plates that assign the same
// figure, the last one wins.
Figures ReadHull(const engine::ObjectTemplate& hull) {
    Figures f;
    for (const auto& plate : hull.children) {
        const std::string t = Thickness(plate);
        if (plate.name == "F") f.F = t;
        else if (plate.name == "SB") Fill(f.RL, t), Fill(f.B, t);
        else if (plate.name == "RF" || plate.name == "R") f.RL = t;
        else if (plate.name == "B") f.B = t;
    }
    return f;
}

// Between plates that only fill, the earlier one wins. A 50 before M 100 gives "50 / 50 / 50",
// while M first gives "100 / 50 / 50". An F plate replaces the front figure in either case.
Figures ReadTurret(const engine::ObjectTemplate& turret) {
    Figures f;
    for (const auto& plate : turret.children) {
        const std::string t = Thickness(plate);
        if (plate.name == "A") Fill(f.F, t), Fill(f.RL, t), Fill(f.B, t);
        else if (plate.name == "M") Fill(f.F, t);
        else if (plate.name == "F") f.F = t;
        else if (plate.name == "FSB" || plate.name == "SB") Fill(f.RL, t), Fill(f.B, t);
        else if (plate.name == "R") f.RL = t;
        else if (plate.name == "B") f.B = t;
    }
    return f;
}

}  // namespace

specifications* specifications::SpecMenu(engine::Engine& engine) {
    return engine.Context<SpecMenuSlot>().panel.Get();
}

void specifications::Start() {
    // Only a panel with a confirm button registers; plain figure panels must not take the slot. If
    // several such panels start, the last one holds it.
    if (btn_OK) engine().Context<SpecMenuSlot>().panel = this;
    if (!initialTank.empty()) ShowTank(initialTank);
}

specifications::Armour specifications::ReadArmour(const engine::ObjectTemplate& root) {
    Armour armour;
    for (const auto& child : root.children) {
        if (child.name == "HullCollision") armour.hull = ReadHull(child).Text();
        else if (child.name == "TurretCollision") armour.turret = ReadTurret(child).Text();
    }
    // A TurretCollision directly under the root settles the matter, even one without plates; the
    // deeper search runs only when there is none.
    if (armour.turret) return armour;
    // A turret under another child: the hull's first child, or the turret object's.
    for (const auto& child : root.children)
        for (const auto& grandchild : child.children)
            if (grandchild.name == "TurretCollision" && !grandchild.children.empty()) {
                // The first nested turret that has children is taken, and empty ones are passed
                // over.
                armour.turret = ReadTurret(grandchild).Text();
                return armour;
            }
    return armour;
}

std::string specifications::FormatNumber(double value, char decimalSeparator) {
    char buffer[64];
    // Float precision: what the template holds, without the binary noise of a double.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(value));
    if (ec != std::errc()) return "0";
    std::string text(buffer, end);
    for (char& c : text)
        if (c == '.') c = decimalSeparator;
    return text;
}

std::string specifications::MassText(float kilograms, char decimalSeparator) {
    return FormatNumber(kilograms / 1000.0, decimalSeparator) + "t";
}

char specifications::DeviceDecimalSeparator() {
    try {
        // Constructing the user's locale throws when the system does not support it; the catch
        // below then falls back to '.'.
        return std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point();
    } catch (const std::exception&) {
        return '.';
    }
}

// A template that does not load leaves the panel as it was.
void specifications::ShowTank(const std::string& tankName) {
    if (auto t = engine().resources().TryLoadTemplate(tankName)) ShowTank(*t);
}

void specifications::ShowTank(const engine::Template& tankTemplate) {
    std::shared_ptr<const TankController> tank = TankUtil::ReadTank(tankTemplate);
    if (!tank) return;
    const char separator = DeviceDecimalSeparator();
    Set(NameTank, tank->ShortName);
    Set(mass, MassText(TankUtil::Mass(tankTemplate), separator));
    Set(HP, std::to_string(tank->MaxHealth));
    Set(reloading, FormatNumber(tank->ReloadTime, separator));
    Set(speed, std::to_string(tank->TopSpeed));
    // This shared pointer must stay in scope while `damage` and `pen` are used, since both point
    // into the shell template's JSON. A tank without a shell path, or whose shell does not load,
    // shows "--" for both.
    std::shared_ptr<const engine::Template> shell =
        tank->ShellPath.empty() ? nullptr : engine().resources().TryLoadTemplate(SHELL_FOLDER + tank->ShellPath);
    const nlohmann::json* damage = shell ? TankUtil::FieldOf(shell->root(), "ShellController", "Damage") : nullptr;
    const nlohmann::json* pen = shell ? TankUtil::FieldOf(shell->root(), "ShellController", "Penetration") : nullptr;
    Set(Damege, damage && damage->is_number() ? std::to_string(damage->get<int>()) : NO_FIGURE);
    Set(penetration, pen && pen->is_number() ? std::to_string(pen->get<int>()) : NO_FIGURE);
    const Armour armour = ReadArmour(tankTemplate.root());
    F = RL = B = NO_FIGURE;
    if (armour.hull) Set(BronKorp, *armour.hull);
    if (armour.turret) Set(BronTurret, *armour.turret);
}

std::string specifications::PriceText(const TankController& tank, bool buy) {
    // Sales are handled first because a refund is in silver even for a gold tank: one with a
    // silver price of 120000 pays back 60000 silver.
    if (!buy) return REFUND_PREFIX + money_text::Silver(TankUtil::Refund(tank));
    const bool gold = TankUtil::IsGoldTank(tank);
    return PRICE_PREFIX + money_text::Of(gold ? tank.gold : tank.silver, gold);
}

// The window is the first child of this component's object, so the order of children matters. Only
// that child is switched, not the object that carries the component.
engine::GameObject* specifications::Window() const {
    engine::Transform* first = transform().GetChild(0);
    return first ? &first->gameObject() : nullptr;
}

void specifications::OpenWithAction(const engine::Template& tankTemplate, std::function<void()> action, bool buy) {
    ShowTank(tankTemplate);
    // Replaces any action still pending from an earlier opening, so one confirmation never runs
    // two.
    _functionClick = std::move(action);
    Set(btn_OK, buy ? BUY_TEXT : SELL_TEXT);
    std::shared_ptr<const TankController> tank = TankUtil::ReadTank(tankTemplate);
    // Without a tank the price is cleared, so the amount from an earlier opening does not remain.
    Set(price, tank ? PriceText(*tank, buy) : std::string());
    if (engine::GameObject* w = Window()) w->SetActive(true);
}

void specifications::panelClick() {
    // The action is handed over first: a second press (or a press while it runs) finds none.
    std::function<void()> action = std::move(_functionClick);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly.
    _functionClick = nullptr;
    if (action) action();
    if (engine::GameObject* w = Window()) w->SetActive(false);
}

void specifications::Close() {
    // Dropping the action also releases whatever it captured, and a later confirm press finds
    // nothing to run.
    _functionClick = nullptr;
    if (engine::GameObject* w = Window()) w->SetActive(false);
}

bool specifications::IsOpen() const {
    engine::GameObject* w = Window();
    // Checks the window's own active flag, not whether its parents are active.
    return w && w->activeSelf();
}
