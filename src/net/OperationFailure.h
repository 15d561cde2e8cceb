#pragma once
// A failed create or join, as the room service reported it.

#include <cstdint>
#include <string>

struct OperationFailure {
  int16_t returnCode = 0;
  std::string message;
};
