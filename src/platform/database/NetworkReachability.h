#pragma once
// Whether the accounts service can be reached at all: an endpoint on this machine always can;
// any other needs a network interface that is up, besides the loopback one.

#include <string>

namespace database {

class NetworkReachability {
public:
    static bool IsReachable(const std::string& host);
};

}  // namespace database
