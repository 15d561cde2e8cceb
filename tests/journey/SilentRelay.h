#pragma once
// A loopback UDP relay between games and a room service, for a service that goes silent
// without closing anything: while `silent`, every datagram either way is swallowed, as when
// the service's process is killed or its machine drops off the network. Each game address
// gets its own upstream socket, so the service sees every game (and every new connection of
// one) as its own peer. Moved on by Pump(), from the test's frame loop.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <map>
#include <utility>

class SilentRelay {
public:
    explicit SilentRelay(uint16_t servicePort) {
        service_.sin_family = AF_INET;
        service_.sin_port = htons(servicePort);
        service_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        front_ = OpenSocket();
        sockaddr_in bound{};
        socklen_t length = sizeof bound;
        if (front_ >= 0 && getsockname(front_, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
            port_ = ntohs(bound.sin_port);
    }
    ~SilentRelay() {
        for (auto& [address, socket] : upstream_) close(socket);
        if (front_ >= 0) close(front_);
    }
    SilentRelay(const SilentRelay&) = delete;
    SilentRelay& operator=(const SilentRelay&) = delete;

    // Where the games connect.
    uint16_t Port() const { return port_; }
    bool silent = false;

    void Pump() {
        std::array<uint8_t, 4096> buffer{};
        sockaddr_in from{};
        socklen_t length = sizeof from;
        for (ssize_t n; (n = recvfrom(front_, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &length)) >= 0;
             length = sizeof from) {
            if (silent) continue;
            const int up = UpstreamOf(from);
            if (up >= 0) sendto(up, buffer.data(), static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr*>(&service_), sizeof service_);
        }
        for (auto& [address, up] : upstream_) {
            for (ssize_t n; (n = recv(up, buffer.data(), buffer.size(), 0)) >= 0;) {
                if (silent) continue;
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_addr.s_addr = htonl(address.first);
                to.sin_port = htons(address.second);
                sendto(front_, buffer.data(), static_cast<size_t>(n), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
            }
        }
    }

private:
    static int OpenSocket() {
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        if (s < 0) return s;
        sockaddr_in any{};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 || fcntl(s, F_SETFL, O_NONBLOCK) != 0) {
            close(s);
            return -1;
        }
        return s;
    }
    int UpstreamOf(const sockaddr_in& game) {
        const std::pair<uint32_t, uint16_t> key{ntohl(game.sin_addr.s_addr), ntohs(game.sin_port)};
        if (auto it = upstream_.find(key); it != upstream_.end()) return it->second;
        const int s = OpenSocket();
        if (s >= 0) upstream_[key] = s;
        return s;
    }

    sockaddr_in service_{};
    int front_ = -1;
    uint16_t port_ = 0;
    std::map<std::pair<uint32_t, uint16_t>, int> upstream_;
};
