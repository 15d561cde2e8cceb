#pragma once
// Operations of components that interface events (a button's onClick, a slider's
// onValueChanged) may call by name. A component type lists them once in its .cpp, next to its
// fields:
//
//   TANKS_OPERATIONS(HangarManager) {
//       ops.Add("BuyTank", &HangarManager::BuyTank);        // void()
//       ops.Add("ExchangeGold", &ShopManager::ExchangeGold); // void(int): argument from the scene
//   }
//
// and a scene binds a button to one:
//   {"type": "Button", "onClick": {"target": "Canvas/Hangar", "component": "HangarManager",
//                                  "operation": "BuyTank"}}
// Accepted signatures: void(), void(bool), void(int), void(float), void(const std::string&)
// (or by value). The argument comes from the binding's "argument", else from the event (the
// slider's value, the input field's text), else the type's zero value.

#include <functional>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "platform/engine/Component.h"
#include "platform/engine/GameObject.h"

namespace engine {

class Operations {
public:
    using Json = nlohmann::json;
    struct Entry {
        std::function<Component*(GameObject&)> find;  // the component of that type on an object
        std::function<void(Component&, const Json& argument)> invoke;
    };

    static void Add(const std::string& componentType, const std::string& operation, Entry entry);
    static const Entry* Find(const std::string& componentType, const std::string& operation);
    // Calls the operation on the component of that type on `target`. False (one log line) when
    // the type, the operation or the component is missing.
    static bool Invoke(GameObject& target, const std::string& componentType, const std::string& operation,
                       const Json& argument);
};

namespace detail {
template <class A>
std::decay_t<A> OperationArgument(const nlohmann::json& j) {
    using T = std::decay_t<A>;
    if constexpr (std::is_same_v<T, bool>) {
        return j.is_boolean() ? j.get<bool>() : (j.is_number() ? j.get<double>() != 0 : false);
    } else if constexpr (std::is_integral_v<T> || std::is_floating_point_v<T>) {
        if (j.is_number()) return static_cast<T>(j.get<double>());
        if (j.is_boolean()) return static_cast<T>(j.get<bool>() ? 1 : 0);
        return T{};
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (j.is_string()) return j.get<std::string>();
        if (j.is_null()) return std::string();
        return j.dump();
    } else {
        static_assert(sizeof(T) == 0, "unsupported operation argument type");
    }
}
}  // namespace detail

template <class C>
class OperationTable {
public:
    explicit OperationTable(std::string typeName) : typeName_(std::move(typeName)) {}
    template <class Owner>
    void Add(const std::string& name, void (Owner::*op)()) {
        Register(name, [op](Component& c, const nlohmann::json&) { (static_cast<C&>(c).*op)(); });
    }
    template <class Owner, class A>
    void Add(const std::string& name, void (Owner::*op)(A)) {
        Register(name, [op](Component& c, const nlohmann::json& j) {
            (static_cast<C&>(c).*op)(detail::OperationArgument<A>(j));
        });
    }

private:
    void Register(const std::string& name, std::function<void(Component&, const nlohmann::json&)> f) {
        Operations::Add(typeName_, name, {[](GameObject& o) -> Component* { return o.GetComponent<C>(); }, std::move(f)});
    }
    std::string typeName_;
};

namespace detail {
template <class C>
struct OperationsRegistrar {
    OperationsRegistrar(const char* name, void (*describe)(OperationTable<C>&)) {
        OperationTable<C> table(name);
        describe(table);
    }
};
}  // namespace detail

}  // namespace engine

// Registers the named operations of component type C (the body gets `ops`). Once, in C's .cpp.
#define TANKS_OPERATIONS(C)                                                                  \
    static void TanksOperations_##C(::engine::OperationTable<C>& ops);                       \
    static ::engine::detail::OperationsRegistrar<C> tanksOpsRegistrar_##C(#C, &TanksOperations_##C); \
    static void TanksOperations_##C([[maybe_unused]] ::engine::OperationTable<C>& ops)
