#pragma once
// One line of the kill feed: who destroyed whom.

#include <string>

struct killInfo {
  std::string srcTankNickName;
  bool srcTankInMyTeam = false;
  std::string dstTankNickName;

  std::string ToString() const { return "killInfo"; }
};

// What shows kill lines (the battle's kill feed); SendKillMessage writes to it directly
// when there is no room to send through.
class KillFeedSink {
 public:
  virtual ~KillFeedSink() = default;
  virtual void ShowKill(const killInfo& info) = 0;
};
