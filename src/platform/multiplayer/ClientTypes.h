#pragma once
// Small records of the multiplayer client's interface: connection settings, event options,
// received events, disconnect causes and the context of a received remote call.

#include <cstdint>
#include <string>

#include "protocol/Messages.h"
#include "protocol/Value.h"

namespace mp {

class NetworkView;
struct Player;

struct ConnectSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 0;
  std::string gameVersion;
  // A room ticket of the accounts service or a bot credential; a service that checks tickets
  // refuses the connection without a valid one.
  std::string ticket;
  std::string fixedRegion;           // kept for the lobby's settings; one region is served
  uint32_t pingIntervalMs = 500;     // how often the transport probes the round trip
  uint32_t connectTimeoutMs = 5000;  // a connection attempt that takes longer fails
};

enum class DisconnectCause {
  None,
  DisconnectByClientLogic,   // Disconnect() was called
  DisconnectByServerLogic,   // the server closed the connection (another reason)
  ClosedByMaster,            // the room's master closed this connection
  Flooding,                  // the server dropped us for too many or malformed messages
  ServerFull,
  ServerStopping,
  BadVersion,                // the server does not serve this game version
  ExceptionOnConnect,        // the server could not be reached
  ClientTimeout,             // the connection went silent
  SeatTaken,                 // the player's seat went to another connection of the player, or
                             // a stand-in's seat ran out of its hold
  AddressLimit,              // too many connections from this address, or too many new ones
};
const char* DisconnectCauseName(DisconnectCause cause);

using protocol::Receivers;

// Who runs a remote call on a view.
enum class RpcTarget : uint8_t { All, Others, MasterClient };

// The service's answer to Client::AskSeatHeld.
struct SeatHeld {
  std::string room;
  bool held = false;
};

struct RaiseEventOptions {
  Receivers receivers = Receivers::Others;
  bool reliable = true;
};

struct EventData {
  uint8_t code = 0;
  int32_t sender = 0;  // actor number of the sender; 0 for the service itself
  protocol::Value payload;
};

// The context of a received remote call or state: who sent it and when on the service clock.
struct MessageInfo {
  int32_t senderActor = 0;
  const Player* sender = nullptr;   // null when the sender is not (or no longer) in the room
  int32_t sentServerTimestamp = 0;  // milliseconds on the service clock (wraps)
  NetworkView* view = nullptr;

  // Seconds on the service clock, as Client::Time() counts them.
  double SentServerTime() const { return static_cast<uint32_t>(sentServerTimestamp) / 1000.0; }
};

}  // namespace mp
