#pragma once
// The viewer's controls of a recorded battle played back (`tanks --replay`): Space pauses and
// goes on, 1, 2 and 4 set the speed, and a line under the spectator's caption says how it
// plays. The camera is the spectator's (SpectatorView: Tab, M). Added by the battle
// controller beside the spectator view when its client plays a recording.

#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace mp {
class ReplayClient;
}

class ReplayControls : public engine::Component {
public:
    static constexpr const char* PLAYING_TEXT = "Запись боя";
    static constexpr const char* PAUSED_TEXT = "пауза";
    static constexpr const char* FINISHED_TEXT = "Запись боя окончена";
    static constexpr const char* HINT_TEXT = "Пробел — пауза, 1 / 2 / 4 — скорость";

    void Start() override;
    void Update() override;
    std::string Caption() const;

private:
    mp::ReplayClient* Replay() const;

    engine::Handle<engine::GameObject> caption_;
};
