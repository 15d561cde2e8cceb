#pragma once
// The viewer's controls of a recorded battle played back (`tanks --replay`): Space pauses and
// goes on, 1, 2 and 4 set the speed, ← and → jump 10 s back and forward (Home: to the start),
// and a line under the spectator's caption says how it plays. At the battle's end the last
// picture stays with the battle's result ("Победа синих", "Победа красных" or "Ничья" and the
// final score) until the viewer jumps back or leaves (Escape); leaving a recording closes it.
// The camera is the spectator's (SpectatorView: Tab, M), and the tank followed or the
// whole-map view is kept across a jump back. Added by the battle controller beside the
// spectator view when its client plays a recording.

#include <cstdint>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Handle.h"

namespace mp {
class ReplayClient;
}
class Playground;

class ReplayControls : public engine::Component {
public:
    static constexpr const char* PLAYING_TEXT = "Запись боя";
    static constexpr const char* PAUSED_TEXT = "пауза";
    static constexpr const char* FINISHED_TEXT = "Запись боя окончена";
    // Each key with its meaning held together (no-break spaces), so a narrow screen breaks the
    // line only between them.
    static constexpr const char* HINT_TEXT =
        "Пробел\u00A0—\u00A0пауза, 1\u00A0/\u00A02\u00A0/\u00A04\u00A0—\u00A0скорость, "
        "←\u00A0/\u00A0→\u00A0—\u00A010\u00A0с";
    static constexpr const char* END_HINT_TEXT =
        "←\u00A0—\u00A0назад, Home\u00A0—\u00A0сначала, Esc\u00A0—\u00A0выход";
    static constexpr const char* BLUE_WON_TEXT = "Победа синих";
    static constexpr const char* RED_WON_TEXT = "Победа красных";
    static constexpr const char* DRAW_TEXT = "Ничья";
    static constexpr uint32_t JUMP_MS = 10000;

    void Start() override;
    void Update() override;
    std::string Caption() const;

    // Plays on from `ms` of the recording: a jump back plays the battle over from its start
    // (the host catches up to the time without showing it).
    void Seek(uint32_t ms);
    // The battle's result as its final round wins give it.
    static std::string ResultText(int blueWins, int redWins);
    // The battle's end is there: the recorded battle finished, or the recording holds no more.
    bool AtTheEnd() const;

private:
    mp::ReplayClient* Replay() const;
    Playground* Battle() const;
    void ShowResult();

    engine::Handle<engine::GameObject> caption_;
    bool resultShown_ = false;
};
