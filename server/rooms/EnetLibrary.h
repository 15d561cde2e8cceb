#pragma once
// ENet for the room service: initialised once per process with an allocator that zeroes
// what it hands out. Every packet ENet reassembles is allocated before its fragments arrive;
// should a packet ever complete with bytes that no fragment wrote, they are zeros, never
// what an earlier allocation held (another room's traffic). The fragment check in front of
// ENet is the first line; this is the second.

namespace rooms {

// True when ENet is ready. ENet's callbacks are process-wide, so every ENet host of the
// process (clients included) allocates through them from the first call on.
bool InitializeEnet();

}  // namespace rooms
