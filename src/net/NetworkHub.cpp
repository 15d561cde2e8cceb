#include "net/NetworkHub.h"

#include <bit>
#include <cstring>

#include "account/AppState.h"
#include "platform/engine/Log.h"
#include "platform/multiplayer/Client.h"
#include "platform/rx/Sources.h"

namespace {

mp::Client* RoomClient(const char* operation) {
  mp::Client* client = mp::Client::Current();
  if (!client || !client->InRoom()) {
    engine::Log::Warning(std::string(operation) + " outside a room dropped");
    return nullptr;
  }
  return client;
}

}  // namespace

int64_t NetworkHub::lastReceiveTimeMs = NetworkHub::NowMs();
int64_t NetworkHub::lastAveragePingUpdate = NetworkHub::NowMs();

mp::Client* NetworkHub::Client() { return mp::Client::Current(); }

bool NetworkHub::RaiseEventToAll(uint8_t code, const protocol::Value& payload) {
  mp::Client* client = RoomClient("RaiseEventToAll");
  return client && client->RaiseEvent(code, payload, {mp::Receivers::All, true});
}

bool NetworkHub::RaiseEvent(uint8_t code, const protocol::Value& payload) {
  mp::Client* client = RoomClient("RaiseEvent");
  return client && client->RaiseEvent(code, payload, {mp::Receivers::Others, true});
}

bool NetworkHub::SetRoomProperties(const protocol::Table& properties) {
  mp::Client* client = RoomClient("SetRoomProperties");
  return client && client->SetRoomProperties(properties);
}

void NetworkHub::SendKillMessage(KillFeedSink* killFeed, const std::string& killer, bool killerInMyTeam,
                                 const std::string& victim) {
  engine::Log::Debug("Я тут");
  mp::Client* client = Client();
  if (client && client->InRoom()) {
    client->RaiseEvent(CHAT_MESSAGE_EVENT_CODE, protocol::Value(std::string(KILL_INFO_PREFIX) + ";" + killer + ";" + victim),
                       {mp::Receivers::All, true});
    return;
  }
  if (killFeed) killFeed->ShowKill(killInfo{killer, killerInMyTeam, victim});
}

std::string NetworkHub::ChatText(const std::string& typed) {
  // Kill lines share the chat's event: a typed line that would read as one goes with a
  // leading space, so it shows as the chat it is.
  if (typed.rfind(KILL_INFO_PREFIX, 0) == 0) return " " + typed;
  return typed;
}

void NetworkHub::SendChat(const std::string& typed) {
  if (typed.empty()) return;
  const std::string text = ChatText(typed);
  mp::Client* client = Client();
  if (client && client->InRoom()) {
    client->RaiseEvent(CHAT_MESSAGE_EVENT_CODE, protocol::Value(text), {mp::Receivers::All, true});
    return;
  }
  LocalChatSubject.OnNext({client ? client->NickName() : std::string(), text});
}

int64_t NetworkHub::NowMs() {
  if (clock_) return clock_->UnixMillis();
  static const engine::SystemClock system;
  return system.UnixMillis();
}

int64_t NetworkHub::MaxPing() {
  if (maxPingSource) return maxPingSource();
  // The configured limit once the configuration is in; a record without one keeps the default.
  if (const Config* config = AppState::RemoteConfig.get(); config && config->max_ping > 0) return config->max_ping;
  return DEFAULT_MAX_PING;
}

rx::Observable<int64_t> NetworkHub::PingTicks() {
  return rx::Interval(PING_TICK_MS / 1000.0).Select([](int64_t) { return UpdatePing(); });
}

int64_t NetworkHub::UpdatePing() {
  mp::Client* client = Client();
  const int64_t now = NowMs();
  // Without a connection there is no link to go silent: the ping stays at zero.
  if (!client || client->State() == mp::ClientState::Disconnected)
    return UpdatePing(now, lastReceiveTimestamp + 1, 0, 0);
  return UpdatePing(now, client->LastReceiveTimestamp(), client->PingIntervalMs(), client->RoundTripTime());
}

int64_t NetworkHub::UpdatePing(int64_t now, int64_t peerLastReceiveTimestamp, int64_t pingIntervalMs,
                               int64_t roundTripMs) {
  if (peerLastReceiveTimestamp != lastReceiveTimestamp) lastReceiveTimeMs = now;
  const int64_t expectedNextReceive =
      lastReceiveTimeMs + pingIntervalMs + static_cast<int64_t>(0.1 * static_cast<double>(roundTripMs)) + 10;
  int64_t effective = roundTripMs;
  if (now > expectedNextReceive) effective += now - expectedNextReceive;
  lastReceiveTimestamp = peerLastReceiveTimestamp;
  ping = effective;
  UpdateAveragePing(now);
  return ping;
}

void NetworkHub::UpdateAveragePing(int64_t now) {
  if (now - lastAveragePingUpdate < AVERAGE_STEP_MS) return;
  lastPing[2] = lastPing[1];
  lastPing[1] = lastPing[0];
  lastPing[0] = ping;
  lastAveragePingUpdate = now;
  averagePing1sec = (lastPing[0] + lastPing[1] + lastPing[2]) / 3;
}

void NetworkHub::ResetPingStatistics() {
  const int64_t now = NowMs();
  lastReceiveTimestamp = 0;
  lastReceiveTimeMs = now;
  ping = 0;
  averagePing1sec = 0;
  lastPing = {0, 0, 0};
  lastAveragePingUpdate = now;
}

bool NetworkHub::RegisterCustomTypes() {
  // The wire format writes the vector as four little-endian singles; check this machine
  // agrees once, so a big-endian build fails loudly instead of scrambling shells.
  static const bool ok = [] {
    protocol::Vector4 v{1.5f, -2.0f, 0.25f, 90.0f};
    return DeserializeVector4(SerializeVector4(v).data()) == v;
  }();
  return ok;
}

std::array<uint8_t, 16> NetworkHub::SerializeVector4(const protocol::Vector4& v) {
  std::array<uint8_t, 16> out{};
  const float f[4] = {v.x, v.y, v.z, v.w};
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = std::bit_cast<uint32_t>(f[i]);
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  return out;
}

protocol::Vector4 NetworkHub::DeserializeVector4(const uint8_t* bytes) {
  float f[4];
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
    f[i] = std::bit_cast<float>(bits);
  }
  return {f[0], f[1], f[2], f[3]};
}
