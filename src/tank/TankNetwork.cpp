// The tank's remote calls through its network view, and what it asks of the room: who owns
// it, who is master, the players' names and teams. Calls that only the master may send are
// checked against the room's master; a hit is accepted only in its sender's own name.

#include <cmath>

#include "account/AppState.h"
#include "tank/Battlefield.h"
#include "net/NetworkHub.h"
#include "platform/engine/Engine.h"
#include "platform/engine/physics/Rigidbody2D.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Log.h"
#include "platform/multiplayer/Client.h"
#include "platform/multiplayer/NetworkView.h"
#include "tank/TankController.h"

namespace {

// A fake shell catches up at most this much of its flight: a larger gap is a stale or bad clock.
constexpr float MAX_SHELL_LAG_SECONDS = 1.0f;

// A call that ran without a room (a view outside any client) came from this client, the
// master of a room of one.
bool SentByMaster(const mp::MessageInfo& info) {
    mp::Client* client = info.view ? info.view->client() : nullptr;
    if (!client || !client->InRoom()) return true;
    const mp::Player* master = client->MasterClient();
    return master && info.senderActor == master->actorNumber;
}

}  // namespace

mp::NetworkView* TankController::FindNetworkView() const { return gameObject().GetComponent<mp::NetworkView>(); }

mp::NetworkView* TankController::networkView() const { return networkView_.Get(); }

bool TankController::IsLocallyOwned() const {
    mp::NetworkView* view = networkView_.Get();
    return view && view->IsMine();
}

bool TankController::IsMasterClient() const {
    mp::NetworkView* view = networkView_.Get();
    mp::Client* client = view && view->client() ? view->client() : mp::Client::Of(engine());
    if (!client || !client->InRoom()) return true;
    return client->IsMasterClient();
}

std::string TankController::LocalNickName() const {
    mp::NetworkView* view = networkView_.Get();
    mp::Client* client = view && view->client() ? view->client() : mp::Client::Of(engine());
    return client ? client->NickName() : std::string();
}

std::string TankController::OwnerNickName() const {
    mp::NetworkView* view = networkView_.Get();
    if (view && view->Owner()) return view->Owner()->nickName;
    return LocalNickName();
}

Team TankController::TeamOfPlayer(const std::string& nick) const {
    const Battlefield* battle = playground.Get();
    return battle ? battle->TeamOfPlayer(nick) : Team::none;
}

// The side the battle says this client sees it from (the local player's; the local tank's in
// the training range or a room of one; blue's for a spectator), else the roster's entry of the
// local player's name (a tank that starts before its battle knows its room).
Team TankController::LocalTeam() const {
    if (playground)
        if (Team seen = playground->MyTeam(); seen != Team::none) return seen;
    return TeamOfPlayer(LocalNickName());
}

bool TankController::IsSecondControl() const {
    const std::shared_ptr<User>& user = AppState::Of(engine()).currentUser;
    return user && user->IsSecondControl();
}

void TankController::RegisterRemoteCalls() {
    mp::NetworkView* view = networkView_.Get();
    if (!view) return;
    view->AddStreamHandler(*this, [this](mp::Stream& stream, const mp::MessageInfo&) {
        engine::Rigidbody2D* body = Rigidbody();
        if (!body) body = gameObject().GetComponent<engine::Rigidbody2D>();
        if (!body) return;
        if (stream.IsWriting()) {
            stream.SendNext(stateStream_.Write(body->position(), body->rotation(), turretTargetAngle, currentSpeed,
                                               engine().UnixMillis(), NetworkHub::Ping(engine()).ping));
            lastUpdate = stateStream_.lastUpdate;
            return;
        }
        TankNetworkState received;
        if (!stateStream_.Read(stream.ReceiveNext(), body->position(), body->rotation(), engine().UnixMillis(),
                               NetworkHub::Ping(engine()).ping, received)) {
            engine::Log::Warning("tank state of \"" + gameObject().name + "\" dropped: not a packed tank state of a place on the map");
            return;
        }
        turretTargetAngle = received.turretTargetAngle;
        currentSpeed = received.currentSpeed;
        // An owned tank hears its own state only once: the seat's last one, when this client
        // took the seat over. It goes on from where it stood.
        if (IsLocallyOwned()) {
            // A jump, not a drive there: the way may be blocked.
            transform().SetPosition({received.position.x, received.position.y, transform().position().z});
            transform().SetRotation(received.rotation);
            targetHullRotation = received.rotation;
        }
        lastUpdate = stateStream_.lastUpdate;
    });
    engine::Handle<TankController> self(this);
    view->RegisterRpc<protocol::Vector4>(*this, "InitFakeShell", [this](const protocol::Vector4& v, const mp::MessageInfo& info) {
        mp::Client* client = info.view ? info.view->client() : nullptr;
        float lag = client ? static_cast<float>(std::fabs(client->Time() - info.SentServerTime())) : 0.0f;
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z) || !std::isfinite(v.w) ||
            std::fabs(v.x) > TankStateStream::MAX_COORDINATE || std::fabs(v.y) > TankStateStream::MAX_COORDINATE) {
            engine::Log::Warning("InitFakeShell of \"" + gameObject().name + "\" dropped: not a place and angle on the map");
            return;
        }
        if (!std::isfinite(lag) || lag > MAX_SHELL_LAG_SECONDS) lag = MAX_SHELL_LAG_SECONDS;
        InitFakeShell(v.x, v.y, v.z, v.w, lag);
    });
    view->RegisterRpc<std::string, std::string, int32_t>(
        *this, "RegisterHit",
        [this](const std::string& src, const std::string& dst, int32_t damage, const mp::MessageInfo& info) {
            // Without a room the call is this client's own; in a room an unknown sender is
            // nobody whose hits count.
            mp::Client* client = info.view ? info.view->client() : nullptr;
            bool local = !client || !client->InRoom();
            std::string sender = info.sender ? info.sender->nickName : local ? src : std::string();
            RegisterHit(src, dst, damage, sender);
        });
    view->RegisterRpc<std::string, protocol::IntArray>(
        *this, "ShotExplained",
        [this](const std::string& shooter, const protocol::IntArray& figures, const mp::MessageInfo& info) {
            // Only the struck player listens, and only to the shooter's own client.
            if (!playground || playground->myTank.Get() != this) return;
            const std::string sender = info.sender ? info.sender->nickName : std::string();
            if (shooter != sender && !ShooterOwnedBy(shooter, sender)) {
                engine::Log::Warning("ShotExplained dropped: shooter \"" + shooter + "\" sent by \"" + sender + "\"");
                return;
            }
            std::optional<ShotReport> report = ShotReport::FromFigures(shooter, nickName, figures);
            if (!report) {
                engine::Log::Warning("ShotExplained of \"" + shooter + "\" dropped: not the figures of a hit");
                return;
            }
            playground->ShotResolved(*report, true);
        });
    view->RegisterRpc<int32_t>(*this, "OnHpChanged", [this](int32_t damage, const mp::MessageInfo& info) {
        // The master decides every loss of hit points in its own world (a ram, a hit it took):
        // the call only ever comes from itself. From any other client it is a forged loss.
        if (!SentByMaster(info)) {
            engine::Log::Warning("OnHpChanged of \"" + nickName + "\" dropped: sent by actor " +
                                 std::to_string(info.senderActor) + ", not the master");
            return;
        }
        if (!DamageIsValid(damage)) {
            engine::Log::Warning("OnHpChanged of \"" + nickName + "\" dropped: negative damage " + std::to_string(damage));
            return;
        }
        OnHpChanged(BoundedDamage(damage));
    });
    view->RegisterRpc<protocol::IntArray>(*this, "SetHpFromMaster",
                                          [this](const protocol::IntArray& values, const mp::MessageInfo& info) {
                                              SetHpFromMaster(std::vector<int>(values.begin(), values.end()),
                                                              SentByMaster(info));
                                          });
    view->RegisterRpc<std::string, std::string>(
        *this, "OnTrackDestroyedRPC", [this](const std::string& side, const std::string& code, const mp::MessageInfo& info) {
            // A track breaks under the shell of the shooter's own client: the master takes the
            // call from itself or from a player who drives a tank of the other side, never from
            // a teammate, a spectator or a stranger.
            const std::string sender = info.sender ? info.sender->nickName : std::string();
            if (!SentByMaster(info) && !FightsAgainst(sender)) {
                engine::Log::Warning("OnTrackDestroyedRPC of \"" + nickName + "\" dropped: sent by actor " +
                                     std::to_string(info.senderActor) + ", neither the master nor an enemy");
                return;
            }
            OnTrackDestroyedRPC(side, code);
        });
    view->RegisterRpc<std::string, std::string>(
        *this, "SetTrackRPC", [this](const std::string& side, const std::string& code, const mp::MessageInfo& info) {
            SetTrackRPC(side, code, SentByMaster(info));
        });
}

void TankController::SmoothRemote() {
    mp::NetworkView* view = networkView_.Get();
    engine::Rigidbody2D* body = Rigidbody();
    if (!view || view->IsMine() || !body || !view->client()) return;
    engine::Vector2 position = body->position();
    float rotation = body->rotation();
    stateStream_.SmoothRemote(position, rotation, view->client()->serializationRate);
    body->MovePosition(position);
    body->MoveRotation(rotation);
}

void TankController::SendInitFakeShell(engine::Vector3 p, float angle) {
    if (mp::NetworkView* view = networkView_.Get())
        view->RPC("InitFakeShell", mp::RpcTarget::Others, protocol::Vector4{p.x, p.y, p.z, angle});
}

void TankController::SendRegisterHit(const std::string& src, const std::string& dst, int damage) {
    if (mp::NetworkView* view = networkView_.Get())
        view->RPC("RegisterHit", mp::RpcTarget::MasterClient, std::string(src), std::string(dst), damage);
}

void TankController::SendShotExplained(const ShotReport& report) {
    if (mp::NetworkView* view = networkView_.Get())
        view->RPC("ShotExplained", mp::RpcTarget::Others, std::string(report.shooter), report.Figures());
}

void TankController::SendSetHpFromMaster(int health, int damage) {
    if (mp::NetworkView* view = networkView_.Get())
        view->RPC("SetHpFromMaster", mp::RpcTarget::All, protocol::IntArray{health, damage});
}

void TankController::SendOnTrackDestroyed(const std::string& side, const std::string& code) {
    if (mp::NetworkView* view = networkView_.Get())
        view->RPC("OnTrackDestroyedRPC", mp::RpcTarget::MasterClient, std::string(side), std::string(code));
}

void TankController::SendSetTrack(const std::string& side, const std::string& code) {
    if (mp::NetworkView* view = networkView_.Get())
        view->RPC("SetTrackRPC", mp::RpcTarget::All, std::string(side), std::string(code));
}
