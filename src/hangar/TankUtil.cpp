/*
 * Answers questions about a tank straight from its parsed template, so no game object has to be
 * built. ComponentOf finds a component by type name, and ReadTank, Mass and FieldOf all go through
 * it. ReadTank copies the template's values into a fresh TankController, which the price rules
 * then take as input.
 */
#include "hangar/TankUtil.h"

#include <algorithm>

#include "account/DefaultTanks.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Log.h"
#include "platform/engine/ObjectTemplate.h"
#include "tank/TankController.h"

namespace {

// Field values are read without a tree to resolve references in: they stay empty.
class DetachedFields : public engine::FieldContext {
public:
    int LayerByName(const std::string&) const override { return -1; }
    engine::GameObject* ResolvePath(const std::string&) const override { return nullptr; }
    // With no object tree to look in, failed references are expected here, so their reports are
    // dropped.
    void Unresolved(const std::string&) const override {}
};

// The first component of the type wins. The result points into the template's own list and must
// not outlive the template.
const engine::ComponentTemplate* ComponentOf(const engine::ObjectTemplate& object, const std::string& type) {
    for (const auto& c : object.components)
        if (c.type && c.type->Name() == type) return &c;
    return nullptr;
}

}  // namespace

std::shared_ptr<const TankController> TankUtil::ReadTank(const engine::Template& tankTemplate) {
    if (tankTemplate.roots.empty()) return nullptr;
    const engine::ComponentTemplate* c = ComponentOf(tankTemplate.root(), "TankController");
    if (!c) return nullptr;
    auto tank = std::make_shared<TankController>();
    DetachedFields context;
    for (const auto& [name, value] : c->fields.items()) {
        const engine::FieldInfo* info = c->type->FindField(name);
        if (!info) continue;  // the parser admits only known fields
        info->read(*tank, value, context);
    }
    return tank;
}

float TankUtil::Mass(const engine::Template& tankTemplate) {
    if (tankTemplate.roots.empty()) return 0;
    const nlohmann::json* mass = FieldOf(tankTemplate.root(), "Rigidbody2D", "mass");
    // A mass that is present but not a number falls through to the default, just as an unset one
    // does.
    if (mass && mass->is_number()) return mass->get<float>();
    // The body's default mass.
    return ComponentOf(tankTemplate.root(), "Rigidbody2D") ? 1.0f : 0.0f;
}

const nlohmann::json* TankUtil::FieldOf(const engine::ObjectTemplate& object, const std::string& component,
                                        const std::string& field) {
    const engine::ComponentTemplate* c = ComponentOf(object, component);
    if (!c) return nullptr;
    auto it = c->fields.find(field);
    // Points into the template's own JSON, so the caller has to keep the template alive while
    // using it.
    return it == c->fields.end() ? nullptr : &*it;
}

bool TankUtil::IsDefaultTank(const std::string& name) {
    const auto& defaults = DefaultTanks();
    return std::find(defaults.begin(), defaults.end(), name) != defaults.end();
}

bool TankUtil::IsGoldTank(const TankController& tank) {
    return tank.gold > 0;
}

int TankUtil::Refund(const TankController& tank) {
    // Integer division drops the odd half: 15001 silver pays back 7500.
    return tank.silver / 2;
}
