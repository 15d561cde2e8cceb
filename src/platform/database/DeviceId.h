#pragma once
// The id by which the accounts service knows this device (blocked devices, the security
// sub-record of a profile). It is derived from the machine id with a key of this game, so the
// raw machine id never leaves the machine and other programs' ids cannot be linked to it.

#include <string>
#include <string_view>

namespace database {

class DeviceId {
public:
    // 32 lowercase hex characters: a keyed BLAKE2b hash of the machine id
    // (/etc/machine-id, else /var/lib/dbus/machine-id). When neither can be read, a random
    // id; callers store the first id they get, so it stays fixed from then on.
    static std::string Derive();

    // The keyed hash of a given machine id (tests, other platforms' identifiers).
    static std::string FromMachineId(std::string_view machineId);
};

}  // namespace database
