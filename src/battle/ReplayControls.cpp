/*
 * Once a frame this turns the viewer's keys into pause, speed and seek calls on the replay client,
 * then brings the caption up to date. Update handles leaving first and stops there if the viewer
 * goes; otherwise keys, the viewer's restored choice, the result and the caption follow in that
 * order. Seek puts the choice of view in the engine's context, not in this component, so it
 * outlives the scene that a jump back replaces. AtTheEnd decides both when ShowResult is tried and
 * which form the caption takes.
 */
#include "battle/ReplayControls.h"

#include <algorithm>
#include <cstdio>

#include "battle/Playground.h"
#include "battle/SpectatorView.h"
#include "battle/TeamRoster.h"
#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Text.h"
#include "platform/multiplayer/ReplayClient.h"

TANKS_COMPONENT(ReplayControls) {}

namespace {

// What the viewer watched when it jumped back: the battle's scene is built afresh for the
// playback from the start, and the new spectator view takes it up again once caught up.
struct ReplayViewerChoice {
    // Raised by Seek and lowered by Update, so a saved choice is applied once for a jump back and
    // not again every frame.
    bool pending = false;
    std::string watched;
    bool wholeMap = false;
};

std::string Clock(uint32_t ms) {
    // Part seconds are dropped and minutes never roll over into hours: 125999 ms reads "2:05" and
    // 3600000 ms reads "60:00".
    const uint32_t s = ms / 1000;
    char text[24];
    std::snprintf(text, sizeof text, "%u:%02u", s / 60, s % 60);
    return text;
}

// The object's own Text wins over a child's, and only direct children are searched. Null comes
// back for a null object or when no Text is found.
engine::Text* TextIn(engine::GameObject* object) {
    if (!object) return nullptr;
    if (auto* text = object->GetComponent<engine::Text>()) return text;
    for (engine::Transform* child : object->transform().children())
        if (auto* text = child->gameObject().GetComponent<engine::Text>()) return text;
    return nullptr;
}

}  // namespace

mp::ReplayClient* ReplayControls::Replay() const {
    // The cast gives null when the client is not a replay client, so each caller checks the result
    // before using it.
    return dynamic_cast<mp::ReplayClient*>(mp::Client::Of(const_cast<ReplayControls*>(this)->engine()));
}

Playground* ReplayControls::Battle() const {
    return const_cast<ReplayControls*>(this)->gameObject().GetComponent<Playground>();
}

void ReplayControls::Start() {
    caption_ = scene().Find("Canvas/ReplayCaption");
    if (caption_) caption_->SetActive(true);
}

std::string ReplayControls::ResultText(int blueWins, int redWins) {
    if (blueWins > redWins) return BLUE_WON_TEXT;
    if (redWins > blueWins) return RED_WON_TEXT;
    return DRAW_TEXT;
}

bool ReplayControls::AtTheEnd() const {
    const mp::ReplayClient* replay = Replay();
    const Playground* battle = Battle();
    // The battle's own end is enough, even with recording left to play. Running out of recording
    // counts only once playback has started.
    if (battle && battle->BattleIsOver()) return true;
    return replay && replay->Started() && replay->Finished();
}

void ReplayControls::Seek(uint32_t ms) {
    mp::ReplayClient* replay = Replay();
    if (!replay || !replay->Started()) return;
    // Only a real step back takes this branch: from 25000 ms a seek to 15000 does, while a seek to
    // 25000 or later leaves the roster and the saved choice alone.
    if (ms < replay->PositionMs()) {
        // The battle is played over: its roster starts empty again, as the battle did.
        TeamRoster::Last(engine()).reset();
        auto& choice = engine().Context<ReplayViewerChoice>();
        // The choice is read from the current view before SeekTo is called, while that view still
        // holds it.
        if (const SpectatorView* view = gameObject().GetComponent<SpectatorView>()) {
            choice.pending = true;
            choice.watched = view->watched;
            choice.wholeMap = view->wholeMap;
        }
    }
    replay->SeekTo(ms);
}

void ReplayControls::Update() {
    mp::ReplayClient* replay = Replay();
    if (!replay) return;
    Playground* battle = Battle();
    // The viewer leaves (Escape, the menu's button): a recording has nothing to go back to.
    // The battle's own end leaves the room once; that one keeps the last picture.
    const int battlesOwnLeave = battle && battle->BattleIsOver() ? 1 : 0;
    // During the battle the first request quits, as 1 > 0. After its end one request is allowed
    // for, so it takes a second, 2 > 1.
    if (replay->LeaveRequests() > battlesOwnLeave) {
        engine().Quit();
        return;
    }
    if (input().GetKeyDown(engine::Key::Space)) replay->SetPaused(!replay->Paused());
    struct Choice {
        engine::Key key;
        float speed;
    };
    // A speed key also ends a pause. If several go down in one frame the last in this list wins,
    // so 1 and 4 together give speed 4.
    for (Choice c : {Choice{engine::Key::Num1, 1}, Choice{engine::Key::Num2, 2}, Choice{engine::Key::Num4, 4}})
        if (input().GetKeyDown(c.key)) {
            replay->SetSpeed(c.speed);
            replay->SetPaused(false);
        }
    // Jump keys are ignored until the running seek is done, so quick presses do not stack up.
    if (replay->Started() && !replay->SeekPending()) {
        // A jump is measured from no later than the recording's end: at 60400 of 60000 ms, Left
        // goes to 50000.
        const uint32_t at = std::min(replay->PositionMs(), replay->LengthMs());
        // The times are unsigned, so 7000 - 10000 would wrap to a huge value; anything up to
        // JUMP_MS goes to 0 instead.
        if (input().GetKeyDown(engine::Key::Left)) Seek(at > JUMP_MS ? at - JUMP_MS : 0);
        else if (input().GetKeyDown(engine::Key::Right)) Seek(at + JUMP_MS);
        else if (input().GetKeyDown(engine::Key::Home)) Seek(0);
    }
    // Caught up after a jump back: the viewer watches what it watched before.
    auto& choice = engine().Context<ReplayViewerChoice>();
    if (choice.pending && replay->Restarts() > 0 && !replay->SeekPending()) {
        choice.pending = false;
        if (auto* view = gameObject().GetComponent<SpectatorView>()) {
            // The view mode is set before the tank, as Follow moves the camera only outside the
            // map view. If that tank is no longer alive, Follow changes nothing and the view keeps
            // the one it has.
            view->ShowWholeMap(choice.wholeMap);
            if (!choice.wholeMap) view->Follow(choice.watched);
        }
    }
    if (AtTheEnd()) ShowResult();
    if (caption_)
        if (auto* text = caption_->GetComponent<engine::Text>()) text->text = Caption();
}

void ReplayControls::ShowResult() {
    Playground* battle = Battle();
    // Update calls this every frame at the end, so the flag lets the result be logged and filled
    // in once. It is not used up when only the recording has run out.
    if (resultShown_ || !battle || !battle->BattleIsOver()) return;
    resultShown_ = true;
    const int blue = battle->ReadScore(true), red = battle->ReadScore(false);
    const std::string result = ResultText(blue, red);
    engine::Log::Info("the recorded battle is over: " + result + ", blue " + std::to_string(blue) + " : red " +
                      std::to_string(red));
    if (battle->roundResult) {
        battle->roundResult->SetActive(true);
        if (engine::Text* text = TextIn(battle->roundResult.Get())) {
            text->text = result;
            // In the winners' colour.
            if (blue != red) {
                // Only red, green and blue are replaced; the text keeps its own alpha. A draw
                // keeps the whole colour as it was.
                const engine::Color side = blue > red ? TeamRoster::blueColor : TeamRoster::redColor;
                text->color = {side.r, side.g, side.b, text->color.a};
            }
        }
    }
    // The score under it is blue's first: a spectator sees the battle from blue's side.
    if (battle->roundResultScore) {
        battle->roundResultScore->SetActive(true);
        if (engine::Text* text = TextIn(battle->roundResultScore.Get()))
            text->text = std::to_string(blue) + " : " + std::to_string(red);
    }
}

std::string ReplayControls::Caption() const {
    mp::ReplayClient* replay = Replay();
    if (!replay) return std::string();
    const Playground* battle = Battle();
    if (AtTheEnd()) {
        std::string line = FINISHED_TEXT;
        // The result is added only if the battle itself ended. A recording that stops earlier gets
        // just the finished text and the key hint.
        if (battle && battle->BattleIsOver()) {
            const int blue = battle->ReadScore(true), red = battle->ReadScore(false);
            line += " · " + ResultText(blue, red) + " " + std::to_string(blue) + " : " + std::to_string(red);
        }
        return line + " · " + END_HINT_TEXT;
    }
    const std::string clock = Clock(replay->PositionMs()) + " / " + Clock(replay->LengthMs());
    std::string state;
    if (replay->Paused()) {
        state = PAUSED_TEXT;
    } else {
        char speed[16];
        // %g drops needless zeros, so 2.0 reads "×2" and not "×2.000000".
        std::snprintf(speed, sizeof speed, "×%g", static_cast<double>(replay->Speed()));
        state = speed;
    }
    return std::string(PLAYING_TEXT) + " " + clock + ", " + state + " · " + HINT_TEXT;
}
