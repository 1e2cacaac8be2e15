// File faults chosen by the fuzzer's bytes: a file system that passes
// every call to the session's in-memory one, except the calls a control
// pair of the key stream has armed (fuzz/fuzz_platform.h), which fail.
//
// Kind (the low four bits of the pair) and the byte P after it:
//   0 open   1 read   2 write   3 seek   4 stat   5 truncate   6 close
//   7 lock   8 unlock   9 sync   13 rename or unlink   14 open
//        the (P / 8 + 1)th such call from now fails with errno
//        kErrors[P % 8]; a failed call does nothing (a failed close
//        still lets the descriptor go, as the system does)
//   10   the (P / 8 + 1)th write from now takes only half its bytes
//   11   an I/O error part-way: the (P / 8 + 1)th write from now takes
//        half its bytes and the write after it fails with EIO
//   12   the disk fills up: the files may grow by 4 * P bytes more in all;
//        a write that crosses that takes what fits, one beyond it fails
//        with ENOSPC (writes over bytes a file holds always land)
// Faults are armed only while the program runs: once it has ended (a
// run-time error report) the calls made while the fuzz target unwinds
// pass untouched, as the real program would have made none.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "doorkit/file_system.h"

class MemoryFileSystem;

class SteeredFaults final : public FileSystem {
 public:
  explicit SteeredFaults(MemoryFileSystem& files) : files_(files) {}

  void Arm(unsigned kind, unsigned char parameter);
  void ProgramEnded() { ended_ = true; }
  // A key was read: the operation a fault failed in is over, and the
  // program went on past it.
  void Survived() { failed_.reset(); }

  // The call that failed last and that the program has not gone on past:
  // the file it was made on and that file's content before the operation
  // (when the descriptor was opened; absent: nullopt).
  struct Failure {
    std::string call;
    std::string name;
    bool existed;
    std::string before;
    bool changes_nothing;  // a close or an unlock: the operation was done
  };
  const std::optional<Failure>& LastFailure() const { return failed_; }
  // Faults that fired in this session.
  int Fired() const { return fired_; }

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
  enum Call {
    kOpen,
    kRead,
    kWrite,
    kSeek,
    kStat,
    kTruncate,
    kClose,
    kLock,
    kUnlock,
    kSync,
    kShortWrite,
    kStopShort,
    kFullDisk,
    kRenameOrUnlink,
    kCalls
  };
  struct Armed {
    Call call;
    int countdown;  // calls of that kind still to pass
    int err;
  };

  // True (errno set) when this call of `call` must fail; records it as the
  // failure on the file open as `fd` (or named `name` for path calls).
  bool Fails(Call call, int fd, const std::string& name = "");
  void Record(Call call, int fd, const std::string& name);
  // How many of `count` bytes a write at `offset` of `fd` may take; -1
  // (errno set) for none.
  ssize_t Room(int fd, std::size_t count, off_t offset);

  MemoryFileSystem& files_;
  std::vector<Armed> armed_;
  bool ended_ = false;
  int fired_ = 0;
  std::optional<Failure> failed_;
  // The disk: bytes the files may still grow by, when it is filling up.
  std::optional<long long> room_;
  bool stop_next_write_ = false;
};
