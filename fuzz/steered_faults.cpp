/*
 * Lets each file call pass to the in-memory files unless a fault armed from the fuzzer's bytes is
 * due. Every call first asks Fails(), which counts down the armed faults of its kind; the two
 * write calls then ask Room() as well, which may shorten or refuse the write. A failure is kept
 * with the file's name and earlier content until a later one replaces it, a key is read or that
 * file is opened again. After ProgramEnded() no fault is armed or fires.
 */
#include "fuzz/steered_faults.h"

#include <cerrno>

#include "fuzz/memory_file_system.h"

namespace {

constexpr int kErrors[8] = {EIO, ENOSPC, EACCES, ENOENT, EMFILE, EBADF, EDQUOT, EPERM};
// Indexed by Call in Record(), so the order must follow the enum.
constexpr const char* kCallNames[] = {
    "open", "read",   "write", "seek",        "stat",           "truncate",  "close",
    "lock", "unlock", "sync",  "short write", "write part-way", "full disk", "rename or unlink"};

}  // namespace

void SteeredFaults::Arm(unsigned kind, unsigned char parameter) {
  if (ended_) return;
  // A parameter of 19 gives the 3rd call from now (19 / 8 + 1) and kErrors[3], ENOENT.
  const int nth = parameter / 8 + 1;
  const int err = kErrors[parameter % 8];
  if (kind == 14) kind = kOpen;
  const Call call = static_cast<Call>(kind);
  if (call == kFullDisk) {
    const long long room = 4LL * parameter;
    // A second full disk can only tighten the limit: with 40 bytes left, one asking for 80 changes
    // nothing.
    if (!room_ || *room_ > room) room_ = room;
    return;
  }
  armed_.push_back({call, nth, err});
}

void SteeredFaults::Record(Call call, int fd, const std::string& name) {
  ++fired_;
  Failure failure{kCallNames[call], name, false, {}, call == kClose || call == kUnlock};
  // A descriptor may already have been written through, so its content at open is taken; a path
  // call has no descriptor and takes what the name holds now.
  if (fd >= 0) {
    if (const std::string* file = files_.NameOf(fd)) failure.name = *file;
    if (const std::string* before = files_.ContentAtOpen(fd)) {
      failure.existed = true;
      failure.before = *before;
    }
  } else if (const std::string* now = files_.Find(name)) {
    failure.existed = true;
    failure.before = *now;
  }
  failed_ = std::move(failure);
}

bool SteeredFaults::Fails(Call call, int fd, const std::string& name) {
  if (ended_) return false;
  for (auto it = armed_.begin(); it != armed_.end(); ++it) {
    // Only calls of the same kind count down. The search ends at the fault that fires, so faults
    // armed after it do not count that call.
    if (it->call != call || --it->countdown > 0) continue;
    const int err = it->err;
    armed_.erase(it);
    Record(call, fd, name);
    // Set after Record(), whose own work could otherwise overwrite errno.
    errno = err;
    return true;
  }
  return false;
}

ssize_t SteeredFaults::Room(int fd, std::size_t count, off_t offset) {
  if (ended_) return static_cast<ssize_t>(count);
  // Left by the half-taken write before; it hits the next write on whichever descriptor that
  // comes.
  if (stop_next_write_) {
    stop_next_write_ = false;
    Record(kStopShort, fd, "");
    errno = EIO;
    return -1;
  }
  for (auto it = armed_.begin(); it != armed_.end(); ++it) {
    if ((it->call != kShortWrite && it->call != kStopShort) || --it->countdown > 0) continue;
    stop_next_write_ = it->call == kStopShort;
    armed_.erase(it);
    // Rounded up, so 5 bytes become 3; a single byte is taken whole, never turned into a write of
    // 0.
    if (count > 1) count = (count + 1) / 2;
    break;
  }
  if (!room_) return static_cast<ssize_t>(count);
  struct stat st;
  if (files_.Stat(fd, st) != 0) return -1;
  const long long end = static_cast<long long>(offset) + static_cast<long long>(count);
  // Zero or negative when the write stays within the file, which costs no room.
  const long long growth = end - st.st_size;
  if (growth <= *room_) {
    if (growth > 0) *room_ -= growth;
    return static_cast<ssize_t>(count);
  }
  // With a size of 100, room for 20 and 50 bytes at offset 90, growth is 40 and 30 bytes fit: 10
  // over old ones, 20 new.
  const long long fits = st.st_size + *room_ - offset;
  if (fits <= 0) {
    Record(kFullDisk, fd, "");
    errno = ENOSPC;
    return -1;
  }
  *room_ = 0;
  return static_cast<ssize_t>(fits);
}

int SteeredFaults::Open(const std::string& path, int flags, mode_t mode) {
  if (Fails(kOpen, -1, path)) return -1;
  const int fd = files_.Open(path, flags, mode);
  if (fd >= 0 && failed_ && files_.NameOf(fd) != nullptr && *files_.NameOf(fd) == failed_->name) {
    failed_.reset();  // the program went on with that file
  }
  return fd;
}

ssize_t SteeredFaults::Read(int fd, void* buffer, std::size_t count) {
  if (Fails(kRead, fd)) return -1;
  return files_.Read(fd, buffer, count);
}

ssize_t SteeredFaults::ReadAt(int fd, void* buffer, std::size_t count, off_t offset) {
  if (Fails(kRead, fd)) return -1;
  return files_.ReadAt(fd, buffer, count, offset);
}

ssize_t SteeredFaults::Write(int fd, const void* buffer, std::size_t count) {
  if (Fails(kWrite, fd)) return -1;
  // Asked of files_ directly, so that this lookup does not use up an armed seek fault.
  const off_t at = files_.Seek(fd, 0, SEEK_CUR);
  if (at < 0) return -1;
  const ssize_t room = Room(fd, count, at);
  if (room < 0) return -1;
  return files_.Write(fd, buffer, static_cast<std::size_t>(room));
}

ssize_t SteeredFaults::WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  if (Fails(kWrite, fd)) return -1;
  const ssize_t room = Room(fd, count, offset);
  if (room < 0) return -1;
  return files_.WriteAt(fd, buffer, static_cast<std::size_t>(room), offset);
}

off_t SteeredFaults::Seek(int fd, off_t offset, int whence) {
  if (Fails(kSeek, fd)) return -1;
  return files_.Seek(fd, offset, whence);
}

int SteeredFaults::Truncate(int fd, off_t length) {
  if (Fails(kTruncate, fd)) return -1;
  return files_.Truncate(fd, length);
}

int SteeredFaults::Stat(int fd, struct stat& st) {
  if (Fails(kStat, fd)) return -1;
  return files_.Stat(fd, st);
}

int SteeredFaults::StatPath(const std::string& path, struct stat& st) {
  if (Fails(kStat, -1, path)) return -1;
  return files_.StatPath(path, st);
}

int SteeredFaults::Sync(int fd) {
  if (Fails(kSync, fd)) return -1;
  return files_.Sync(fd);
}

int SteeredFaults::Close(int fd) {
  const bool fails = Fails(kClose, fd);
  // Kept because the real close below may change errno.
  const int err = errno;
  const int r = files_.Close(fd);  // the descriptor goes either way
  if (!fails) return r;
  errno = err;
  return -1;
}

int SteeredFaults::Rename(const std::string& from, const std::string& to) {
  if (Fails(kRenameOrUnlink, -1, from)) return -1;
  return files_.Rename(from, to);
}

int SteeredFaults::Unlink(const std::string& path) {
  if (Fails(kRenameOrUnlink, -1, path)) return -1;
  return files_.Unlink(path);
}

int SteeredFaults::Lock(int fd, LockKind kind, off_t start, off_t length, double timeout_seconds) {
  if (Fails(kLock, fd)) return -1;
  return files_.Lock(fd, kind, start, length, timeout_seconds);
}

int SteeredFaults::Unlock(int fd, off_t start, off_t length) {
  if (Fails(kUnlock, fd)) return -1;
  return files_.Unlock(fd, start, length);
}
