#pragma once
// One valid instance of every message, shared by the codec tests.

#include <vector>

#include "protocol/Messages.h"

namespace protocol_test {

std::vector<protocol::Message> SampleMessages();

}  // namespace protocol_test
