#pragma once
// Encoder and total decoder of the room service's messages (layout: MessageCodec.cpp).

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/DecodeError.h"
#include "protocol/Messages.h"

namespace protocol {

// The largest encoding of a message with this code: MAX_CLIENT_MESSAGE_BYTES for what a
// client sends, MAX_MESSAGE_BYTES for what the server sends (Limits.h).
size_t MaxEncodedBytes(MessageCode code);

// Replaces out with the encoding of message. False (and out empty) when the message breaks
// a range check or a size bound of the table: what the peer would refuse is never sent.
bool Encode(const Message& message, std::vector<uint8_t>& out);
std::vector<uint8_t> Encode(const Message& message);

// What a table or a list of names takes inside an encoded message: its bytes (the count in
// front included) and its values. Budgets of stored properties are counted in these.
struct Footprint {
  size_t bytes = 0;
  size_t values = 0;
};
Footprint FootprintOf(const Table& table);
Footprint FootprintOf(const StringList& names);

struct DecodeResult {
  Message message;  // std::monostate unless Ok()
  DecodeError error = DecodeError::None;
  bool Ok() const { return error == DecodeError::None; }
};

// Total: any byte string gives a message or an error; nothing is read past the input and
// nothing grows beyond the bounds of Limits.h.
DecodeResult Decode(std::span<const uint8_t> bytes);

}  // namespace protocol
