#pragma once
// ENet sends every datagram with a system call of its own, and a relay sends a datagram per
// receiver of every message: on a busy server those calls are most of the server thread's
// time. While a pass of the server is collecting (a Scope on its thread), the datagrams ENet
// sends from that host's socket are copied here instead (ENet reuses its buffers) and leave
// together when the pass ends, up to BATCH of them per sendmmsg call. Nothing is held past
// the pass that made it.
//
// ENet reaches its socket through enet_socket_send, which this library defines in front of
// ENet's own (DatagramBatch.cpp): sends of any other socket or thread go straight to ENet's.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct _ENetAddress ENetAddress;

namespace rooms {

class DatagramBatch {
 public:
  static constexpr size_t BATCH = 64;  // datagrams per sendmmsg call

  // Collects what `socket` sends on this thread until it ends, then sends it all.
  class Scope {
   public:
    Scope(DatagramBatch& batch, int socket);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    DatagramBatch& batch;
    DatagramBatch* outer;
    int outerSocket;
  };

  // The batch collecting for socket on this thread, or nullptr.
  static DatagramBatch* CollectingFor(int socket);

  // Copies one datagram (ENet's buffers, gathered); returns its length as a send would.
  int Add(int socket, const ENetAddress* address, const void* buffers, size_t bufferCount);
  // Sends what was collected; the datagrams that the socket refused are dropped, as an
  // unreliable network would drop them (ENet resends what is reliable).
  void Flush();

  uint64_t Datagrams() const { return datagrams; }
  uint64_t SendCalls() const { return sendCalls; }

 private:
  struct Entry {
    size_t offset, length;
    sockaddr_in to;
  };
  int socket = -1;
  std::vector<uint8_t> bytes;
  std::vector<Entry> entries;
  uint64_t datagrams = 0;
  uint64_t sendCalls = 0;
};

}  // namespace rooms
