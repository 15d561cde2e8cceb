#pragma once
// Encoder and total decoder of the room service's messages (layout: MessageCodec.cpp).

#include <cstdint>
#include <span>
#include <vector>

#include "protocol/DecodeError.h"
#include "protocol/Messages.h"

namespace protocol {

// Replaces out with the encoding of message. False (and out empty) when the message breaks
// a range check or a size bound of the table: what the peer would refuse is never sent.
bool Encode(const Message& message, std::vector<uint8_t>& out);
std::vector<uint8_t> Encode(const Message& message);

struct DecodeResult {
  Message message;  // std::monostate unless Ok()
  DecodeError error = DecodeError::None;
  bool Ok() const { return error == DecodeError::None; }
};

// Total: any byte string gives a message or an error; nothing is read past the input and
// nothing grows beyond the bounds of Limits.h.
DecodeResult Decode(std::span<const uint8_t> bytes);

}  // namespace protocol
