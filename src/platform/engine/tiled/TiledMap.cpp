/*
 * Parses a JSON map strictly in one pass and converts its objects' pixel geometry to world
 * placements. Parse checks the map's sizes, then its properties, then each object layer, with
 * small helpers that leave a default alone when a member is missing and fill in a reason when it
 * is bad. The first such reason, prefixed with the file and place, ends the parse, so callers
 * never get a partly read map. ToWorld later relies on what Parse ensured: finite numbers, sizes
 * that are not negative and a positive pixelsPerUnit.
 */
#include "platform/engine/tiled/TiledMap.h"

#include <cmath>

#include "platform/engine/BoundedJson.h"

namespace engine::tiled {

using Json = nlohmann::json;

namespace {

// Limit for the whole map, not per layer; hidden objects count too.
constexpr size_t MAX_OBJECTS = 100000;

// Tiled writes custom properties as [{"name", "type", "value"}]; older files as an object.
bool ReadProperties(const Json& j, Json& out, std::string& why) {
    // Both forms end up as one name-to-value object, which the property getters search. In the
    // list form the declared "type" is not used, and when a name occurs twice the later value
    // wins.
    out = Json::object();
    if (j.is_object()) {
        out = j;
        return true;
    }
    if (!j.is_array()) {
        why = "properties: expected a list";
        return false;
    }
    for (const Json& p : j) {
        if (!p.is_object() || !p.contains("name") || !p["name"].is_string() || !p.contains("value")) {
            why = "properties: each needs a name and a value";
            return false;
        }
        out[p["name"].get<std::string>()] = p["value"];
    }
    return true;
}

// A missing member is fine and leaves `out` at its default; only a member that is present and not
// a usable number fails.
bool Number(const Json& j, const char* key, float& out, std::string& why) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_number()) {
        why = std::string(key) + ": expected a number";
        return false;
    }
    out = it->get<float>();
    // Checked after narrowing to float: 1e300 is a valid JSON number but is too large for a float.
    if (!std::isfinite(out)) {
        why = std::string(key) + ": not a finite number";
        return false;
    }
    return true;
}

// Geometry and properties of the wrong type reject the object, while a wrongly typed id, name,
// class, type or flag is ignored and keeps its default.
bool ReadObject(const Json& j, MapObject& o, std::string& why) {
    if (!j.is_object()) {
        why = "an object must be a JSON object";
        return false;
    }
    if (auto it = j.find("id"); it != j.end() && it->is_number_integer()) o.id = it->get<int>();
    if (auto it = j.find("name"); it != j.end() && it->is_string()) o.name = it->get<std::string>();
    if (auto it = j.find("class"); it != j.end() && it->is_string()) o.type = it->get<std::string>();
    // "class" was read first and wins; "type" only fills in when the class is missing or empty.
    if (auto it = j.find("type"); it != j.end() && it->is_string() && o.type.empty()) o.type = it->get<std::string>();
    if (!Number(j, "x", o.x, why) || !Number(j, "y", o.y, why) || !Number(j, "width", o.width, why) ||
        !Number(j, "height", o.height, why) || !Number(j, "rotation", o.rotation, why))
        return false;
    // ToWorld and scaling from the size expect sizes of zero or more.
    if (o.width < 0 || o.height < 0) {
        why = "negative size";
        return false;
    }
    if (auto it = j.find("point"); it != j.end() && it->is_boolean()) o.point = it->get<bool>();
    if (auto it = j.find("ellipse"); it != j.end() && it->is_boolean()) o.ellipse = it->get<bool>();
    if (auto it = j.find("visible"); it != j.end() && it->is_boolean()) o.visible = it->get<bool>();
    if (auto it = j.find("properties"); it != j.end() && !ReadProperties(*it, o.properties, why)) return false;
    return true;
}

bool PositiveInt(const Json& j, const char* key, int& out, std::string& why) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    // The range is tested in 64 bits before narrowing to int; otherwise 4294967297 would wrap to 1
    // and pass. The upper bound is 100000, included.
    if (!it->is_number_integer() || it->get<int64_t>() <= 0 || it->get<int64_t>() > 100000) {
        why = std::string(key) + ": expected a positive integer";
        return false;
    }
    out = it->get<int>();
    return true;
}

}  // namespace

// A property that exists with another type counts as missing: a number stored under the key gives
// the fallback and is not converted to text.
std::string MapObject::StringProperty(const std::string& key, const std::string& fallback) const {
    auto it = properties.find(key);
    return it != properties.end() && it->is_string() ? it->get<std::string>() : fallback;
}

float MapObject::NumberProperty(const std::string& key, float fallback) const {
    auto it = properties.find(key);
    return it != properties.end() && it->is_number() ? it->get<float>() : fallback;
}

std::optional<TiledMap> TiledMap::Parse(const std::string& text, const std::string& file, std::string& error) {
    Json j = ParseBoundedJson(text);
    // Text that fails to parse comes back as a discarded value, not as an exception. The top level
    // must also be an object, since the lookups below are by member name.
    if (j.is_discarded() || !j.is_object()) {
        error = file + ": not a JSON map";
        return std::nullopt;
    }
    TiledMap map;
    std::string why;
    if (!PositiveInt(j, "width", map.width, why) || !PositiveInt(j, "height", map.height, why) ||
        !PositiveInt(j, "tilewidth", map.tileWidth, why) || !PositiveInt(j, "tileheight", map.tileHeight, why)) {
        error = file + ": " + why;
        return std::nullopt;
    }
    // The tile width is the default scale, set after the sizes are read. A numeric pixelsPerUnit
    // property above 0 replaces it; other values are ignored, which keeps the divisions in ToWorld
    // away from zero.
    map.pixelsPerUnit = static_cast<float>(map.tileWidth);
    if (auto it = j.find("properties"); it != j.end()) {
        if (!ReadProperties(*it, map.properties, why)) {
            error = file + ": " + why;
            return std::nullopt;
        }
        if (auto p = map.properties.find("pixelsPerUnit"); p != map.properties.end() && p->is_number() &&
                                                           p->get<float>() > 0)
            map.pixelsPerUnit = p->get<float>();
    }
    auto layers = j.find("layers");
    if (layers == j.end() || !layers->is_array()) {
        error = file + ": layers: expected a list";
        return std::nullopt;
    }
    // Runs on across layers, so many small layers cannot get past MAX_OBJECTS.
    size_t total = 0;
    for (const Json& l : *layers) {
        if (!l.is_object()) {
            error = file + ": layers: each layer must be a JSON object";
            return std::nullopt;
        }
        // json::value() throws when the member is there with another type, so look first.
        auto type = l.find("type");
        // Only top-level object layers are read; other kinds, group layers with their contents
        // included, are passed over without an error.
        if (type == l.end() || !type->is_string() || *type != "objectgroup") continue;
        ObjectLayer layer;
        if (auto it = l.find("name"); it != l.end() && it->is_string()) layer.name = it->get<std::string>();
        if (auto it = l.find("visible"); it != l.end() && it->is_boolean()) layer.visible = it->get<bool>();
        auto objects = l.find("objects");
        // A layer without an "objects" member is kept as an empty layer, so FindLayer still finds
        // it.
        if (objects != l.end()) {
            if (!objects->is_array()) {
                error = file + ": layer \"" + layer.name + "\": objects: expected a list";
                return std::nullopt;
            }
            for (const Json& oj : *objects) {
                if (++total > MAX_OBJECTS) {
                    error = file + ": too many objects";
                    return std::nullopt;
                }
                MapObject o;
                if (!ReadObject(oj, o, why)) {
                    // The id is printed as raw JSON, so even an id of the wrong type can be shown;
                    // "?" stands in when there is none.
                    error = file + ": layer \"" + layer.name + "\": object " +
                            (oj.is_object() && oj.contains("id") ? oj["id"].dump() : std::string("?")) + ": " + why;
                    return std::nullopt;
                }
                layer.objects.push_back(std::move(o));
            }
        }
        map.layers.push_back(std::move(layer));
    }
    return map;
}

// Example: a map of 10 x 10 tiles of 32 pixels is 320 pixels square, with 32 pixels per unit. An
// object at (64, 32) sized 64 x 32 and turned 90 degrees has half sizes 32 and 16, so its centre
// is at pixel (64 - 16, 32 + 32) = (48, 64). In world units that is ((48 - 160) / 32, (160 - 64) /
// 32) = (-3.5, 3), with size (2, 1) and rotation -90.
WorldPlacement TiledMap::ToWorld(const MapObject& o) const {
    // Centre in pixels (y down): the top-left corner plus the half size turned clockwise.
    float r = o.rotation * DEG2RAD;
    float hx = o.width * 0.5f, hy = o.height * 0.5f;
    float cx = o.x + hx * std::cos(r) - hy * std::sin(r);
    float cy = o.y + hx * std::sin(r) + hy * std::cos(r);
    // A point's position is already its centre, so any size or rotation offset is dropped.
    if (o.point) {
        cx = o.x;
        cy = o.y;
    }
    WorldPlacement p;
    p.center = {(cx - PixelWidth() * 0.5f) / pixelsPerUnit, (PixelHeight() * 0.5f - cy) / pixelsPerUnit};
    p.size = o.point ? Vector2{0, 0} : Vector2{o.width / pixelsPerUnit, o.height / pixelsPerUnit};
    // Flipping the y axis reverses the sense of rotation. The size is not turned: it stays along
    // the object's own axes.
    p.rotation = -o.rotation;
    return p;
}

// With duplicate names the first layer wins. The pointer refers into `layers`, so it is valid only
// while that vector is unchanged.
const ObjectLayer* TiledMap::FindLayer(const std::string& name) const {
    for (const ObjectLayer& l : layers)
        if (l.name == name) return &l;
    return nullptr;
}

}  // namespace engine::tiled
