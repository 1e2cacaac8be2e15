/*
 * Injects failures in front of the real file system. Each override first asks Fails, which counts
 * the call and checks it against the registered faults; only a call that gets through reaches
 * Real(). Open records which path each descriptor belongs to, and the descriptor calls look it up
 * again through PathOf, so faults can be given by name. Writes also pass through WriteRoom, which
 * may shorten or refuse them, and opens and locks have refusals of their own.
 */
#include "tests/support/faulty_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

void FaultyFileSystem::FailCall(FileCall kind, int nth, int err, const std::string& path) {
  faults_.push_back({kind, path, nth, 0, err});
}

void FaultyFileSystem::ShortWrites(const std::string& path, std::size_t bytes, int err) {
  // The limit member stays at -1 here, which tells WriteRoom to measure the file at its next
  // write. Registering the same path again replaces the old limit and measures afresh.
  write_limits_[path] = {bytes, err};
}

void FaultyFileSystem::StopShort(const std::string& path, std::size_t bytes, int err) {
  stop_short_[path] = {bytes, err, false};
}

void FaultyFileSystem::UnobtainableLocks(const std::string& path) {
  if (path.empty()) no_locks_anywhere_ = true;
  lockless_paths_.push_back(path);
}

int FaultyFileSystem::Calls(FileCall kind) const {
  const auto it = calls_.find(kind);
  return it == calls_.end() ? 0 : it->second;
}

// Each fault keeps its own count, which starts when it is registered. With nth 2, the first
// matching call makes seen 1 and passes, the second makes it 2 and fails, and the third passes
// again.
bool FaultyFileSystem::Fails(FileCall kind, const std::string& path) {
  ++calls_[kind];
  for (Fault& fault : faults_) {
    if (fault.kind != kind || (!fault.path.empty() && fault.path != path)) continue;
    ++fault.seen;
    if (fault.nth == 0 || fault.seen == fault.nth) {
      errno = fault.err;
      return true;
    }
  }
  return false;
}

// An unrecorded descriptor gives the empty string, so its calls match only faults registered
// without a path. The string is static because a reference to it is returned.
const std::string& FaultyFileSystem::PathOf(int fd) const {
  static const std::string unknown;
  const auto it = open_paths_.find(fd);
  return it == open_paths_.end() ? unknown : it->second;
}

// The stop-short fault is looked at first, then the growth limit. The result is a byte count for
// the caller to pass on to the real write, so a shortened write really puts those bytes in the
// file.
ssize_t FaultyFileSystem::WriteRoom(int fd, std::size_t count, off_t offset) {
  const auto stop = stop_short_.find(PathOf(fd));
  if (stop != stop_short_.end()) {
    StopShortFault& fault = stop->second;
    // Second stage: the write after the short one fails, and erasing the entry lets later writes
    // land.
    if (fault.stopped) {
      errno = fault.err;
      stop_short_.erase(stop);
      return -1;
    }
    // With 10 bytes left, a write of 4 passes and leaves 6; a following write of 8 is then cut to
    // 6 and arms the failure.
    if (count > fault.bytes) {
      fault.stopped = true;
      return static_cast<ssize_t>(fault.bytes);
    }
    fault.bytes -= count;
  }
  const auto it = write_limits_.find(PathOf(fd));
  if (it == write_limits_.end() || count == 0) return static_cast<ssize_t>(count);
  off_t size = 0;
  if (Real().Size(fd, size) != 0) return -1;
  WriteLimit& limit = it->second;
  // Fixed once, from the length before this write, so later growth does not move it: 100 bytes
  // held and a growth of 40 give a limit of 140.
  if (limit.limit < 0) limit.limit = size + static_cast<off_t>(limit.growth);
  // Taking the larger value keeps bytes the file already holds writable. With an end of 140, 30
  // bytes at offset 120 are cut to 20, and a write at 140 fails.
  const off_t end = std::max(size, limit.limit);
  if (offset >= end) {
    errno = limit.err;
    return -1;
  }
  return static_cast<ssize_t>(std::min(static_cast<off_t>(count), end - offset));
}

int FaultyFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  if (Fails(FileCall::kOpen, path)) return -1;
  // Masking with O_ACCMODE ignores flags such as O_CREAT, so both write-only and read-write opens
  // are refused.
  if ((flags & O_ACCMODE) != O_RDONLY &&
      std::find(read_only_paths_.begin(), read_only_paths_.end(), path) != read_only_paths_.end()) {
    errno = EACCES;
    return -1;
  }
  const int fd = Real().Open(path, flags, mode);
  if (fd >= 0) open_paths_[fd] = path;
  return fd;
}

ssize_t FaultyFileSystem::Read(int fd, void* buffer, std::size_t count) {
  if (Fails(FileCall::kRead, PathOf(fd))) return -1;
  return Real().Read(fd, buffer, count);
}

ssize_t FaultyFileSystem::ReadAt(int fd, void* buffer, std::size_t count, off_t offset) {
  if (Fails(FileCall::kRead, PathOf(fd))) return -1;
  return Real().ReadAt(fd, buffer, count, offset);
}

ssize_t FaultyFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  if (Fails(FileCall::kWrite, PathOf(fd))) return -1;
  // Asks the real file system for the position, so this lookup is neither counted nor failed as a
  // kSeek call.
  const off_t at = Real().Seek(fd, 0, SEEK_CUR);
  const ssize_t room = WriteRoom(fd, count, at < 0 ? 0 : at);
  if (room < 0) return -1;
  return Real().Write(fd, buffer, static_cast<std::size_t>(room));
}

ssize_t FaultyFileSystem::WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  if (Fails(FileCall::kWrite, PathOf(fd))) return -1;
  const ssize_t room = WriteRoom(fd, count, offset);
  if (room < 0) return -1;
  return Real().WriteAt(fd, buffer, static_cast<std::size_t>(room), offset);
}

off_t FaultyFileSystem::Seek(int fd, off_t offset, int whence) {
  if (Fails(FileCall::kSeek, PathOf(fd))) return -1;
  return Real().Seek(fd, offset, whence);
}

int FaultyFileSystem::Truncate(int fd, off_t length) {
  if (Fails(FileCall::kTruncate, PathOf(fd))) return -1;
  return Real().Truncate(fd, length);
}

int FaultyFileSystem::Stat(int fd, struct stat& st) {
  if (Fails(FileCall::kStat, PathOf(fd))) return -1;
  return Real().Stat(fd, st);
}

int FaultyFileSystem::StatPath(const std::string& path, struct stat& st) {
  if (Fails(FileCall::kStat, path)) return -1;
  return Real().StatPath(path, st);
}

int FaultyFileSystem::Sync(int fd) {
  if (Fails(FileCall::kSync, PathOf(fd))) return -1;
  return Real().Sync(fd);
}

int FaultyFileSystem::Close(int fd) {
  const bool fails = Fails(FileCall::kClose, PathOf(fd));
  // Saved because the real close below may change errno.
  const int err = errno;
  // Forget the path now, since the system may give the same number to another file. Fails needed
  // it above.
  open_paths_.erase(fd);
  // The descriptor goes even when close reports an error, as on Linux.
  const int r = Real().Close(fd);
  if (!fails) return r;
  errno = err;
  return -1;
}

int FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  // Only the source name is matched; a fault registered for the target does not fire.
  if (Fails(FileCall::kRename, from)) return -1;
  return Real().Rename(from, to);
}

int FaultyFileSystem::Unlink(const std::string& path) {
  if (Fails(FileCall::kUnlink, path)) return -1;
  return Real().Unlink(path);
}

int FaultyFileSystem::Lock(int fd, LockKind kind, off_t start, off_t length,
                           double timeout_seconds) {
  const std::string& path = PathOf(fd);
  if (Fails(FileCall::kLock, path)) return -1;
  if (no_locks_anywhere_ ||
      std::find(lockless_paths_.begin(), lockless_paths_.end(), path) != lockless_paths_.end()) {
    errno = EAGAIN;
    return -1;
  }
  // A negative limit means no cap, while 0 is a real cap: a request for 5 seconds becomes 0.
  if (lock_wait_limit_ >= 0) timeout_seconds = std::min(timeout_seconds, lock_wait_limit_);
  return Real().Lock(fd, kind, start, length, timeout_seconds);
}

int FaultyFileSystem::Unlock(int fd, off_t start, off_t length) {
  if (Fails(FileCall::kUnlock, PathOf(fd))) return -1;
  return Real().Unlock(fd, start, length);
}

int FaultyFileSystem::MakeFolder(const std::string& path, mode_t mode) {
  if (Fails(FileCall::kMakeFolder, path)) return -1;
  return Real().MakeFolder(path, mode);
}

int FaultyFileSystem::ListFolder(const std::string& path, std::vector<std::string>& names) {
  if (Fails(FileCall::kListFolder, path)) return -1;
  return Real().ListFolder(path, names);
}
