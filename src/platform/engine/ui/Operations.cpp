/*
 * Keeps a two-level table, component type then operation name, through which interface events call
 * component methods by name. Add fills it; Invoke looks the entry up, lets the entry find its
 * component on the target and passes that component to the stored call.
 */
#include "platform/engine/ui/Operations.h"

#include <map>

#include "platform/engine/Log.h"

namespace engine {

namespace {
// The registry is filled by static initialisers before main and only read afterwards.
std::map<std::string, std::map<std::string, Operations::Entry>>& Table() {
    // A function-local static is built on first use, so a registrar in another source file can add
    // to it whatever order the static initialisers run in.
    static std::map<std::string, std::map<std::string, Operations::Entry>> table;
    return table;
}
}  // namespace

void Operations::Add(const std::string& componentType, const std::string& operation, Entry entry) {
    // Adding the same type and operation again replaces the earlier entry.
    Table()[componentType][operation] = std::move(entry);
}

const Operations::Entry* Operations::Find(const std::string& componentType, const std::string& operation) {
    auto t = Table().find(componentType);
    if (t == Table().end()) return nullptr;
    auto o = t->second.find(operation);
    return o == t->second.end() ? nullptr : &o->second;
}

bool Operations::Invoke(GameObject& target, const std::string& componentType, const std::string& operation,
                        const Json& argument) {
    const Entry* e = Find(componentType, operation);
    if (!e) {
        Log::Warning("No operation " + componentType + "." + operation + " is registered (object " + target.Path() + ")");
        return false;
    }
    Component* c = e->find(target);
    if (!c) {
        Log::Warning("Object " + target.Path() + " has no " + componentType + " for " + operation);
        return false;
    }
    e->invoke(*c, argument);
    return true;
}

}  // namespace engine
