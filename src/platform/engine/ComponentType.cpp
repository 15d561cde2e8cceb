/*
 * Keeps the process-wide tables of component types, answers lookups by name, by C++ type and by
 * component class, and reads hex colours and layer masks. Registration fills two maps: the one by
 * name owns each type, the one by C++ type points into it. A component class is made on first
 * request and keeps whatever registered type is found at that moment, so registration has to come
 * first. Only the class table takes a lock; the registry must not be changed while others look
 * things up.
 */
#include "platform/engine/ComponentType.h"

#include <atomic>
#include <map>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace engine {
namespace {

struct Registry {
    std::map<std::string, std::unique_ptr<ComponentType>> byName;
    std::map<std::type_index, const ComponentType*> byType;
};

// Built on first use, so registrations from static initialisers in any library work.
Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

struct ClassTable {
    std::mutex mutex;
    std::unordered_map<std::type_index, std::unique_ptr<ComponentClass>> byType;
};

ClassTable& TheClasses() {
    static ClassTable table;
    return table;
}

}  // namespace

const ComponentClass& ComponentClass::Of(const std::type_info& type) {
    ClassTable& table = TheClasses();
    std::lock_guard lock(table.mutex);
    // A new type gets an empty slot, filled while the lock is still held. The class lives behind a
    // unique_ptr, so the returned reference stays valid when the map rehashes.
    auto& slot = table.byType[std::type_index(type)];
    if (!slot) slot = std::make_unique<ComponentClass>(ComponentType::Find(type));
    return *slot;
}

int detail::NewQueryId() {
    static std::atomic<int> next{0};
    // Relaxed order is enough, since the ids only have to be distinct and publish no other data.
    return next.fetch_add(1, std::memory_order_relaxed);
}

std::unique_ptr<Component> ComponentType::Create() const { return factory_(); }

const FieldInfo* ComponentType::FindField(const std::string& name) const {
    for (auto& f : fields_) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

Json ComponentType::GetField(const Component& component, const std::string& name) const {
    const FieldInfo* f = FindField(name);
    return f ? f->write(component) : Json();
}

const ComponentType* ComponentType::Find(const std::string& name) {
    auto& r = TheRegistry();
    auto it = r.byName.find(name);
    return it == r.byName.end() ? nullptr : it->second.get();
}

const ComponentType* ComponentType::Find(const std::type_info& type) {
    auto& r = TheRegistry();
    auto it = r.byType.find(std::type_index(type));
    return it == r.byType.end() ? nullptr : it->second;
}

std::vector<const ComponentType*> ComponentType::All() {
    std::vector<const ComponentType*> all;
    // The map is sorted, so the types come out in name order.
    for (auto& [name, type] : TheRegistry().byName) all.push_back(type.get());
    return all;
}

ComponentType& ComponentType::Register(std::string name, const std::type_info& type,
                                       std::function<std::unique_ptr<Component>()> factory) {
    auto& r = TheRegistry();
    auto& slot = r.byName[name];
    slot = std::make_unique<ComponentType>(name, std::move(factory));
    r.byType[std::type_index(type)] = slot.get();
    return *slot;
}

bool ParseHexColor(const std::string& text, Color& out) {
    if (text.size() != 7 && text.size() != 9) return false;
    if (text[0] != '#') return false;
    // Alpha starts at 255, so the seven-character form without an alpha pair is opaque.
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i < (text.size() - 1) / 2; ++i) {
        unsigned byte = 0;
        for (int k = 0; k < 2; ++k) {
            char c = text[1 + i * 2 + k];
            int d = (c >= '0' && c <= '9') ? c - '0'
                    : (c >= 'a' && c <= 'f') ? c - 'a' + 10
                    : (c >= 'A' && c <= 'F') ? c - 'A' + 10
                                             : -1;
            if (d < 0) return false;
            // The first digit is the high one: "80" gives 8 * 16 + 0 = 128, about 0.5 once divided
            // by 255.
            byte = byte * 16 + static_cast<unsigned>(d);
        }
        v[i] = byte;
    }
    // Written only after each digit has parsed, so a failed call leaves the caller's colour
    // untouched.
    out = {v[0] / 255.0f, v[1] / 255.0f, v[2] / 255.0f, v[3] / 255.0f};
    return true;
}

void FieldCodec<LayerMask>::Read(const Json& j, LayerMask& out, const FieldContext& ctx) {
    if (j.is_number_integer()) {
        // An integer is taken as the mask itself; -1 wraps to all 32 bits set.
        out.value = static_cast<uint32_t>(j.get<int64_t>());
        return;
    }
    out.value = 0;
    for (auto& e : j) {
        int layer = e.is_string() ? ctx.LayerByName(e.get<std::string>()) : e.get<int>();
        // Entries outside 0..31 are skipped, as shifting by them would be undefined. The list [0,
        // 3] gives 1 | 8 = 9.
        if (layer >= 0 && layer < 32) out.value |= 1u << layer;
    }
}

}  // namespace engine
