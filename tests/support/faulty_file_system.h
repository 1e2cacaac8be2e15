// A file system for tests that fails on purpose: it passes every call to
// the real one, except the calls a test has picked, which fail with a
// chosen errno. While it lives it is the installed file system; it puts
// back the one it replaced when it goes (tests/support/forwarding_file_system.h).
//
//   FaultyFileSystem fs;
//   fs.FailCall(FileCall::kWrite, 2, ENOSPC);              // the 2nd write from now
//   fs.FailCall(FileCall::kOpen, 0, EACCES, "people.dat");  // every open of it
//   fs.ShortWrites("dlog1.dat", 40);  // 40 more bytes fit, then the disk is full
//   fs.UnobtainableLocks("people.dat");
//
// Paths are matched exactly as the code under test names them; a call on
// a descriptor matches the path the descriptor was opened with.
#pragma once

#include <cerrno>
#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "doorkit/file_system.h"
#include "tests/support/forwarding_file_system.h"

enum class FileCall {
  kOpen,
  kRead,   // Read and ReadAt
  kWrite,  // Write and WriteAt
  kSeek,
  kTruncate,
  kStat,  // Stat and StatPath
  kSync,
  kClose,
  kRename,
  kUnlink,
  kLock,
  kUnlock,
  kMakeFolder,
  kListFolder,
};

class FaultyFileSystem final : public ForwardingFileSystem {
 public:

  // The nth call of `kind` from now (counting only calls on `path`, or on
  // any file when `path` is empty) fails with `err`; nth 0 fails every
  // such call. A failed call does nothing, except that a failed close
  // still lets the descriptor go, as the system does.
  void FailCall(FileCall kind, int nth, int err, const std::string& path = "");
  // The file at `path` can grow by `bytes` more bytes (counted from its
  // length at its first write from now), like a disk that fills up or a
  // file-size limit: the write that crosses the limit stops short after
  // the bytes that fit, a write wholly beyond it fails with `err`. Writes
  // over bytes the file already holds always land, as on a full disk.
  void ShortWrites(const std::string& path, std::size_t bytes, int err = ENOSPC);
  // One write to `path` stops short: after `bytes` more bytes, a write
  // returns what fit, and the write after it fails with `err` (an I/O
  // error part-way). Later writes land again, so a restore can be seen.
  void StopShort(const std::string& path, std::size_t bytes, int err = EIO);
  // Opens of `path` for writing are refused with EACCES, as for a file
  // without write access for the door's user (the superuser included).
  void WithoutWriteAccess(const std::string& path) { read_only_paths_.push_back(path); }
  // Every lock on `path` (on any file when empty) is refused at once, as
  // if another session held it for the whole wait.
  void UnobtainableLocks(const std::string& path = "");
  // Every lock waits at most this long instead of the time asked for, so a
  // lock held elsewhere is given up at once.
  void LimitLockWait(double seconds) { lock_wait_limit_ = seconds; }

  // Calls of `kind` seen so far (failed ones included).
  int Calls(FileCall kind) const;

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
  int MakeFolder(const std::string& path, mode_t mode) override;
  int ListFolder(const std::string& path, std::vector<std::string>& names) override;

 private:
  struct Fault {
    FileCall kind;
    std::string path;
    int nth;   // 0: every matching call
    int seen;  // matching calls so far
    int err;
  };
  struct StopShortFault {
    std::size_t bytes;
    int err;
    bool stopped;
  };
  struct WriteLimit {
    std::size_t growth;
    int err;
    off_t limit = -1;  // the length the file may reach; set at its first write
  };

  // Counts the call and answers whether it must fail (errno is set then).
  bool Fails(FileCall kind, const std::string& path);
  const std::string& PathOf(int fd) const;
  // How many of `count` bytes a write to `fd` at `offset` may take; -1
  // (errno set) when none.
  ssize_t WriteRoom(int fd, std::size_t count, off_t offset);

  std::vector<Fault> faults_;
  std::map<std::string, WriteLimit> write_limits_;
  std::map<std::string, StopShortFault> stop_short_;
  std::vector<std::string> lockless_paths_;
  std::vector<std::string> read_only_paths_;
  bool no_locks_anywhere_ = false;
  double lock_wait_limit_ = -1;
  std::map<int, std::string> open_paths_;
  std::map<FileCall, int> calls_;
};
