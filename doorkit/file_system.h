// The door's seam to the files: every open, read, write, lock and close of
// the door and its tools goes through the FileSystem installed here. The
// POSIX implementation serves real sessions; tests install one that fails
// on purpose. Each call answers like its system call: -1 (or false) with
// errno set on failure. Nothing here reports errors to the caller; the
// Checked* operations of checked_file.h do that.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

enum class LockKind { kShared, kExclusive };

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  virtual int Open(const std::string& path, int flags, mode_t mode) = 0;
  virtual ssize_t Read(int fd, void* buffer, std::size_t count) = 0;
  virtual ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) = 0;
  virtual ssize_t Write(int fd, const void* buffer, std::size_t count) = 0;
  virtual ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) = 0;
  virtual off_t Seek(int fd, off_t offset, int whence) = 0;
  virtual int Truncate(int fd, off_t length) = 0;
  // fstat of an open file, and stat of a path.
  virtual int Stat(int fd, struct stat& st) = 0;
  virtual int StatPath(const std::string& path, struct stat& st) = 0;
  virtual int Sync(int fd) = 0;
  virtual int Close(int fd) = 0;
  virtual int Rename(const std::string& from, const std::string& to) = 0;
  virtual int Unlink(const std::string& path) = 0;

  // An advisory record lock on [start, start + length) of the open file
  // (length 0: from start to the end of the file, however far it grows),
  // waiting at most timeout_seconds for a conflicting lock to go. The lock
  // belongs to this open file: other opens of the same file, in this
  // process or another, conflict with it; closing the descriptor drops it.
  // -1 with errno EAGAIN when the wait ran out.
  virtual int Lock(int fd, LockKind kind, off_t start, off_t length, double timeout_seconds) = 0;
  virtual int Unlock(int fd, off_t start, off_t length) = 0;

  // Folders: makes one (with `mode`, as mkdir does), and gives the names
  // in one (without "." and "..", in no set order). A file system that
  // does not override them gets the system's own.
  virtual int MakeFolder(const std::string& path, mode_t mode);
  virtual int ListFolder(const std::string& path, std::vector<std::string>& names);

  // The length of an open file.
  int Size(int fd, off_t& size);
};

// The file system the door kit works through. Until one is installed, the
// POSIX one is used; InstallFileSystem(nullptr) goes back to it.
FileSystem& CurrentFileSystem();
// InstallFileSystem gives the one installed before (nullptr for the
// default), as InstallPlatform does.
FileSystem* InstallFileSystem(FileSystem* fs);
