// The door's files on a POSIX system: each call is its system call, retried
// when a signal interrupts it (close excepted, which must not be retried).
//
// Locks are open-file-description locks (F_OFD_SETLK), which belong to one
// open of the file: two opens in one process conflict like two processes,
// and closing another descriptor of the same file keeps them. Where the
// kernel has none, classic process-wide fcntl record locks are used. Both
// are POSIX advisory record locks and hold across machines on NFS; flock()
// is never used. A bounded wait tries without blocking and sleeps between
// tries (from 1 ms growing to 50 ms), so a waiting door takes no CPU.
#pragma once

#include "doorkit/file_system.h"

class PosixFileSystem final : public FileSystem {
 public:
  static PosixFileSystem& Instance();

  int Open(const std::string& path, int flags, mode_t mode) override;
  ssize_t Read(int fd, void* buffer, std::size_t count) override;
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override;
  ssize_t Write(int fd, const void* buffer, std::size_t count) override;
  ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override;
  off_t Seek(int fd, off_t offset, int whence) override;
  int Truncate(int fd, off_t length) override;
  int Stat(int fd, struct stat& st) override;
  int StatPath(const std::string& path, struct stat& st) override;
  int Sync(int fd) override;
  int Close(int fd) override;
  int Rename(const std::string& from, const std::string& to) override;
  int Unlink(const std::string& path) override;
  int Lock(int fd, LockKind kind, off_t start, off_t length, double timeout_seconds) override;
  int Unlock(int fd, off_t start, off_t length) override;

 private:
  PosixFileSystem() = default;
};
