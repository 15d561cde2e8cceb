#pragma once
// Builds scene objects from a Tiled map's object layers: each object becomes an instance of a
// template chosen by its type (or class): the object's "template" property when it has one,
// else `templatePrefix` + type. The instance is placed at the object's centre with its
// rotation; a sized object (rectangle, ellipse) scales the template, whose own shapes are one
// unit across, to the object's size unless the object's property "scaled" is false. Objects
// without a type, and invisible objects and layers, are skipped.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/tiled/TiledMap.h"

namespace engine {
class GameObject;
class Scene;
class Transform;
}  // namespace engine

namespace engine::tiled {

struct BuiltObject {
    GameObject* object;
    const MapObject* source;
    const ObjectLayer* layer;
};

class TiledSceneBuilder {
public:
    std::string templatePrefix;
    // Types the caller places itself (they are left out, silently).
    std::set<std::string> skipTypes;
    // Parent of everything built (null: scene roots).
    Transform* parent = nullptr;

    // Instantiates every typed object; a type without a template is logged once and skipped.
    std::vector<BuiltObject> Build(Scene& scene, const TiledMap& map) const;
    // Reads assets/<relativePath>, parses and builds; false (logged) when the map is missing or
    // invalid.
    bool LoadAndBuild(Scene& scene, const std::string& relativePath, TiledMap& map,
                      std::vector<BuiltObject>& built) const;
};

}  // namespace engine::tiled
