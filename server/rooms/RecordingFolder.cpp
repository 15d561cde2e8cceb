/*
 * Holds the recordings to their byte budget with two speeds of check. Spend normally just
 * subtracts from an allowance; once that is too small, MakeRoom lists the folder, adds up finished
 * and running recordings, deletes the oldest finished ones if that helps, and sets the next
 * allowance. All recorders draw on the same allowance, and those in writing_ are counted by their
 * own byte totals.
 */
#include "server/rooms/RecordingFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <tuple>
#include <vector>

#include "server/rooms/RoomRecorder.h"

namespace rooms {

namespace {

struct Found {
  timespec modified{};
  std::string name;
  uint64_t bytes = 0;
  bool writing = false;
};

// The name breaks ties between equal timestamps, so the order of removal is the same on each run.
bool Older(const Found& a, const Found& b) {
  return std::tie(a.modified.tv_sec, a.modified.tv_nsec, a.name) < std::tie(b.modified.tv_sec, b.modified.tv_nsec, b.name);
}

}  // namespace

RecordingFolder::RecordingFolder(std::string folder, uint64_t maxBytes, uint64_t minFreeBytes, LogFn log,
                                 FreeSpaceFn freeSpace)
    : folder_(std::move(folder)), maxBytes_(maxBytes), minFreeBytes_(minFreeBytes), log_(std::move(log)),
      freeSpace_(freeSpace ? std::move(freeSpace) : FreeSpaceFn(FreeBytesOnDisk)) {}

bool RecordingFolder::IsRecordingName(const std::string& name) {
  static const std::string prefix = "battle-";
  static const std::string suffix = RoomRecorder::FILE_SUFFIX;
  // Something must stand between prefix and suffix: they take 7 and 12 characters, so 19 is
  // refused and 20 is the shortest accepted. This also keeps the comparisons below in range.
  if (name.size() <= prefix.size() + suffix.size()) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  if (name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size() - suffix.size(); ++i) {
    const char c = name[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == '-')) return false;
  }
  return true;
}

uint64_t RecordingFolder::FreeBytesOnDisk(const std::string& folder) {
  struct statvfs disk {};
  if (::statvfs(folder.c_str(), &disk) != 0) return 0;  // unknown: nothing more is written
  // f_bavail counts the blocks an unprivileged process may use, leaving out those the filesystem
  // reserves for root.
  return static_cast<uint64_t>(disk.f_bavail) * disk.f_frsize;
}

bool RecordingFolder::Spend(size_t bytes, std::string* why) {
  if (bytes <= allowance_) {
    allowance_ -= bytes;
    return true;
  }
  return MakeRoom(bytes, why);
}

bool RecordingFolder::HasRoom(std::string* why) { return MakeRoom(0, why); }

bool RecordingFolder::MakeRoom(uint64_t more, std::string* why) {
  // Cleared first, so that a failed check leaves no allowance and the next Spend of any bytes
  // checks again.
  allowance_ = 0;
  const int dir = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) {
    if (why) *why = "the recording folder cannot be read: " + std::string(std::strerror(errno));
    return false;
  }
  std::set<std::string> writingNames;
  uint64_t writingBytes = 0;
  // Running recordings count by the bytes they report, since stdio may still hold some that the
  // file's size does not show.
  for (const RoomRecorder* r : writing_) {
    writingNames.insert(std::filesystem::path(r->Path()).filename().string());
    writingBytes += r->Bytes();
  }
  std::vector<Found> finished;
  uint64_t total = writingBytes;
  // closedir closes the descriptor it was given, so the listing gets a duplicate; dir is still
  // needed for unlinkat.
  if (DIR* listing = ::fdopendir(::dup(dir))) {
    while (const dirent* entry = ::readdir(listing)) {
      Found f;
      f.name = entry->d_name;
      // Names being written are skipped because writingBytes already holds them, and so that they
      // never become candidates for removal.
      if (!IsRecordingName(f.name) || writingNames.count(f.name)) continue;
      struct stat st {};
      // The entry itself: a link is nobody's recording, and never followed.
      if (::fstatat(dir, f.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
      f.modified = st.st_mtim;
      f.bytes = static_cast<uint64_t>(st.st_size);
      total += f.bytes;
      finished.push_back(std::move(f));
    }
    ::closedir(listing);
  }
  std::sort(finished.begin(), finished.end(), Older);
  uint64_t free = freeSpace_(folder_);
  auto fits = [&] { return total + more <= maxBytes_ && free >= minFreeBytes_ + more; };
  // Recordings are removed only when that makes the room: not for a disk others filled.
  uint64_t removable = 0;
  for (const Found& old : finished) removable += old.bytes;
  // Works out the result of deleting every finished recording. With 10 bytes free, 30 removable
  // and 50 to keep free, even that gives only 40, so nothing is deleted.
  const bool helps = total - removable + more <= maxBytes_ && free + removable >= minFreeBytes_ + more;
  for (const Found& old : finished) {
    if (!helps) break;
    if (fits()) break;
    if (::unlinkat(dir, old.name.c_str(), 0) != 0) continue;
    total -= old.bytes;
    // Asked again rather than computed, as others use the disk too and a deleted file need not
    // give back exactly its size.
    free = freeSpace_(folder_);
    if (log_)
      log_("removed the old recording " + old.name + " (" + std::to_string(old.bytes) +
           " bytes) to keep the recording folder within its budget");
  }
  ::close(dir);
  if (!fits()) {
    if (why) {
      if (total + more > maxBytes_)
        *why = "the recording folder is full: its recordings take " + std::to_string(total) + " of its " +
               std::to_string(maxBytes_) + " bytes";
      else
        *why = "the recording folder's disk has " + std::to_string(free) + " bytes free, and " +
               std::to_string(minFreeBytes_) + " are kept free";
    }
    return false;
  }
  // fits() has just held, so neither subtraction can wrap. With 1000 bytes allowed, 700 used and
  // 100 asked for, at most 200 remain to spend before the next check.
  allowance_ = std::min({CHECK_EVERY_BYTES, maxBytes_ - total - more, free - minFreeBytes_ - more});
  return true;
}

}  // namespace rooms
