#pragma once
// A small reader of the Tiled editor's JSON map format, as far as our maps use it: the map's
// size in tiles and pixels and its object layers (rectangles, ellipses and points, with name,
// type or class, rotation and custom properties). Tile layers are skipped: the ground is drawn
// by the scene. Errors name the file and the object.
//
// Coordinates: Tiled measures pixels from the top-left corner, y down, and rotates objects
// clockwise about their top-left corner. ToWorld turns an object into a centre and a size in
// world units (pixelsPerUnit pixels per unit, the map centred on the origin, y up, rotation
// counter-clockwise).

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/Math.h"

namespace engine::tiled {

struct MapObject {
    int id = 0;
    std::string name;
    std::string type;  // "type" (Tiled 1.8 and older) or "class" (1.9 and newer)
    float x = 0, y = 0, width = 0, height = 0, rotation = 0;
    bool point = false;
    bool ellipse = false;
    bool visible = true;
    nlohmann::json properties = nlohmann::json::object();  // name -> value

    std::string StringProperty(const std::string& key, const std::string& fallback = "") const;
    float NumberProperty(const std::string& key, float fallback = 0) const;
};

struct ObjectLayer {
    std::string name;
    bool visible = true;
    std::vector<MapObject> objects;
};

struct WorldPlacement {
    Vector2 center;
    Vector2 size;    // world units; (0, 0) for a point
    float rotation;  // degrees counter-clockwise
};

class TiledMap {
public:
    int width = 0, height = 0;          // tiles
    int tileWidth = 32, tileHeight = 32;  // pixels
    float pixelsPerUnit = 32;           // map property "pixelsPerUnit", else the tile width
    nlohmann::json properties = nlohmann::json::object();
    std::vector<ObjectLayer> layers;

    // Parses the text; on failure returns nothing and sets `error` ("file: where: why").
    static std::optional<TiledMap> Parse(const std::string& text, const std::string& file, std::string& error);

    // In float: a map of 100000 tiles of 100000 pixels is readable, and its product overflows int.
    float PixelWidth() const { return static_cast<float>(width) * static_cast<float>(tileWidth); }
    float PixelHeight() const { return static_cast<float>(height) * static_cast<float>(tileHeight); }
    Vector2 WorldSize() const { return {PixelWidth() / pixelsPerUnit, PixelHeight() / pixelsPerUnit}; }
    WorldPlacement ToWorld(const MapObject& object) const;
    const ObjectLayer* FindLayer(const std::string& name) const;
};

}  // namespace engine::tiled
