// What the battle shows on its canvas: the round timer (the capture countdown while a base is
// being captured), the score, the living tanks of both sides and the round result.

#include <algorithm>
#include <cstdio>

#include "battle/CapController.h"
#include "battle/Playground.h"
#include "battle/TankStatus.h"
#include "battle/TeamRoster.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Text.h"
#include "tank/TankController.h"

// Partial seconds are dropped: 95400 ms gives 95400 / 60000 = 1 and 95 % 60 = 35, so "01:35", and
// the last 999 ms already read "00:00".
std::string Playground::FormatTime(int64_t value, int64_t limit, bool finished) {
    if (value <= 0 || value > limit || finished) return "00:00";
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld", static_cast<long long>(value / 60000),
                  static_cast<long long>((value / 1000) % 60));
    return buffer;
}

// The battle canvas names its parts; a scene may wire other objects instead.
void Playground::FindInterface() {
    // Each entry holds a reference to the member handle, so the loop below fills the controller's
    // own fields even though the table is const.
    struct Part {
        engine::Handle<engine::GameObject>& handle;
        const char* path;
    };
    const Part parts[] = {
        {scoreText, "Canvas/HUD/Score"},
        {timerText, "Canvas/HUD/Timer"},
        {teammatesAliveText, "Canvas/HUD/TeammatesAlive"},
        {enemyAliveText, "Canvas/HUD/EnemyAlive"},
        {roundResult, "Canvas/RoundResult"},
        {roundResultScore, "Canvas/RoundResultScore"},
        {pingIcon, "Canvas/PingIcon"},
        {killBar, "Canvas/KillBar"},
        {ChatUI, "Canvas/Chat"},
        {ChatButton, "Canvas/ChatButton"},
        {shotInfo, "Canvas/ShotInfo"},
        {linkLostText, "Canvas/LinkLost"},
        {settingPanel, "Canvas/Settings"},
        {desktopUI, "Canvas/DesktopUI"},
        {androidUI, "Canvas/AndroidUI"},
    };
    // Only empty handles are looked up, so an object wired by the scene is kept.
    for (const Part& part : parts)
        if (!part.handle) part.handle = scene().Find(part.path);
    // The zone is found by its component type, since it has no fixed place on the canvas.
    if (!capController)
        if (CapController* zone = scene().FindObjectOfType<CapController>()) capController = &zone->gameObject();
}

// Gives null both for an empty handle and for an object without a Text, so callers need just one
// check.
engine::Text* Playground::TextOf(const engine::Handle<engine::GameObject>& object) const {
    return object ? object->GetComponent<engine::Text>() : nullptr;
}

// The player's own side comes first: with red 2 and blue 1 a blue player reads "1 : 2". The roster
// gets the same figures, and BattleFinished relies on this running before it asks the roster for
// the outcome.
void Playground::RefreshScore() {
    const bool blue = MyTeam() == Team::blue;
    const int mine = ReadScore(blue), other = ReadScore(!blue);
    if (roster) {
        roster->myTeamScore = mine;
        roster->otherTeamScore = other;
    }
    const std::string text = std::to_string(mine) + " : " + std::to_string(other);
    for (auto* t : {TextOf(scoreText), TextOf(roundResultScore)})
        if (t) t->text = text;
}

void Playground::RefreshAliveLists() {
    const Team mine = MyTeam();
    std::string mates, enemies;
    for (auto& handle : tanks) {
        const TankController* tank = handle.Get();
        if (!tank) continue;
        // Whatever is not on the player's side counts as an enemy, a tank without a team included.
        std::string& list = tank->team == mine ? mates : enemies;
        if (!list.empty()) list += " ";
        // A wreck adds a blank instead of its type label.
        list += TankStatus::IsAlive(*tank) && !tank->IsExploded ? TeamRoster::TankTypeLabel(tank->TankType) : " ";
    }
    if (mates.empty()) mates = " ";
    if (enemies.empty()) enemies = " ";
    // Update calls this every frame, so the text is written only when it has changed.
    if (engine::Text* t = TextOf(teammatesAliveText); t && t->text != mates) t->text = mates;
    if (engine::Text* t = TextOf(enemyAliveText); t && t->text != enemies) t->text = enemies;
}

// Also ends the round on this client, even when the result objects are missing: the flag makes
// CaptureProgress ignore later reports and the timer read "00:00".
void Playground::ShowRoundResult(const std::string& text) {
    roundIsFinished = true;
    if (roundResultScore) roundResultScore->SetActive(true);
    if (roundResult) {
        roundResult->SetActive(true);
        if (engine::Text* t = TextOf(roundResult)) t->text = text;
    }
}

void Playground::UpdateTimerDisplay(int64_t now) {
    engine::Text* timer = TextOf(timerText);
    if (!timer) return;
    if (capturing) {
        const CapController* zone = Zone();
        const engine::Color zoneColour = zone ? zone->CapSpriteColor : engine::Color::White();
        // The timer keeps its own alpha; only the colour channels follow the zone.
        tempColor = {zoneColour.r, zoneColour.g, zoneColour.b, timer->color.a};
    } else {
        tempColor = {1, 1, 1, timer->color.a};
    }
    timer->color = tempColor;
    timer->bold = capturing;
    // `capturing` can stay true after the round has ended, because CaptureProgress then returns
    // early; the finished check lets the timer fall through to "00:00".
    if (capturing && !roundIsFinished) {
        timer->text = CaptureCountdown(CAPTURE_TIME_MS - (now - capturedStartTime));
        return;
    }
    timer->text = FormatTime(timeLeft, TIME_LEFT_MS(), roundIsFinished);
}

// With 17600 ms left, (17600 + 999) / 1000 gives 18. The clamp shows 0 when the time has overrun,
// as it can before the master's capture event arrives.
std::string Playground::CaptureCountdown(int64_t leftMs) {
    // Whole seconds still to stand, rounded up: the last second reads 1, never 0.
    const int64_t seconds = std::clamp<int64_t>((leftMs + 999) / 1000, 0, CAPTURE_TIME_MS / 1000);
    return std::string(CAPTURE_COUNTDOWN_TEXT) + std::to_string(seconds) + " с";
}

void Playground::ShowShot(const std::string& line) {
    shotLines.push_back(line);
    while (shotLines.size() > SHOT_LINES_SHOWN) shotLines.erase(shotLines.begin());
    // One deadline serves all lines shown, so a new hit also keeps the older line up for another
    // five seconds.
    shotLinesUntil = engine().time().time + SHOT_LINE_SECONDS;
    engine::Text* text = TextOf(shotInfo);
    if (!text) return;
    std::string joined;
    for (const std::string& l : shotLines) joined += (joined.empty() ? "" : "\n") + l;
    text->text = joined;
    shotInfo->SetActive(true);
}

void Playground::FadeShotLines() {
    // Once the list is cleared, later frames return here until ShowShot adds a line and shows the
    // object again.
    if (shotLines.empty() || engine().time().time < shotLinesUntil) return;
    shotLines.clear();
    if (shotInfo) shotInfo->SetActive(false);
}
