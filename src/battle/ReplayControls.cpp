#include "battle/ReplayControls.h"

#include <cstdio>

#include "platform/engine/ComponentType.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Input.h"
#include "platform/engine/Scene.h"
#include "platform/engine/ui/Text.h"
#include "platform/multiplayer/ReplayClient.h"

TANKS_COMPONENT(ReplayControls) {}

mp::ReplayClient* ReplayControls::Replay() const {
    return dynamic_cast<mp::ReplayClient*>(mp::Client::Of(const_cast<ReplayControls*>(this)->engine()));
}

void ReplayControls::Start() {
    caption_ = scene().Find("Canvas/ReplayCaption");
    if (caption_) caption_->SetActive(true);
}

void ReplayControls::Update() {
    mp::ReplayClient* replay = Replay();
    if (!replay) return;
    if (input().GetKeyDown(engine::Key::Space)) replay->SetPaused(!replay->Paused());
    struct Choice {
        engine::Key key;
        float speed;
    };
    for (Choice c : {Choice{engine::Key::Num1, 1}, Choice{engine::Key::Num2, 2}, Choice{engine::Key::Num4, 4}})
        if (input().GetKeyDown(c.key)) {
            replay->SetSpeed(c.speed);
            replay->SetPaused(false);
        }
    if (caption_)
        if (auto* text = caption_->GetComponent<engine::Text>()) text->text = Caption();
}

std::string ReplayControls::Caption() const {
    mp::ReplayClient* replay = Replay();
    if (!replay) return std::string();
    if (replay->LeaveRequested() || (replay->Finished() && replay->Started())) return FINISHED_TEXT;
    const uint32_t at = replay->PositionMs() / 1000, length = replay->LengthMs() / 1000;
    char clock[48];
    std::snprintf(clock, sizeof clock, "%u:%02u / %u:%02u", at / 60, at % 60, length / 60, length % 60);
    std::string state;
    if (replay->Paused()) {
        state = PAUSED_TEXT;
    } else {
        char speed[16];
        std::snprintf(speed, sizeof speed, "×%g", static_cast<double>(replay->Speed()));
        state = speed;
    }
    return std::string(PLAYING_TEXT) + " " + clock + ", " + state + " · " + HINT_TEXT;
}
