#include "doorkit/file_lock.h"

#include <cerrno>

#include "doorkit/runtime_error.h"

void CheckedLock(int fd, LockKind kind, off_t start, off_t length) {
  if (CurrentFileSystem().Lock(fd, kind, start, length, kLockWaitSeconds) == 0) return;
  RunError(errno == EBADF ? kFileNotOpen : kAccessDenied);
}

void CheckedUnlock(int fd, off_t start, off_t length) {
  if (CurrentFileSystem().Unlock(fd, start, length) != 0) {
    RunError(errno == EBADF ? kFileNotOpen : kAccessDenied);
  }
}

FileLock::FileLock(int fd, LockKind kind, off_t start, off_t length)
    : fd_(fd), start_(start), length_(length) {
  CheckedLock(fd, kind, start, length);
}

FileLock::~FileLock() { Release(); }

void FileLock::Release() {
  if (fd_ < 0) return;
  const int fd = fd_;
  fd_ = -1;
  CheckedUnlock(fd, start_, length_);
}
