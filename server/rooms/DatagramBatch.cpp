#include "server/rooms/DatagramBatch.h"

#include <dlfcn.h>
#include <enet/enet.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace rooms {
namespace {

// The batch collecting on this thread and the socket it collects for (one pass of one
// server at a time; a nested scope restores the outer one).
thread_local DatagramBatch* collecting = nullptr;
thread_local int collectingSocket = -1;

}  // namespace

DatagramBatch::Scope::Scope(DatagramBatch& b, int s) : batch(b), outer(collecting), outerSocket(collectingSocket) {
  batch.socket = s;
  collecting = &batch;
  collectingSocket = s;
}

DatagramBatch::Scope::~Scope() {
  collecting = outer;
  collectingSocket = outerSocket;
  batch.Flush();
}

DatagramBatch* DatagramBatch::CollectingFor(int s) { return collecting && collectingSocket == s ? collecting : nullptr; }

int DatagramBatch::Add(int s, const ENetAddress* address, const void* buffers, size_t bufferCount) {
  const auto* parts = static_cast<const ENetBuffer*>(buffers);
  Entry e{bytes.size(), 0, {}};
  for (size_t i = 0; i < bufferCount; ++i) {
    const auto* p = static_cast<const uint8_t*>(parts[i].data);
    bytes.insert(bytes.end(), p, p + parts[i].dataLength);
    e.length += parts[i].dataLength;
  }
  e.to.sin_family = AF_INET;
  if (address) {
    e.to.sin_port = htons(address->port);
    e.to.sin_addr.s_addr = address->host;
  }
  socket = s;
  entries.push_back(e);
  return static_cast<int>(e.length);
}

void DatagramBatch::Flush() {
  mmsghdr messages[BATCH];
  iovec parts[BATCH];
  for (size_t first = 0; first < entries.size();) {
    const size_t n = std::min(BATCH, entries.size() - first);
    for (size_t i = 0; i < n; ++i) {
      Entry& e = entries[first + i];
      parts[i] = iovec{bytes.data() + e.offset, e.length};
      messages[i] = mmsghdr{};
      messages[i].msg_hdr.msg_name = &e.to;
      messages[i].msg_hdr.msg_namelen = sizeof e.to;
      messages[i].msg_hdr.msg_iov = &parts[i];
      messages[i].msg_hdr.msg_iovlen = 1;
    }
    ++sendCalls;
    const int sent = sendmmsg(socket, messages, static_cast<unsigned>(n), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    // A refused datagram (a full socket buffer, an unreachable address) is passed over.
    first += sent > 0 ? static_cast<size_t>(sent) : 1;
  }
  datagrams += entries.size();
  entries.clear();
  bytes.clear();
}

}  // namespace rooms

// ENet's send, as ENet's own protocol code calls it: collected during a server's pass,
// otherwise ENet's (the next definition after this library's).
extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
                                size_t bufferCount) {
  if (rooms::DatagramBatch* batch = rooms::DatagramBatch::CollectingFor(socket))
    return batch->Add(socket, address, buffers, bufferCount);
  using Send = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
  static const Send enetSend = reinterpret_cast<Send>(dlsym(RTLD_NEXT, "enet_socket_send"));
  return enetSend ? enetSend(socket, address, buffers, bufferCount) : -1;
}
