/*
 * Relays datagrams between one client and a server through two loopback sockets. Pump drains the
 * client's side first, then the server's, and notes the client's address on the way, because
 * replies have nowhere to go before it is known. A datagram is withheld only while a loss is armed
 * and the walk over its commands finds a disconnect.
 */
#include "LossyLink.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace {

// ENet's wire layout: a 2-byte header (4 with a sent time), then commands of fixed sizes,
// the sending ones followed by their data.
bool CarriesDisconnect(const uint8_t* d, size_t size) {
  constexpr size_t SIZES[13] = {0, 8, 48, 44, 8, 4, 6, 8, 24, 8, 12, 16, 24};
  if (size < 2) return false;
  size_t at = (d[0] & 0x80) ? 4 : 2;
  while (at + 4 <= size) {
    uint8_t command = d[at] & 0x0F;
    // Checked before moving on: command 0 has size 0 and would never advance, and 13 to 15 lie
    // outside SIZES. The size check also keeps the length bytes read below inside the datagram.
    if (command == 0 || command >= 13 || at + SIZES[command] > size) return false;
    if (command == 4) return true;
    size_t data = 0;
    if (command == 6) data = (d[at + 4] << 8) | d[at + 5];
    if (command == 7 || command == 8 || command == 9 || command == 12) data = (d[at + 6] << 8) | d[at + 7];
    at += SIZES[command] + data;
  }
  return false;
}

}  // namespace

LossyLink::LossyLink(uint16_t serverPort) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  clientSide = socket(AF_INET, SOCK_DGRAM, 0);
  bind(clientSide, reinterpret_cast<sockaddr*>(&local), sizeof local);
  socklen_t length = sizeof local;
  // The bind left the port at 0, so the system picked a free one; it is read back here.
  getsockname(clientSide, reinterpret_cast<sockaddr*>(&local), &length);
  port = ntohs(local.sin_port);
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  server.sin_port = htons(serverPort);
  serverSide = socket(AF_INET, SOCK_DGRAM, 0);
  connect(serverSide, reinterpret_cast<sockaddr*>(&server), sizeof server);
}

LossyLink::~LossyLink() {
  close(clientSide);
  close(serverSide);
}

void LossyLink::Pump() {
  std::vector<uint8_t> buffer(65536);
  for (;;) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t n = recvfrom(clientSide, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) break;
    client = from;
    knowsClient = true;
    if (loseDisconnect && CarriesDisconnect(buffer.data(), static_cast<size_t>(n))) {
      // Disarmed after one loss, so a repeated notice gets through.
      loseDisconnect = false;
      ++lost;
      continue;
    }
    send(serverSide, buffer.data(), static_cast<size_t>(n), 0);
  }
  for (;;) {
    ssize_t n = recv(serverSide, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0) break;
    if (knowsClient)
      sendto(clientSide, buffer.data(), static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&client), sizeof client);
  }
}
