#include "doorkit/file_lock.h"

#include <cerrno>

#include "doorkit/platform.h"
#include "doorkit/run_error.h"

namespace {

// Locks this process holds now; the platform hears of the first and the
// last (Platform::HoldingFileLock).
int locks_held = 0;

void Took() {
  if (locks_held++ == 0) CurrentPlatform().HoldingFileLock(true);
}

void LetGo() {
  if (locks_held > 0 && --locks_held == 0) CurrentPlatform().HoldingFileLock(false);
}

[[noreturn]] void LockFailed() { RunError(errno == EBADF ? kFileNotOpen : kAccessDenied); }

}  // namespace

void CheckedLock(int fd, LockKind kind, off_t start, off_t length) {
  FileSystem& fs = CurrentFileSystem();
  // Counted before the lock is asked for, so that nothing waits on the
  // caller's line from the moment the lock may be held.
  Took();
  if (fs.Lock(fd, kind, start, length, 0) == 0) return;
  if (errno != EAGAIN) LockFailed();
  // Another session holds it. Before waiting, hand the caller everything
  // held back for the line, unless another lock of this session is held
  // (then nothing may wait on the line).
  if (locks_held == 1) {
    LetGo();
    CurrentPlatform().Flush();
    Took();
  }
  if (fs.Lock(fd, kind, start, length, kLockWaitSeconds) == 0) return;
  LockFailed();
}

void CheckedUnlock(int fd, off_t start, off_t length) {
  const int result = CurrentFileSystem().Unlock(fd, start, length);
  LetGo();
  if (result != 0) LockFailed();
}

void CheckedUnlockPart(int fd, off_t start, off_t length) {
  if (CurrentFileSystem().Unlock(fd, start, length) != 0) LockFailed();
}

FileLock::FileLock(int fd, LockKind kind, off_t start, off_t length)
    : fd_(fd), start_(start), length_(length) {
  CheckedLock(fd, kind, start, length);
}

FileLock::~FileLock() noexcept(false) { Release(); }

void FileLock::Release() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  CheckedUnlock(fd, start_, length_);
}
