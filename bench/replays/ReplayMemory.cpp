// Memory to open a replay: writes the largest recording a player may open
// (protocol::MAX_RECORDING_BYTES), its room and then one-byte messages to its end, in a
// temporary folder, opens it as `tanks --replay` does and reads it through as a playback
// does; prints the peak resident memory of the whole run (getrusage).
//
// Prints: replay open: <bytes> bytes, <n> messages: peak resident <MB> MB

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/multiplayer/ReplayClient.h"
#include "protocol/MessageCodec.h"
#include "protocol/Recording.h"

int main() {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("bench-replay-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path file = dir / "largest.tanksreplay";
  {
    std::ofstream out(file, std::ios::binary);
    protocol::RecordingHeader header;
    header.gameVersion = "bench";
    header.roomName = "largest";
    std::vector<uint8_t> bytes;
    protocol::WriteRecordingHeader(header, bytes);
    protocol::JoinedRoom room;
    room.roomName = "largest";
    room.masterActor = 1;
    std::vector<uint8_t> encoded;
    protocol::Encode(room, encoded);
    protocol::WriteRecord(0, true, encoded, bytes);
    protocol::Encode(protocol::LeftRoom{}, encoded);
    std::vector<uint8_t> tiny;
    protocol::WriteRecord(1, true, encoded, tiny);
    size_t written = 0;
    // Whole records up to the largest size, written a chunk at a time.
    while (written + bytes.size() + tiny.size() <= protocol::MAX_RECORDING_BYTES) {
      bytes.insert(bytes.end(), tiny.begin(), tiny.end());
      if (bytes.size() >= (1u << 20)) {
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        written += bytes.size();
        bytes.clear();
      }
    }
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  const mp::ReplayLoad load = mp::ReplayClient::Load(file.string(), "bench");
  size_t played = 0;
  if (load.recording) {
    // The playback's own read, from the start.
    auto source = load.recording->Open();
    protocol::RecordingReader reader(*source);
    protocol::RecordedMessage m;
    if (source && reader.ReadHeader())
      while (reader.Next(m)) ++played;
  }
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const uintmax_t size = fs::file_size(file);
  fs::remove_all(dir);
  if (!load.recording) {
    std::fprintf(stderr, "bench_replay_memory: the recording was refused: %s\n", load.detail.c_str());
    return 1;
  }
  std::printf("replay open: %ju bytes, %zu messages (%zu read again): peak resident %.1f MB\n", size,
              load.recording->messages, played, usage.ru_maxrss / 1024.0);
  return 0;
}
