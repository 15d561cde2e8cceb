#pragma once
// A UDP relay on loopback between one client and the room server, pumped by the test on its
// own thread, that can lose chosen datagrams on their way to the server: a link where the
// first disconnect notice never arrives.

#include <cstdint>
#include <netinet/in.h>

class LossyLink {
 public:
  explicit LossyLink(uint16_t serverPort);
  ~LossyLink();
  LossyLink(const LossyLink&) = delete;
  LossyLink& operator=(const LossyLink&) = delete;

  // Where the client connects instead of the server.
  uint16_t Port() const { return port; }
  // Forwards whatever is waiting, both ways.
  void Pump();
  // The next datagram from the client that carries an ENet DISCONNECT command is lost.
  void LoseNextDisconnect() { loseDisconnect = true; }
  int lost = 0;

 private:
  int clientSide = -1;  // bound to Port(), faces the client
  int serverSide = -1;  // connected to the server
  uint16_t port = 0;
  sockaddr_in client{};
  bool knowsClient = false;
  bool loseDisconnect = false;
};
