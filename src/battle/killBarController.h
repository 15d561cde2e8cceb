#pragma once
// The kill feed: the last kills of the battle, one line each (killer, victim, icon), blue when
// the killer is in my team and red otherwise. A line goes after 7 s; at most 3 are shown.

#include <string>
#include <vector>

#include "net/KillInfo.h"
#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

class killBarController : public engine::Component, public KillFeedSink {
public:
    static constexpr size_t MAX_LINES = 3;

    // Template of a line: child 0 the killer's text, child 1 the victim's, child 2 the icon.
    std::string prefKillMessage = "Map/KillLine";
    std::vector<engine::Handle<engine::GameObject>> MsgList;

    void ShowKill(const killInfo& info) override;
    void AddKill(const std::string& killer, bool killerInMyTeam, const std::string& victim);
};
