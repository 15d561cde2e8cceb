/*
 * Judges reachability from the local interface list alone, sending nothing: a loopback host passes
 * at once, and any other host passes once one running, non-loopback interface is found.
 */
#include "platform/database/NetworkReachability.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace database {

bool NetworkReachability::IsReachable(const std::string& host) {
    if (host == "127.0.0.1" || host == "localhost" || host == "::1") return true;
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return true;  // unknown: let the request itself tell
    bool up = false;
    for (ifaddrs* i = list; i && !up; i = i->ifa_next) {
        const unsigned flags = i->ifa_flags;
        // An interface without an address has a null ifa_addr and does not count.
        up = i->ifa_addr && (flags & IFF_UP) && (flags & IFF_RUNNING) && !(flags & IFF_LOOPBACK);
    }
    ::freeifaddrs(list);
    return up;
}

}  // namespace database
