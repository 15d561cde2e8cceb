/*
 * Turns parsed map objects into live scene instances and records which map object each came from.
 * LoadAndBuild reads and parses the text, stores the map with the caller and hands it to Build,
 * which filters, finds a template, places, names and scales each object in turn. The returned
 * records point into the map's layers, so the map must outlive them and its layers must not change
 * meanwhile.
 */
#include "platform/engine/tiled/TiledSceneBuilder.h"

#include <set>

#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/physics/Collider2D.h"

namespace engine::tiled {

std::vector<BuiltObject> TiledSceneBuilder::Build(Scene& scene, const TiledMap& map) const {
    std::vector<BuiltObject> built;
    std::set<std::string> missing;
    Resources& resources = scene.engine().resources();
    for (const ObjectLayer& layer : map.layers) {
        if (!layer.visible) continue;
        for (const MapObject& o : layer.objects) {
            if (!o.visible || o.type.empty() || skipTypes.count(o.type)) continue;
            std::string path = o.StringProperty("template", templatePrefix + o.type);
            auto t = resources.TryLoadTemplate(path);
            if (!t) {
                // The set holds the paths already reported in this Build, so fifty objects lacking
                // the same template give one warning.
                if (missing.insert(path).second)
                    Log::Warning("map object type \"" + o.type + "\": no template \"" + path + "\"");
                continue;
            }
            WorldPlacement p = map.ToWorld(o);
            // The map is flat, so depth comes from the template's root.
            Vector3 position{p.center, t->root().position.z};
            GameObject* made = scene.Instantiate(*t, position, p.rotation, parent);
            if (!made) continue;
            if (!o.name.empty()) made->name = o.name;
            // Only the JSON value false turns scaling off; a missing property or any other value
            // leaves it on.
            bool scaled = !o.properties.contains("scaled") || o.properties["scaled"] != false;
            // Points and objects with a zero side keep the template's own scale, since a zero
            // scale would flatten them. With 32 pixels per unit, a 64 x 32 rectangle sets the
            // scale to (2, 1).
            if (!o.point && scaled && p.size.x > 0 && p.size.y > 0) {
                made->transform().SetLocalScale(p.size);
                // Shapes were made at unit scale when the instance woke.
                for (Collider2D* c : made->GetComponentsInChildren<Collider2D>(true)) c->Refresh();
            }
            built.push_back({made, &o, &layer});
        }
    }
    return built;
}

bool TiledSceneBuilder::LoadAndBuild(Scene& scene, const std::string& relativePath, TiledMap& map,
                                     std::vector<BuiltObject>& built) const {
    auto text = scene.engine().resources().ReadAssetText(relativePath);
    if (!text) {
        Log::Error("map not found: " + relativePath);
        return false;
    }
    std::string error;
    auto parsed = TiledMap::Parse(*text, relativePath, error);
    if (!parsed) {
        Log::Error(error);
        return false;
    }
    // Moved to the caller before building, because `built` keeps pointers into this map. On the
    // failures above, `map` and `built` are left untouched.
    map = std::move(*parsed);
    built = Build(scene, map);
    return true;
}

}  // namespace engine::tiled
