#pragma once
// One line of the result list.

#include <string>

struct RewardEntry {
  std::string name;
  int reward = 0;
};
