#pragma once
// The battle map scenes: each map under assets/maps/ (Tiled JSON) becomes a scene of the same
// name, with its ground, camera, battle controller and the map's objects.

#include <string>

namespace engine {
class Engine;
class Scene;
}  // namespace engine

// Registers the scene builders of the battle maps ("training", "desert", "city").
void RegisterBattleScenes(engine::Engine& engine);

// Builds a battle map into `scene`: ground, camera, battle controller and the map's objects.
// False (logged) when the map is missing or invalid.
bool BuildBattleMap(engine::Scene& scene, const std::string& mapName);

// A battle scene of the map: the map, and the local player's tank at its side's spawn point a
// second after the start (a player without a side plays blue). False when the map is missing.
bool BuildBattleScene(engine::Scene& scene, const std::string& mapName);

// The training scene: the map plus the player's tank at the first blue spawn point and the
// parked targets the map names.
void BuildTrainingScene(engine::Scene& scene);
