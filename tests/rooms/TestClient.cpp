#include "TestClient.h"

#include <enet/enet.h>

namespace rooms_test {

using namespace protocol;

TestClient::TestClient(const char* sourceAddress) {
  enet_initialize();
  ENetAddress source{};
  if (sourceAddress) enet_address_set_host_ip(&source, sourceAddress);
  host = enet_host_create(sourceAddress ? &source : nullptr, 1, CHANNEL_COUNT, 0, 0);
}

TestClient::~TestClient() {
  Close();
  if (host) enet_host_destroy(host);
}

void TestClient::Close() {
  if (peer && !disconnected) {
    enet_peer_disconnect_now(peer, 0);
    enet_host_flush(host);
  }
  peer = nullptr;
  disconnected = true;
}

bool TestClient::Connect(uint16_t port, int timeoutMs) {
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = port;
  peer = enet_host_connect(host, &address, CHANNEL_COUNT, 0);
  if (!peer) return false;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  ENetEvent event;
  while (std::chrono::steady_clock::now() < deadline) {
    if (enet_host_service(host, &event, 5) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) return true;
  }
  enet_peer_reset(peer);
  peer = nullptr;
  return false;
}

bool TestClient::Join(uint16_t port, const std::string& nick, const std::string& version, int connectTimeoutMs) {
  if (!Connect(port, connectTimeoutMs)) return false;
  Send(Hello{version, nick});
  auto welcome = WaitFor<Welcome>();
  if (!welcome) return false;
  actor = welcome->actor;
  return true;
}

void TestClient::Send(const Message& message, bool reliable) { SendRaw(Encode(message), reliable); }

void TestClient::SendRaw(const std::vector<uint8_t>& bytes, bool reliable) {
  if (!peer || disconnected) return;
  ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
  if (enet_peer_send(peer, reliable ? RELIABLE_CHANNEL : UNRELIABLE_CHANNEL, packet) != 0) enet_packet_destroy(packet);
  enet_host_flush(host);
}

void TestClient::Poll(int ms) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  ENetEvent event;
  do {
    int got = enet_host_service(host, &event, 1);
    while (got > 0) {
      if (event.type == ENET_EVENT_TYPE_RECEIVE) {
        DecodeResult r = Decode(std::span<const uint8_t>(event.packet->data, event.packet->dataLength));
        if (r.Ok()) inbox.push_back(std::move(r.message));
        enet_packet_destroy(event.packet);
      } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
        disconnected = true;
        disconnectReason = event.data;
        peer = nullptr;
      }
      got = enet_host_check_events(host, &event);
    }
  } while (std::chrono::steady_clock::now() < deadline);
}

bool TestClient::Fence() {
  int32_t mark = 1000000 + ++fenceCounter;
  Send(Ping{mark});
  return WaitFor<Pong>([mark](const Pong& p) { return p.clientTime == mark; }).has_value();
}

uint16_t TestClient::TakeReliableSequences(uint8_t channel, uint16_t count) {
  ENetChannel& c = peer->channels[channel];
  uint16_t first = static_cast<uint16_t>(c.outgoingReliableSequenceNumber + 1);
  c.outgoingReliableSequenceNumber = static_cast<uint16_t>(c.outgoingReliableSequenceNumber + count);
  return first;
}

void TestClient::SendDatagram(const std::vector<uint8_t>& commands) {
  if (!peer || disconnected) return;
  // The header ENet writes: peer id and session, and a sent time for acknowledged commands.
  uint16_t peerField = static_cast<uint16_t>(peer->outgoingPeerID | (peer->outgoingSessionID << 12) | 0x8000);
  uint16_t sentTime = static_cast<uint16_t>(host->serviceTime);
  std::vector<uint8_t> datagram = {static_cast<uint8_t>(peerField >> 8), static_cast<uint8_t>(peerField),
                                   static_cast<uint8_t>(sentTime >> 8), static_cast<uint8_t>(sentTime)};
  datagram.insert(datagram.end(), commands.begin(), commands.end());
  ENetBuffer buffer{datagram.data(), datagram.size()};
  enet_socket_send(host->socket, &peer->address, &buffer, 1);
}

bool TestClient::WaitDisconnected(int timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!disconnected && std::chrono::steady_clock::now() < deadline) Poll(5);
  return disconnected;
}

}  // namespace rooms_test
