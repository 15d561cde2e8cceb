#pragma once
// The operators' form of the room service's rooms (tanksctl rooms): a JSON array of
// {"name", "players": [{"name", "bot"}], "properties", "state", "age"}, age in seconds.

#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/rooms/RoomServer.h"

namespace rooms {

// The JSON form of a property value for operators: numbers, booleans and strings as they are,
// anything else by its kind.
inline nlohmann::ordered_json ValueJson(const protocol::Value& value) {
  return std::visit(
      [&value](const auto& v) -> nlohmann::ordered_json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::monostate>) return nullptr;
        else if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_same_v<T, int32_t> ||
                           std::is_same_v<T, int64_t> || std::is_same_v<T, float> || std::is_same_v<T, double>)
          return v;
        else if constexpr (std::is_same_v<T, uint8_t>) return static_cast<int>(v);
        else return "(" + std::string(protocol::ValueTypeName(value.Type())) + ")";
      },
      value.Variant());
}

inline std::string RoomsJson(const std::vector<rooms::RoomServer::RoomListing>& listing) {
  nlohmann::ordered_json rooms = nlohmann::ordered_json::array();
  for (const auto& room : listing) {
    nlohmann::ordered_json players = nlohmann::ordered_json::array();
    for (const auto& p : room.players) players.push_back({{"name", p.name}, {"bot", p.bot}});
    nlohmann::ordered_json properties = nlohmann::ordered_json::object();
    for (const auto& [key, value] : room.properties) properties[key] = ValueJson(value);
    rooms.push_back({{"name", room.name},
                     {"players", players},
                     {"properties", properties},
                     {"state", room.state},
                     {"age", room.ageMs / 1000.0}});
  }
  return rooms.dump();
}

}  // namespace rooms
