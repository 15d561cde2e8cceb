#pragma once
// Size bounds of the wire format. The decoder refuses anything beyond them, so a message of
// at most MAX_MESSAGE_BYTES can never make a receiver allocate much more than that.
//
// One size rule holds from end to end: MAX_MESSAGE_BYTES is what the codec encodes and
// decodes, the largest ENet packet a client accepts and so the largest message the server
// can deliver. A client's message is smaller by RELAY_HEADROOM_BYTES, which is the room
// server's packet limit too: whatever a client may send, the form the server relays (the
// sender's actor number added, and the like) still fits. What the server keeps and sends
// whole later (room and player properties in JoinedRoom) has byte budgets of its own,
// checked before it is stored (rooms::RoomServerOptions).

#include <cstddef>

namespace protocol {

inline constexpr size_t MAX_MESSAGE_BYTES = 16 * 1024;  // a whole encoded message
inline constexpr size_t RELAY_HEADROOM_BYTES = 16;      // what relaying adds (8 bytes at most)
inline constexpr size_t MAX_CLIENT_MESSAGE_BYTES = MAX_MESSAGE_BYTES - RELAY_HEADROOM_BYTES;
inline constexpr size_t MAX_STRING_BYTES = 4096;        // any string (chat, property values)
inline constexpr size_t MAX_NAME_BYTES = 64;            // nick, room, template, method, keys
inline constexpr size_t MAX_TICKET_BYTES = 256;         // a room ticket or bot credential
inline constexpr size_t MAX_BYTE_ARRAY = 8192;          // byte arrays, state streams included
inline constexpr size_t MAX_INT_ARRAY = 1024;           // elements of an int array
inline constexpr size_t MAX_ARRAY_ELEMENTS = 256;       // elements of a value array
inline constexpr size_t MAX_TABLE_ENTRIES = 64;         // entries of one table
inline constexpr size_t MAX_LIST_ELEMENTS = 64;         // players of a room, lobby keys
inline constexpr size_t MAX_NESTING_DEPTH = 8;          // tables and arrays inside each other
inline constexpr size_t MAX_VALUES_PER_MESSAGE = 4096;  // values of all kinds in one message

}  // namespace protocol
