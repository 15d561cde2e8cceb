/*
 * Sends events, properties and chat through the engine's current client, and keeps the streams and
 * ping statistics in the engine's context. Raised events and property changes go through one guard
 * that drops them outside a room, while kill lines and chat are then shown locally instead.
 * PingTicks drives UpdatePing, which feeds the client's link figures into the statistics. The last
 * functions turn a Vector4 into its 16 wire bytes and back.
 */
#include "net/NetworkHub.h"

#include <bit>
#include <cstring>

#include "account/AppState.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "platform/multiplayer/Client.h"
#include "platform/rx/Sources.h"

namespace {

// Null stands both for no client and for a client outside a room; the callers turn it into false.
// The operation's name serves only the log line.
mp::Client* RoomClient(engine::Engine& engine, const char* operation) {
  mp::Client* client = mp::Client::Of(engine);
  if (!client || !client->InRoom()) {
    engine::Log::Warning(std::string(operation) + " outside a room dropped");
    return nullptr;
  }
  return client;
}

}  // namespace

mp::Client* NetworkHub::ClientOf(engine::Engine& engine) { return mp::Client::Of(engine); }

NetworkStreams& NetworkHub::Of(engine::Engine& engine) { return engine.Context<NetworkStreams>(); }

namespace {
struct EnginePing {
  bool started = false;
  PingStatistics statistics;
};
}  // namespace

// The statistics start from the engine's clock on first use. The flag keeps later calls from
// resetting them and losing what was gathered.
PingStatistics& NetworkHub::Ping(engine::Engine& engine) {
  EnginePing& ping = engine.Context<EnginePing>();
  if (!ping.started) {
    ping.statistics.Reset(engine.UnixMillis());
    ping.started = true;
  }
  return ping.statistics;
}

bool NetworkHub::RaiseEventToAll(engine::Engine& engine, uint8_t code, const protocol::Value& payload) {
  mp::Client* client = RoomClient(engine, "RaiseEventToAll");
  return client && client->RaiseEvent(code, payload, {mp::Receivers::All, true});
}

// Unlike RaiseEventToAll, the sender does not get this event back, so the caller must apply its
// effect locally.
bool NetworkHub::RaiseEvent(engine::Engine& engine, uint8_t code, const protocol::Value& payload) {
  mp::Client* client = RoomClient(engine, "RaiseEvent");
  return client && client->RaiseEvent(code, payload, {mp::Receivers::Others, true});
}

bool NetworkHub::SetRoomProperties(engine::Engine& engine, const protocol::Table& properties) {
  mp::Client* client = RoomClient(engine, "SetRoomProperties");
  return client && client->SetRoomProperties(properties);
}

void NetworkHub::SendKillMessage(engine::Engine& engine, KillFeedSink* killFeed, const std::string& killer, bool killerInMyTeam,
                                 const std::string& victim) {
  engine::Log::Debug("Я тут");
  engine::Log::Debug(killer + " destroyed " + victim + ": the kill line goes to the kill feed");
  mp::Client* client = ClientOf(engine);
  if (client && client->InRoom()) {
    // Only the two names travel, not killerInMyTeam, which depends on who is looking. The sender
    // is among the receivers, so the feed is not written here as well.
    client->RaiseEvent(CHAT_MESSAGE_EVENT_CODE, protocol::Value(std::string(KILL_INFO_PREFIX) + ";" + killer + ";" + victim),
                       {mp::Receivers::All, true});
    return;
  }
  // The braces follow killInfo's field order; moving its fields would break this line. Without a
  // feed the line is dropped.
  if (killFeed) killFeed->ShowKill(killInfo{killer, killerInMyTeam, victim});
}

// Searching backwards from position 0 can match only at the very start, so this is a prefix test;
// the prefix further inside a line changes nothing.
std::string NetworkHub::ChatText(const std::string& typed) {
  // Kill lines share the chat's event: a typed line that would read as one goes with a
  // leading space, so it shows as the chat it is.
  if (typed.rfind(KILL_INFO_PREFIX, 0) == 0) return " " + typed;
  return typed;
}

void NetworkHub::SendChat(engine::Engine& engine, const std::string& typed) {
  if (typed.empty()) return;
  const std::string text = ChatText(typed);
  mp::Client* client = ClientOf(engine);
  if (client && client->InRoom()) {
    client->RaiseEvent(CHAT_MESSAGE_EVENT_CODE, protocol::Value(text), {mp::Receivers::All, true});
    return;
  }
  // The local line carries the same adjusted text as a sent one, with an empty nickname when there
  // is no client.
  Of(engine).LocalChatSubject.OnNext({client ? client->NickName() : std::string(), text});
}

// A set maxPingSource wins over the configuration, and its value is returned unchecked.
int64_t NetworkHub::MaxPing(engine::Engine& engine) {
  if (const auto& source = Of(engine).maxPingSource) return source();
  // The configured limit once the configuration is in; a record without one keeps the default.
  if (const Config* config = AppState::Of(engine).RemoteConfig.get(); config && config->max_ping > 0) return config->max_ping;
  return DEFAULT_MAX_PING;
}

// Dividing by 1000.0 keeps fractions of a second: 500 ms gives 0.5, where integers would give 0.
// The stream holds a plain pointer, so the engine must outlive its subscriptions.
rx::Observable<int64_t> NetworkHub::PingTicks(engine::Engine& engine) {
  engine::Engine* e = &engine;
  return rx::Interval(PING_TICK_MS / 1000.0).Select([e](int64_t) { return UpdatePing(*e); });
}

// Without a connection the receive time passed in is one past the stored one, so it always differs
// from it.
int64_t NetworkHub::UpdatePing(engine::Engine& engine) {
  mp::Client* client = ClientOf(engine);
  PingStatistics& stats = Ping(engine);
  const int64_t now = engine.UnixMillis();
  // Without a connection there is no link to go silent: the ping stays at zero.
  if (!client || client->State() == mp::ClientState::Disconnected)
    return stats.Update(now, stats.lastReceiveTimestamp + 1, 0, 0);
  return stats.Update(now, client->LastReceiveTimestamp(), client->PingIntervalMs(), client->RoundTripTime());
}

// The static runs the round trip on the first call only; later calls return the stored result.
bool NetworkHub::RegisterCustomTypes() {
  // The wire format writes the vector as four little-endian singles; check this machine
  // agrees once, so a big-endian build fails loudly instead of scrambling shells.
  static const bool ok = [] {
    protocol::Vector4 v{1.5f, -2.0f, 0.25f, 90.0f};
    return DeserializeVector4(SerializeVector4(v).data()) == v;
  }();
  return ok;
}

// Shifting takes bytes by value, lowest first, whatever the machine's own order: 1.5 is 0x3FC00000
// and becomes 00 00 C0 3F. x fills bytes 0 to 3, w bytes 12 to 15.
std::array<uint8_t, 16> NetworkHub::SerializeVector4(const protocol::Vector4& v) {
  std::array<uint8_t, 16> out{};
  const float f[4] = {v.x, v.y, v.z, v.w};
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = std::bit_cast<uint32_t>(f[i]);
    for (int b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  return out;
}

// Reads exactly 16 bytes without a length check, so the caller must supply them.
protocol::Vector4 NetworkHub::DeserializeVector4(const uint8_t* bytes) {
  float f[4];
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = 0;
    // Widened before the shift, so a high top byte, such as the C0 of -2.0, does not land in the
    // sign bit of an int.
    for (int b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
    f[i] = std::bit_cast<float>(bits);
  }
  return {f[0], f[1], f[2], f[3]};
}
