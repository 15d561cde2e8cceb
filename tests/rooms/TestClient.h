#pragma once
// A minimal ENet client of the room service for tests: connects, sends messages, collects
// every decoded message it receives, and waits for a particular one.

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/MessageCodec.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace rooms_test {

class TestClient {
 public:
  // sourceAddress: the loopback address the client sends from (127.x.y.z), for players of
  // many addresses; the default is the system's choice, 127.0.0.1.
  explicit TestClient(const char* sourceAddress = nullptr);
  ~TestClient();
  TestClient(const TestClient&) = delete;
  TestClient& operator=(const TestClient&) = delete;

  // ENet connection only.
  bool Connect(uint16_t port, int timeoutMs = 2000);
  // Connect, Hello and Welcome: actor is set afterwards.
  bool Join(uint16_t port, const std::string& nick, const std::string& version = "1.0", int connectTimeoutMs = 2000);

  void Send(const protocol::Message& message, bool reliable = true);
  void SendRaw(const std::vector<uint8_t>& bytes, bool reliable = true);
  // Services the host for up to ms milliseconds, collecting what arrives.
  void Poll(int ms);

  // The first received message of type T satisfying pred (removed from the inbox), waiting
  // up to timeoutMs for it.
  template <class T>
  std::optional<T> WaitFor(std::function<bool(const T&)> pred = nullptr, int timeoutMs = 2000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
      for (auto it = inbox.begin(); it != inbox.end(); ++it) {
        if (const T* m = std::get_if<T>(&*it); m && (!pred || pred(*m))) {
          T found = *m;
          inbox.erase(it);
          return found;
        }
      }
      if (std::chrono::steady_clock::now() >= deadline || disconnected) return std::nullopt;
      Poll(5);
    }
  }
  // Messages of type T now in the inbox (removed).
  template <class T>
  std::vector<T> Take() {
    std::vector<T> out;
    for (auto it = inbox.begin(); it != inbox.end();) {
      if (const T* m = std::get_if<T>(&*it)) {
        out.push_back(*m);
        it = inbox.erase(it);
      } else {
        ++it;
      }
    }
    return out;
  }
  // A ping round trip: everything the server queued for this client before it answered is
  // in the inbox afterwards (channel 0 is ordered).
  bool Fence();
  // Waits until the server disconnects this client.
  bool WaitDisconnected(int timeoutMs = 2000);
  void Close();

  // Below the ENet API, for attacks on the transport: reserves count reliable sequence
  // numbers of a channel as ENet would for a command (a fragmented packet takes one per
  // fragment) and returns the first, so that ENet's own later sends stay in order.
  uint16_t TakeReliableSequences(uint8_t channel, uint16_t count);
  // Sends one datagram of hand-made ENet commands (big-endian, as on the wire) under this
  // connection's header, through the client's own socket.
  void SendDatagram(const std::vector<uint8_t>& commands);

  int32_t actor = 0;
  bool disconnected = false;
  uint32_t disconnectReason = 0;
  std::deque<protocol::Message> inbox;

 private:
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  int32_t fenceCounter = 0;
};

}  // namespace rooms_test
