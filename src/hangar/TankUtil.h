#pragma once
// What the hangar's views read of a tank template without building it: the tank component
// with the template's field values (its defaults where the template sets none), the mass of
// its body, and the rules that follow from them (default tanks, prices, the refund).

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

class TankController;

namespace engine {
struct ObjectTemplate;
struct Template;
}  // namespace engine

class TankUtil {
public:
    // The tank component of a template's root, detached (no object, never started), with the
    // template's plain field values; references between objects are left empty. Null when the
    // root carries no TankController.
    static std::shared_ptr<const TankController> ReadTank(const engine::Template& tankTemplate);
    // The mass (kg) of the root's Rigidbody2D; 0 without one.
    static float Mass(const engine::Template& tankTemplate);
    // A field of a component of an object template as the template sets it; null when unset.
    static const nlohmann::json* FieldOf(const engine::ObjectTemplate& object, const std::string& component,
                               const std::string& field);

    // One of the four tanks every player may use and none may sell.
    static bool IsDefaultTank(const std::string& name);

    // A gold tank (gold > 0) costs gold only; any other its silver.
    static bool IsGoldTank(const TankController& tank);
    // What a sale pays back: half the silver price, also for a gold tank.
    static int Refund(const TankController& tank);
};
