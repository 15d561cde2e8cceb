#pragma once
// What an interface event (onClick, onValueChanged, onEndEdit) does: a list of operations bound
// by name (see Operations.h) plus listeners added from code. JSON form of the field: one
// binding or a list of them,
//   {"target": "Canvas/Hangar", "component": "HangarManager", "operation": "BuyTank",
//    "argument": 2}
// `target` is a path: first from the scene's roots ("Canvas/Hangar"), then from the root of the
// widget's own tree (inside a template: "Dialog" closes its own dialog), then below the widget
// itself; empty means the widget's own object.

#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Fields.h"

namespace engine {

struct UiAction {
    std::string target;
    std::string component;
    std::string operation;
    nlohmann::json argument;  // null: the event's own value
};

class UiEvent {
public:
    std::vector<UiAction> actions;

    // Listeners from code; each returns an id for RemoveListener.
    int AddListener(std::function<void(const nlohmann::json& value)> f);
    void RemoveListener(int id);
    void RemoveAllListeners() { listeners_.clear(); }

    // Runs every binding (on objects found from `source`) and every listener.
    void Invoke(GameObject& source, const nlohmann::json& value = nullptr);

private:
    std::vector<std::pair<int, std::function<void(const nlohmann::json&)>>> listeners_;
    int nextId_ = 1;
};

// Resolves an action's target from the widget that raised it; null when not found.
GameObject* ResolveUiTarget(GameObject& source, const std::string& path);

template <>
struct FieldCodec<UiEvent> {
    static bool CheckOne(const Json& j, std::string& why) {
        if (!j.is_object()) { why = "a binding must be an object"; return false; }
        for (const char* k : {"component", "operation"}) {
            if (!j.contains(k) || !j[k].is_string()) { why = std::string("binding needs a string \"") + k + "\""; return false; }
        }
        if (j.contains("target") && !j["target"].is_string() && !j["target"].is_null()) {
            why = "\"target\" must be a path"; return false;
        }
        return true;
    }
    static bool Check(const Json& j, std::string& why) {
        if (j.is_null()) return true;
        if (j.is_array()) {
            for (auto& e : j) if (!CheckOne(e, why)) return false;
            return true;
        }
        return CheckOne(j, why);
    }
    static UiAction ReadOne(const Json& j) {
        UiAction a;
        a.target = j.contains("target") && j["target"].is_string() ? j["target"].get<std::string>() : "";
        a.component = j["component"].get<std::string>();
        a.operation = j["operation"].get<std::string>();
        a.argument = j.contains("argument") ? j["argument"] : Json(nullptr);
        return a;
    }
    static void Read(const Json& j, UiEvent& out, const FieldContext&) {
        out.actions.clear();
        if (j.is_array()) for (auto& e : j) out.actions.push_back(ReadOne(e));
        else if (j.is_object()) out.actions.push_back(ReadOne(j));
    }
    static Json Write(const UiEvent& e) {
        Json a = Json::array();
        for (auto& x : e.actions) {
            Json o = {{"target", x.target}, {"component", x.component}, {"operation", x.operation}};
            if (!x.argument.is_null()) o["argument"] = x.argument;
            a.push_back(o);
        }
        return a;
    }
    static const char* Name() { return "event binding"; }
};

}  // namespace engine
