// Fuzz entry: the readers of map and scene files. The same bytes go to the Tiled map reader,
// the object-template and scene parser and the physics layer settings; each must give a value
// or an error, and a value must hold up to what the loaders do with it next (world placements
// of every map object, the layer matrix, the template roots).

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "platform/engine/ObjectTemplate.h"
#include "platform/engine/physics/PhysicsSettings.h"
#include "platform/engine/tiled/TiledMap.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string ReadAsset(const std::string& relative) {
  std::ifstream in(std::string(TANKS_DEFAULT_ASSET_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What the game's resource loader would hand the parser: the real layer names, and the one
// base template the game's own templates refer to, read once so every input sees the same.
struct Fixture {
  engine::PhysicsSettings physics;
  std::map<std::string, std::shared_ptr<const engine::Template>> bases;
  std::unique_ptr<engine::TemplateParser> parser;

  Fixture() {
    std::string error;
    physics.Parse(ReadAsset("physics.json"), "physics.json", error);
    engine::TemplateParser::Lookups lookups;
    lookups.layerByName = [this](const std::string& name) { return physics.LayerByName(name); };
    lookups.templateByPath = [this](const std::string& path) -> std::shared_ptr<const engine::Template> {
      auto it = bases.find(path);
      return it == bases.end() ? nullptr : it->second;
    };
    parser = std::make_unique<engine::TemplateParser>(lookups);
    const std::string shell = "2D Tank Controller/Shells/Shell";
    if (auto base = parser->ParseObject(ReadAsset("resources/" + shell + ".json"), shell, error)) bases[shell] = base;
  }
};

void CheckTemplate(const std::shared_ptr<engine::Template>& t, const std::string& error, bool single) {
  if (!t) {
    Check(!error.empty());
    return;
  }
  if (single) Check(t->roots.size() == 1);
  for (const auto& root : t->roots) {
    Check(root.layer >= 0 && root.layer < 32);
    for (const auto& c : root.components) Check(c.type != nullptr && c.fields.is_object());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Fixture fixture;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;

  if (auto map = engine::tiled::TiledMap::Parse(text, "map.json", error)) {
    Check(map->pixelsPerUnit > 0 && std::isfinite(map->pixelsPerUnit));
    for (const auto& layer : map->layers) {
      Check(map->FindLayer(layer.name) != nullptr);
      for (const auto& object : layer.objects) {
        (void)map->ToWorld(object);
        (void)object.StringProperty("template");
        (void)object.NumberProperty("rotation");
      }
    }
    (void)map->WorldSize();
  } else {
    Check(!error.empty());
  }

  error.clear();
  auto object = fixture.parser->ParseObject(text, "object.json", error);
  CheckTemplate(object, error, true);
  if (object) {
    // A layer given as a number is taken as it stands or refused, never wrapped into range.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (auto layer = json.find("layer"); layer != json.end() && layer->is_number_integer())
      Check(*layer == object->root().layer);
  }
  error.clear();
  CheckTemplate(fixture.parser->ParseScene(text, "scene.json", error), error, false);

  error.clear();
  engine::PhysicsSettings physics;
  if (physics.Parse(text, "physics.json", error)) {
    Check(physics.LayerCount() >= 1 && physics.LayerCount() <= 32);
    for (int a = 0; a < physics.LayerCount(); ++a) {
      Check(physics.LayerByName(physics.LayerName(a)) == a);
      for (int b = 0; b < physics.LayerCount(); ++b) Check(physics.Collides(a, b) == physics.Collides(b, a));
    }
  } else {
    Check(!error.empty() && physics.LayerCount() == 1);
  }
  return 0;
}
