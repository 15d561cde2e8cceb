#pragma once

namespace rx {

// The value of a stream that only says "it happened".
struct Unit {
  bool operator==(const Unit&) const { return true; }
};

}  // namespace rx
