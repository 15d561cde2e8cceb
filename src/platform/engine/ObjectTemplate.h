#pragma once
// Object templates: a tree of objects with their components and field values, read from a JSON
// file under assets/ and instantiated by a Scene. Scenes are read the same way (a list of root
// objects). File format of one object:
//
//   { "name": "T-50", "tag": "Player", "layer": "Tank" (or a number), "active": true,
//     "position": [x, y, z], "rotation": degrees, "scale": [sx, sy],
//     "components": [ { "type": "Rigidbody2D", "mass": 13500 }, ... ],
//     "children": [ { ... } ],
//     "template": "path/of/other" }   // this object is an instance of another template; its
//                                     // own keys override the other's, and its components
//                                     // add to or (same type) override the other's fields
//
// Everything is checked when the file is read: an unknown component or field, or a field of
// the wrong JSON form, fails with one error naming the file, the object path and the field.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Math.h"

namespace engine {

class ComponentType;

struct ComponentTemplate {
    const ComponentType* type = nullptr;
    nlohmann::json fields = nlohmann::json::object();  // field name -> value, checked
};

struct ObjectTemplate {
    std::string name = "GameObject";
    std::string tag = "Untagged";
    int layer = 0;
    bool active = true;
    Vector3 position;
    float rotation = 0;
    Vector2 scale{1, 1};
    std::vector<ComponentTemplate> components;
    std::vector<ObjectTemplate> children;
};

struct Template {
    std::string path;  // resource path it was loaded under
    std::string file;  // file it came from, for messages
    // One root for an object template; any number for a scene.
    std::vector<ObjectTemplate> roots;
    // Extra top-level members of a scene file, for scene builders (e.g. "map").
    nlohmann::json extra = nlohmann::json::object();

    const ObjectTemplate& root() const { return roots.front(); }
};

class TemplateParser {
public:
    // Looks up layer numbers by name and other templates by path (for "template": ...).
    struct Lookups {
        std::function<int(const std::string&)> layerByName;
        std::function<std::shared_ptr<const Template>(const std::string&)> templateByPath;
    };

    explicit TemplateParser(Lookups lookups) : lookups_(std::move(lookups)) {}

    // Reads an object template (the file's top level is one object). On failure returns null
    // and sets `error` to "file: object path: field: reason".
    std::shared_ptr<Template> ParseObject(const std::string& text, const std::string& file,
                                          std::string& error) const;
    // Reads a scene: { "objects": [ ... ], other members kept in `extra` }.
    std::shared_ptr<Template> ParseScene(const std::string& text, const std::string& file,
                                         std::string& error) const;

private:
    bool ParseNode(const nlohmann::json& j, const std::string& path, ObjectTemplate& out,
                   std::string& error, int depth) const;
    bool ParseComponents(const nlohmann::json& list, const std::string& path,
                         ObjectTemplate& out, std::string& error) const;

    Lookups lookups_;
};

}  // namespace engine
