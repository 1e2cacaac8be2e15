// A file system held in memory, behind the door's file seam: one folder
// (the session's) with its files, descriptors with their own positions and
// access modes, and record locks between descriptors as open-file-
// description locks have them. Nothing reaches the real file system, so a
// fuzzed session cannot create or change a file anywhere: a path with a
// folder part names a folder that does not exist (ENOENT), "." is the
// folder itself.
//
// A lock that conflicts with one held through another descriptor is
// refused at once with EAGAIN: in one single-threaded session nothing
// could let it go during the wait.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "doorkit/file_system.h"

class MemoryFileSystem final : public FileSystem {
 public:
  using Files = std::map<std::string, std::string>;

  explicit MemoryFileSystem(Files files = {}) : files_(std::move(files)) {}

  const Files& AllFiles() const { return files_; }
  // For tests of the checks: a file as if the session had left it so.
  void Put(const std::string& name, std::string content) { files_[name] = std::move(content); }
  // The content of a file, or nullptr when there is none of that name.
  const std::string* Find(const std::string& name) const;
  // Where an open descriptor's file stood when the descriptor was opened
  // (absent: nullptr); the name it was opened with.
  const std::string* ContentAtOpen(int fd) const;
  const std::string* NameOf(int fd) const;

  // The file's name in the folder; false (errno set) for a path that names
  // no file in it. `folder` is set for the folder itself.
  static bool NameInFolder(const std::string& path, std::string& name, bool& folder);

  std::size_t OpenDescriptors() const { return open_.size(); }
  std::size_t LocksHeld() const { return locks_.size(); }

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
  struct OpenFile {
    std::string name;
    bool readable;
    bool writable;
    bool append;
    off_t position = 0;
    bool existed;         // the file was there when it was opened
    std::string at_open;  // its content then
  };
  struct HeldLock {
    int fd;
    std::string name;
    LockKind kind;
    off_t start;
    off_t length;  // 0: to the end, however far
  };

  OpenFile* Descriptor(int fd);
  ssize_t WriteBytes(OpenFile& file, const void* buffer, std::size_t count, off_t offset);

  Files files_;
  std::map<int, OpenFile> open_;
  std::vector<HeldLock> locks_;
  int next_fd_ = 1000;  // far from the process's real descriptors
};
