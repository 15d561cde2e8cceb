#include "battle/BattleScenes.h"

#include <algorithm>

#include "account/AppState.h"
#include "battle/Playground.h"
#include "battle/TrainingRange.h"
#include "platform/engine/Camera.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Fields.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/render/CameraTexture.h"
#include "platform/engine/render/SpriteRenderer.h"
#include "platform/engine/tiled/TiledSceneBuilder.h"
#include "platform/multiplayer/Client.h"
#include "platform/multiplayer/Player.h"
#include "tank/DisplayDrill.h"
#include "tank/TankController.h"
#include "tank/cameras/CameraController.h"
#include "tank/cameras/DemoSceneController.h"
#include "tank/cameras/MapCameraController.h"

namespace {

constexpr const char* DEFAULT_TANK = "T-50";
constexpr const char* TARGET_TYPE = "TargetTank";
constexpr int MINIMAP_WIDTH = 240, MINIMAP_HEIGHT = 150;
// The ground under a map whose Tiled file names none (map property "ground": a template).
constexpr const char* DEFAULT_GROUND = "Map/Ground";
// The battle maps that are nothing but their Tiled file: the player's tank comes by the
// battle's own rule, a second after the start.
constexpr const char* BATTLE_MAPS[] = {"desert", "city"};

// A networked tank when there is a room, else a local one (this client is then the master of
// a room of one).
engine::GameObject* SpawnTank(engine::Scene& scene, const std::string& name, engine::Vector3 position, float rotation,
                              protocol::ValueArray data = {}) {
    mp::Client* client = mp::Client::Of(scene.engine());
    if (client && client->InRoom()) return client->Instantiate(name, position, rotation, std::move(data));
    return scene.Instantiate(name, position, rotation);
}

// The minimap: a camera over the whole map that draws into a texture about once a second; the
// battle canvas shows it in its corner ("Canvas/Minimap/View").
void BuildMinimap(engine::Scene& scene, engine::Vector2 mapSize, engine::Color background) {
    engine::GameObject& object = scene.CreateObject("Map Camera");
    object.transform().SetPosition({0, 0, -10});
    auto& camera = object.AddComponent<engine::Camera>();
    camera.backgroundColor = background;
    camera.orthographicSize = std::max(mapSize.y * 0.5f, mapSize.x * 0.5f * MINIMAP_HEIGHT / MINIMAP_WIDTH) + 1;
    auto& texture = object.AddComponent<engine::CameraTexture>();
    texture.width = MINIMAP_WIDTH;
    texture.height = MINIMAP_HEIGHT;
    texture.showIn = "Canvas/Minimap/View";
    object.AddComponent<MapCameraController>().cam = &camera;
}

}  // namespace

bool BuildBattleMap(engine::Scene& scene, const std::string& mapName) {
    engine::tiled::TiledSceneBuilder builder;
    builder.templatePrefix = "Map/";
    builder.skipTypes = {TARGET_TYPE};
    engine::tiled::TiledMap map;
    std::vector<engine::tiled::BuiltObject> built;
    // The camera and the battle controller come first so the objects of the map find them.
    engine::GameObject& cameraObject = scene.CreateObject("Main Camera");
    cameraObject.tag = "MainCamera";
    cameraObject.transform().SetPosition({0, 0, -10});
    auto& camera = cameraObject.AddComponent<engine::Camera>();
    camera.backgroundColor = {0.36f, 0.42f, 0.27f, 1};
    auto& follow = cameraObject.AddComponent<CameraController>();
    // The screen canvas of the battle: overhead displays and the minimap.
    scene.Instantiate("Map/BattleCanvas", {0, 0, 0}, 0);
    scene.Instantiate("Map/Playground", {0, 0, 0}, 0);
    // The stored sound levels and the battle's music.
    scene.Instantiate("Map/BattleSound", {0, 0, 0}, 0);
    if (!builder.LoadAndBuild(scene, "maps/" + mapName + ".json", map, built)) return false;
    engine::Vector2 size = map.WorldSize();
    const std::string groundTemplate = [&] {
        auto it = map.properties.find("ground");
        return it != map.properties.end() && it->is_string() ? it->get<std::string>() : std::string(DEFAULT_GROUND);
    }();
    if (engine::GameObject* ground = scene.Instantiate(groundTemplate, {0, 0, 1}, 0)) {
        ground->transform().SetLocalScale(size);
    }
    camera.orthographicSize = size.y * 0.5f + 1;
    // The map is centred on the origin; the battle camera stays over it.
    follow.bounded = true;
    follow.boundsMin = size * -0.5f;
    follow.boundsMax = size * 0.5f;
    // Beyond the map's edge: the map's colour (map property "background", a Tiled colour
    // "#AARRGGBB"), else grass.
    engine::Color minimapBackground{0.2f, 0.24f, 0.16f, 1};
    if (auto it = map.properties.find("background"); it != map.properties.end() && it->is_string()) {
        std::string text = it->get<std::string>();
        if (text.size() == 9 && text[0] == '#') text = "#" + text.substr(3) + text.substr(1, 2);
        engine::Color color;
        if (engine::ParseHexColor(text, color))
            camera.backgroundColor = minimapBackground = color;
        else
            engine::Log::Warning("map " + mapName + ": background \"" + it->get<std::string>() + "\" is not a colour");
    }
    BuildMinimap(scene, size, minimapBackground);
    return true;
}

void BuildTrainingScene(engine::Scene& scene) {
    // The drill runs before the tanks' first frame.
    auto& range = scene.CreateObject("Training Range").AddComponent<TrainingRange>();
    if (!BuildBattleMap(scene, "training")) return;
    auto text = scene.engine().resources().ReadAssetText("maps/training.json");
    std::string error;
    auto map = text ? engine::tiled::TiledMap::Parse(*text, "maps/training.json", error) : std::nullopt;
    // The battle controller (made with the map, so it is in its room already) places the
    // player's tank by the battle's own rule: my side's spawn points, teammates in the order of
    // their nick names. A player without a side (the offline drill) plays blue against the
    // range's red targets.
    mp::Client* client = mp::Client::Of(scene.engine());
    const bool inRoom = client && client->InRoom();
    if (const mp::Player* local = inRoom ? client->LocalPlayer() : nullptr; local && local->GetTeam() == 0)
        client->SetTeamOf(client->LocalActor(), static_cast<uint8_t>(Team::blue));
    if (Playground* playground = scene.FindObjectOfType<Playground>())
        if (engine::GameObject* tank = playground->SpawnMyTank()) range.playerTank = tank->GetComponent<TankController>();
    scene.CreateObject("Demo Controls").AddComponent<DemoSceneController>();
    if (!map || (inRoom && !client->IsMasterClient())) return;
    // The targets are the red side of a drill: players who have red players to fight (a duel,
    // bots of a bot host) get none.
    if (inRoom)
        for (const mp::Player* p : client->PlayerList())
            if (p->GetTeam() == static_cast<uint8_t>(Team::red)) return;
    // Targets are numbered in the map's order, the same on every run and every client.
    int32_t number = 0;
    for (const auto& layer : map->layers) {
        for (const auto& o : layer.objects) {
            if (o.type != TARGET_TYPE) continue;
            auto p = map->ToWorld(o);
            SpawnTank(scene, o.StringProperty("tank", "Panzer III"), {p.center, 0}, p.rotation,
                      {protocol::Value(TrainingRange::TARGET_MARK), protocol::Value(++number)});
        }
    }
}

bool BuildBattleScene(engine::Scene& scene, const std::string& mapName) {
    if (!BuildBattleMap(scene, mapName)) return false;
    // A player without a side (a room of one, offline) plays blue, so the round is a team's.
    mp::Client* client = mp::Client::Of(scene.engine());
    if (client && client->InRoom())
        if (const mp::Player* local = client->LocalPlayer(); local && local->GetTeam() == 0)
            client->SetTeamOf(client->LocalActor(), static_cast<uint8_t>(Team::blue));
    if (Playground* playground = scene.FindObjectOfType<Playground>()) playground->spawnMyTank = true;
    return true;
}

void RegisterBattleScenes(engine::Engine& engine) {
    engine.RegisterSceneBuilder("training", [](engine::Scene& scene) { BuildTrainingScene(scene); });
    for (const char* name : BATTLE_MAPS)
        engine.RegisterSceneBuilder(name, [map = std::string(name)](engine::Scene& scene) { BuildBattleScene(scene, map); });
    // The training map with a few scripted seconds that show every part of the tank display.
    engine.RegisterSceneBuilder("training-drill", [](engine::Scene& scene) {
        BuildTrainingScene(scene);
        // The drill's script times its hits on targets that stand still.
        if (auto* range = scene.FindObjectOfType<TrainingRange>()) range->targetsAreBots = false;
        scene.CreateObject("Display Drill").AddComponent<DisplayDrill>();
    });
}
