/*
 * Turns the JSON text of an object or scene file into a tree of ObjectTemplate values, stopping at
 * the first error. ParseObject and ParseScene hand each root to ParseNode, which copies a base
 * template if one is named, lays the object's own keys over it, has ParseComponents add the
 * components, and then calls itself for the children. Errors gain context on the way out: the
 * inner methods write object path and reason, the outer ones put the file in front. Between calls
 * the parser keeps only its lookups.
 */
#include "platform/engine/ObjectTemplate.h"

#include "platform/engine/BoundedJson.h"
#include "platform/engine/ComponentType.h"

namespace engine {
namespace {

using Json = nlohmann::json;
// Bounds the recursion of ParseNode. The root has depth 0 and the test is depth > 64, so 64 levels
// of children pass and the 65th fails.
constexpr int MAX_DEPTH = 64;

// `out` must have room for maxSize floats. Slots beyond the array's size keep their values, so
// callers preset their defaults there. A bad element fails the call after earlier ones were
// written.
bool ReadNumberArray(const Json& j, size_t minSize, size_t maxSize, float* out) {
    if (!j.is_array() || j.size() < minSize || j.size() > maxSize) return false;
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return false;
        out[i] = j[i].get<float>();
    }
    return true;
}

}  // namespace

// Changes `out` in place and leaves it half-filled on failure; ParseObject and ParseScene then
// discard the whole template.
bool TemplateParser::ParseComponents(const Json& list, const std::string& path,
                                     ObjectTemplate& out, std::string& error) const {
    if (!list.is_array()) {
        error = path + ": components: must be an array";
        return false;
    }
    // Only components inherited from a base template are overridden; the object's own list may
    // hold several components of one type (two colliders).
    const size_t inherited = out.components.size();
    for (const Json& c : list) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            error = path + ": components: each component needs a \"type\" name";
            return false;
        }
        std::string typeName = c["type"].get<std::string>();
        const ComponentType* type = ComponentType::Find(typeName);
        if (!type) {
            error = path + ": " + typeName + ": unknown component type";
            return false;
        }
        // An override of an inherited component of the same type merges into it.
        ComponentTemplate* target = nullptr;
        // The search ends at `inherited`, so a component added by this same list is not matched,
        // and two colliders listed here stay two. With no break, the last inherited component of
        // the type is the one taken.
        for (size_t i = 0; i < inherited; ++i) {
            if (out.components[i].type == type) target = &out.components[i];
        }
        if (!target) {
            out.components.push_back({type, Json::object()});
            // Taken after push_back, which may move the vector's storage. The vector does not grow
            // again while this pointer is in use.
            target = &out.components.back();
        }
        for (auto& [key, value] : c.items()) {
            if (key == "type") continue;
            const FieldInfo* field = type->FindField(key);
            if (!field) {
                error = path + ": " + typeName + "." + key + ": unknown field";
                return false;
            }
            std::string why;
            if (!field->check(value, why)) {
                error = path + ": " + typeName + "." + key + ": expected " + field->typeName +
                        (why.empty() ? "" : " (" + why + ")") + ", got " + value.dump();
                return false;
            }
            // Replaces one field and leaves the others: an inherited mass 100 and drag 1,
            // overridden with mass 200, give mass 200 and drag 1.
            target->fields[key] = value;
        }
    }
    return true;
}

bool TemplateParser::ParseNode(const Json& j, const std::string& parentPath, ObjectTemplate& out,
                               std::string& error, int depth) const {
    if (depth > MAX_DEPTH) {
        error = parentPath + ": objects nested too deeply";
        return false;
    }
    if (!j.is_object()) {
        error = (parentPath.empty() ? std::string("<root>") : parentPath) + ": an object must be a JSON object";
        return false;
    }
    if (auto it = j.find("template"); it != j.end()) {
        if (!it->is_string()) {
            error = parentPath + ": template: must be a resource path";
            return false;
        }
        auto base = lookups_.templateByPath ? lookups_.templateByPath(it->get<std::string>()) : nullptr;
        if (!base) {
            error = parentPath + ": template: cannot load \"" + it->get<std::string>() + "\"";
            return false;
        }
        // Replaces everything in `out`, so it must come before any other key is applied. It is a
        // copy, so the overrides below leave the base unchanged.
        out = base->root();
    }
    if (auto it = j.find("name"); it != j.end()) {
        if (!it->is_string()) {
            error = parentPath + ": name: must be a string";
            return false;
        }
        out.name = it->get<std::string>();
    }
    // Built once the name is settled, be it the object's own, its base's or the default. A child
    // "Turret" of root "T-50" is reported as "T-50/Turret".
    const std::string path = parentPath.empty() ? out.name : parentPath + "/" + out.name;
    for (auto& [key, value] : j.items()) {
        // These four are handled outside the loop because their order matters, and the JSON
        // library iterates members sorted by key, not in file order.
        if (key == "name" || key == "template" || key == "components" || key == "children") continue;
        if (key == "tag") {
            if (!value.is_string()) { error = path + ": tag: must be a string"; return false; }
            out.tag = value.get<std::string>();
        } else if (key == "layer") {
            // Compared as 64 bits: 4294967297 must not wrap round to layer 1.
            if (value.is_number_integer() && value.get<int64_t>() >= 0 && value.get<int64_t>() < 32) {
                out.layer = static_cast<int>(value.get<int64_t>());
            } else if (value.is_string() && lookups_.layerByName &&
                       lookups_.layerByName(value.get<std::string>()) >= 0) {
                out.layer = lookups_.layerByName(value.get<std::string>());
            } else {
                // Reached by integers outside 0 to 31, by fractional forms such as 3.0, by names
                // the lookup answers with a negative number, and by any name when no lookup was
                // given.
                error = path + ": layer: unknown layer " + value.dump();
                return false;
            }
        } else if (key == "active") {
            if (!value.is_boolean()) { error = path + ": active: must be true or false"; return false; }
            out.active = value.get<bool>();
        } else if (key == "position") {
            // z may be left out: [4, 5] becomes (4, 5, 0), even if the base template had another
            // z.
            float p[3] = {0, 0, 0};
            if (!ReadNumberArray(value, 2, 3, p)) { error = path + ": position: expected [x, y, z]"; return false; }
            out.position = {p[0], p[1], p[2]};
        } else if (key == "rotation") {
            if (!value.is_number()) { error = path + ": rotation: expected degrees"; return false; }
            out.rotation = value.get<float>();
        } else if (key == "scale") {
            float s[2] = {1, 1};
            if (value.is_number()) {
                // One number scales both axes: 2 becomes (2, 2).
                s[0] = s[1] = value.get<float>();
            } else if (!ReadNumberArray(value, 2, 2, s)) {
                error = path + ": scale: expected [sx, sy]";
                return false;
            }
            out.scale = {s[0], s[1]};
        } else if (key.starts_with("//") || key == "comment") {
            // comments are allowed anywhere
        } else {
            error = path + ": " + key + ": unknown object member";
            return false;
        }
    }
    if (auto it = j.find("components"); it != j.end()) {
        if (!ParseComponents(*it, path, out, error)) return false;
    }
    if (auto it = j.find("children"); it != j.end()) {
        if (!it->is_array()) {
            error = path + ": children: must be an array";
            return false;
        }
        // Only children inherited from a base template are overridden; siblings of the object's
        // own list may share a name (the two side plates "SB" of a hull).
        const size_t inheritedChildren = out.children.size();
        for (const Json& child : *it) {
            // A child named like an inherited child overrides it in place.
            ObjectTemplate* target = nullptr;
            // A child with its own "template" is added as a new one, since ParseNode would
            // overwrite the inherited child with that template. If several inherited children
            // share the name, the last is taken.
            if (child.is_object() && child.contains("name") && child["name"].is_string() &&
                !child.contains("template")) {
                for (size_t i = 0; i < inheritedChildren; ++i) {
                    if (out.children[i].name == child["name"].get<std::string>()) target = &out.children[i];
                }
            }
            if (!target) {
                out.children.emplace_back();
                target = &out.children.back();
            }
            // An inherited target already holds the base's values, so the same call merges into
            // it, while a new one starts from the defaults. The recursion changes only the
            // target's own subtree, so the pointer into out.children stays valid.
            if (!ParseNode(child, path, *target, error, depth + 1)) return false;
        }
    }
    return true;
}

std::shared_ptr<Template> TemplateParser::ParseObject(const std::string& text, const std::string& file,
                                                      std::string& error) const {
    Json j = ParseBoundedJson(text);
    if (j.is_discarded()) {
        error = file + ": not valid JSON";
        return nullptr;
    }
    // Only `file` and `roots` are filled here; `path` stays empty.
    auto t = std::make_shared<Template>();
    t->file = file;
    t->roots.emplace_back();
    std::string why;
    if (!ParseNode(j, "", t->roots.front(), why, 0)) {
        error = file + ": " + why;
        return nullptr;
    }
    return t;
}

std::shared_ptr<Template> TemplateParser::ParseScene(const std::string& text, const std::string& file,
                                                     std::string& error) const {
    Json j = ParseBoundedJson(text);
    if (j.is_discarded() || !j.is_object()) {
        error = file + ": not a valid JSON object";
        return nullptr;
    }
    auto t = std::make_shared<Template>();
    t->file = file;
    for (auto& [key, value] : j.items()) {
        if (key == "objects") continue;
        // Kept as read, without any check, so comment members end up here too.
        t->extra[key] = value;
    }
    // A scene without "objects" is accepted and has no roots, so root(), which reads the first
    // one, must not be called on it.
    if (auto it = j.find("objects"); it != j.end()) {
        if (!it->is_array()) {
            error = file + ": objects: must be an array";
            return nullptr;
        }
        for (const Json& node : *it) {
            t->roots.emplace_back();
            std::string why;
            if (!ParseNode(node, "", t->roots.back(), why, 0)) {
                error = file + ": " + why;
                return nullptr;
            }
        }
    }
    return t;
}

}  // namespace engine
