/*
 * Compares recorded lines whole and exactly, and turns a property update into one line naming its
 * keys, without their values.
 */
#include "Recording.h"

#include <algorithm>

bool RecordingListener::Has(const std::string& line) const { return CountOf(line) > 0; }

int RecordingListener::CountOf(const std::string& line) const {
  return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

void RecordingListener::OnRoomPropertiesUpdate(const protocol::Table& t) {
  std::string keys;
  // Keys "a" and "b" give "a,b"; an empty table leaves the line ending in its space.
  for (auto& [k, v] : t) keys += (keys.empty() ? "" : ",") + k;
  lines.push_back("roomProps " + keys);
}

void RecordingListener::OnPlayerPropertiesUpdate(const mp::Player& p, const protocol::Table& t) {
  std::string keys;
  for (auto& [k, v] : t) keys += (keys.empty() ? "" : ",") + k;
  lines.push_back("playerProps " + p.nickName + " " + keys);
}
