// The battle's side of a lost link to the room service: the message on the battle screen,
// the reconnection with growing pauses and the way back into the held seat, or the end of the
// battle with the reason told in the menu.

#include <algorithm>
#include <optional>

#include "battle/Playground.h"
#include "battle/TeamRoster.h"
#include "net/LinkLoss.h"
#include "net/NetworkHub.h"
#include "net/PingStatistics.h"
#include "net/RejoinRecord.h"
#include "platform/engine/Engine.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/engine/physics/Rigidbody2D.h"
#include "platform/engine/ui/Text.h"
#include "platform/multiplayer/Client.h"
#include "tank/TankController.h"

namespace {
// Between two attempts at least this long: a connection attempt itself takes a while to fail.
constexpr double MIN_RECONNECT_PAUSE_SECONDS = 1.0;
}  // namespace

void Playground::ShowLinkText(const std::string& text) {
    if (!linkLostText) return;
    if (linkLostText->activeSelf() != !text.empty()) linkLostText->SetActive(!text.empty());
    engine::Text* line = linkLostText->GetComponent<engine::Text>();
    if (!line && !linkLostText->transform().children().empty())
        line = linkLostText->transform().children().front()->gameObject().GetComponent<engine::Text>();
    if (line && line->text != text) line->text = text;
}

void Playground::KeepLink(int64_t now) {
    mp::Client* c = client();
    if (!reconnecting_) {
        // Still connected, but the service has said nothing for a while: the player sees why
        // nothing moves before the transport gives up.
        const bool silent = c && !c->IsOffline() && c->InRoom() &&
                            now - NetworkHub::Ping(engine()).lastReceiveTimeMs > link_loss::SILENT_MS;
        ShowLinkText(silent ? link_loss::Text(0) : std::string());
        return;
    }
    // The seat is held for a while after the drop; past that there is nothing to go back to.
    const std::optional<RejoinRecord>& record = heldSeat_;
    if (!c || !record || !record->Valid(engine().UnixMillis())) return GiveUpBattle(link_loss::BATTLE_LOST_TEXT);
    if (c->State() == mp::ClientState::Disconnected && time().time >= nextReconnectAt_) {
        ++reconnectAttempts_;
        nextReconnectAt_ = time().time + link_loss::PauseAfterAttempts(reconnectAttempts_, MIN_RECONNECT_PAUSE_SECONDS);
        seatAsked_ = false;
        engine::Log::Info("reconnecting to the room service, attempt " + std::to_string(reconnectAttempts_));
        c->Reconnect();
    }
    // Back in the seat, the room loads the battle's scene again (this controller goes with it).
    if (c->State() == mp::ClientState::ConnectedToMaster && !seatAsked_) {
        c->automaticallySyncScene = true;
        c->reloadSceneOnJoin = true;
        seatAsked_ = c->RejoinRoom(record->room, record->token);
    }
    ShowLinkText(link_loss::Text(reconnectAttempts_));
}

void Playground::FreezeTanks() {
    for (auto& handle : tanks) {
        TankController* tank = handle.Get();
        if (!tank) continue;
        tank->InputEnabled = false;
        tank->SetEnabled(false);
        if (engine::Rigidbody2D* body = tank->Rigidbody()) {
            body->SetVelocity({0, 0});
            body->SetAngularVelocity(0);
            // Out of the physics world: nothing pushes it and no shell still in flight hits it.
            body->SetSimulated(false);
        }
    }
}

void Playground::StartReconnecting(const RejoinRecord& seat) {
    engine::Log::Info("the link to the room service dropped in the battle: going back into the seat");
    reconnecting_ = true;
    // The seat as the battle last recorded it: nothing refreshes the record while the link is down.
    heldSeat_ = seat;
    reconnectAttempts_ = 0;
    nextReconnectAt_ = time().time;
    seatAsked_ = false;
    ShowLinkText(link_loss::Text(0));
}

void Playground::OnJoinRoomFailed(int16_t, const std::string& message) {
    if (!reconnecting_) return;
    engine::Log::Info("the held seat is gone: " + message);
    GiveUpBattle(link_loss::SEAT_GONE_TEXT);
}

void Playground::GiveUpBattle(const char* why) {
    reconnecting_ = false;
    RejoinRecord::Clear(engine());
    TeamRoster::Last(engine()).reset();
    if (mp::Client* c = client(); c && c->IsConnected()) c->Disconnect();
    link_loss::MenuNotice::Of(engine()).text = why;
    engine().LoadScene(MAIN_MENU_SCENE);
}
