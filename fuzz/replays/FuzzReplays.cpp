// Fuzz entry: the reader of battle recordings. Properties checked: it never crashes nor reads
// out of bounds (the sanitizers), a refusal keeps no messages, and an accepted recording
// written out again is exactly the input (the format is canonical: what plays back is all
// the file says).

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "protocol/MessageCodec.h"
#include "protocol/Recording.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const protocol::RecordingReadResult read = protocol::ReadRecording(std::span<const uint8_t>(data, size));
  if (!read.Ok()) {
    if (!read.messages.empty() || read.errorOffset > size) std::abort();
    return 0;
  }
  std::vector<uint8_t> again;
  if (!protocol::WriteRecordingHeader(read.header, again)) std::abort();
  std::vector<uint8_t> message;
  for (const protocol::RecordedMessage& m : read.messages) {
    if (!protocol::Encode(m.message, message)) std::abort();
    protocol::WriteRecord(m.timeMs, m.reliable, message, again);
  }
  if (again.size() != size || !std::equal(again.begin(), again.end(), data)) std::abort();
  return 0;
}
