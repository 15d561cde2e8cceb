#pragma once
// The registry of component types that asset files may name: each type's name, a factory and
// its field table. Types register themselves with TANKS_COMPONENT in their .cpp file.

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "platform/engine/Fields.h"

namespace engine {

class ComponentType {
public:
    ComponentType(std::string name, std::function<std::unique_ptr<Component>()> factory)
        : name_(std::move(name)), factory_(std::move(factory)) {}

    const std::string& Name() const { return name_; }
    // The frame phases the type has code for (ComponentPhases).
    uint8_t Phases() const { return phases_; }
    void SetPhases(uint8_t phases) { phases_ = phases; }
    std::unique_ptr<Component> Create() const;
    const std::vector<FieldInfo>& Fields() const { return fields_; }
    const FieldInfo* FindField(const std::string& name) const;

    // Reads one field of `component` as JSON (tests and tools); null for an unknown name.
    Json GetField(const Component& component, const std::string& name) const;

    static const ComponentType* Find(const std::string& name);
    static const ComponentType* Find(const std::type_info& type);
    static std::vector<const ComponentType*> All();
    static ComponentType& Register(std::string name, const std::type_info& type,
                                   std::function<std::unique_ptr<Component>()> factory);

    std::vector<FieldInfo>& MutableFields() { return fields_; }

private:
    std::string name_;
    std::function<std::unique_ptr<Component>()> factory_;
    std::vector<FieldInfo> fields_;
    uint8_t phases_ = PHASE_ALL;
};

namespace detail {
template <class C>
struct ComponentRegistrar {
    ComponentRegistrar(const char* name, void (*describe)(FieldTable<C>&)) {
        ComponentType& type = ComponentType::Register(name, typeid(C), [] { return std::make_unique<C>(); });
        type.SetPhases(PhasesOf<C>());
        FieldTable<C> table(type.MutableFields());
        describe(table);
    }
};
}  // namespace detail

}  // namespace engine

// Registers component type C under its own name and opens the body that declares its fields
// (the body gets `fields`, a FieldTable<C>). Use once, in C's .cpp file, at namespace scope.
#define TANKS_COMPONENT(C)                                                              \
    static void TanksDescribe_##C(::engine::FieldTable<C>& fields);                     \
    static ::engine::detail::ComponentRegistrar<C> tanksRegistrar_##C(#C, &TanksDescribe_##C); \
    static void TanksDescribe_##C([[maybe_unused]] ::engine::FieldTable<C>& fields)
