// The base of the tests' fake file systems: every call goes on to the POSIX
// file system, so a fake overrides only the calls it changes. While it
// lives it is the installed file system; it puts back the one it replaced
// when it goes.
//
//   class LockCounter final : public ForwardingFileSystem {
//    public:
//     int locks = 0;
//     int Lock(int fd, LockKind kind, off_t start, off_t length, double timeout) override {
//       ++locks;
//       return ForwardingFileSystem::Lock(fd, kind, start, length, timeout);
//     }
//   };
#pragma once

#include "doorkit/file_system.h"
#include "doorkit/posix_file_system.h"

class ForwardingFileSystem : public FileSystem {
 public:
  ForwardingFileSystem() : replaced_(InstallFileSystem(this)) {}
  ~ForwardingFileSystem() override {
    if (&CurrentFileSystem() == this) InstallFileSystem(replaced_);
  }
  ForwardingFileSystem(const ForwardingFileSystem&) = delete;
  ForwardingFileSystem& operator=(const ForwardingFileSystem&) = delete;

  int Open(const std::string& path, int flags, mode_t mode) override {
    return target_.Open(path, flags, mode);
  }
  ssize_t Read(int fd, void* buffer, std::size_t count) override {
    return target_.Read(fd, buffer, count);
  }
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override {
    return target_.ReadAt(fd, buffer, count, offset);
  }
  ssize_t Write(int fd, const void* buffer, std::size_t count) override {
    return target_.Write(fd, buffer, count);
  }
  ssize_t WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) override {
    return target_.WriteAt(fd, buffer, count, offset);
  }
  off_t Seek(int fd, off_t offset, int whence) override {
    return target_.Seek(fd, offset, whence);
  }
  int Truncate(int fd, off_t length) override { return target_.Truncate(fd, length); }
  int Stat(int fd, struct stat& st) override { return target_.Stat(fd, st); }
  int StatPath(const std::string& path, struct stat& st) override {
    return target_.StatPath(path, st);
  }
  int Sync(int fd) override { return target_.Sync(fd); }
  int Close(int fd) override { return target_.Close(fd); }
  int Rename(const std::string& from, const std::string& to) override {
    return target_.Rename(from, to);
  }
  int Unlink(const std::string& path) override { return target_.Unlink(path); }
  int Lock(int fd, LockKind kind, off_t start, off_t length, double timeout_seconds) override {
    return target_.Lock(fd, kind, start, length, timeout_seconds);
  }
  int Unlock(int fd, off_t start, off_t length) override {
    return target_.Unlock(fd, start, length);
  }
  int MakeFolder(const std::string& path, mode_t mode) override {
    return target_.MakeFolder(path, mode);
  }
  int ListFolder(const std::string& path, std::vector<std::string>& names) override {
    return target_.ListFolder(path, names);
  }

 protected:
  // The real files, for a fake that must reach them past its own overrides.
  FileSystem& Real() { return target_; }

 private:
  FileSystem& target_ = PosixFileSystem::Instance();
  FileSystem* replaced_;
};
