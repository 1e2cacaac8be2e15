#include "doorkit/posix_file_system.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

// Runs a system call again while a signal interrupts it.
template <typename Call>
auto Retried(Call call) {
  for (;;) {
    const auto result = call();
    if (result >= 0 || errno != EINTR) return result;
  }
}

double MonotonicSeconds() {
  struct timespec now;
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// One non-blocking try at a lock (or an unlock, for F_UNLCK): an
// open-file-description lock where the kernel has them, else a classic
// process-wide one.
int TrySetLock(int fd, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
#ifdef F_OFD_SETLK
  static bool ofd_available = true;
  if (ofd_available) {
    const int r = Retried([&] { return ::fcntl(fd, F_OFD_SETLK, &lock); });
    if (r == 0 || errno != EINVAL) return r;
    ofd_available = false;  // an older kernel: fall back for good
  }
#endif
  return Retried([&] { return ::fcntl(fd, F_SETLK, &lock); });
}

// A path holding a NUL byte names no file: the system would take only the
// part before it, a different (shorter) path. Such a path fails with EINVAL.
bool NamesNoFile(const std::string& path) {
  if (path.find('\0') == std::string::npos) return false;
  errno = EINVAL;
  return true;
}

}  // namespace

PosixFileSystem& PosixFileSystem::Instance() {
  static PosixFileSystem instance;
  return instance;
}

// The installed file system lives here, with its default.
namespace {
FileSystem* installed = nullptr;
}

FileSystem& CurrentFileSystem() {
  if (installed == nullptr) return PosixFileSystem::Instance();
  return *installed;
}

FileSystem* InstallFileSystem(FileSystem* fs) {
  FileSystem* const before = installed;
  installed = fs;
  return before;
}

int PosixFileSystem::Open(const std::string& path, int flags, mode_t mode) {
  if (NamesNoFile(path)) return -1;
  return Retried([&] { return ::open(path.c_str(), flags | O_CLOEXEC, mode); });
}

ssize_t PosixFileSystem::Read(int fd, void* buffer, std::size_t count) {
  return Retried([&] { return ::read(fd, buffer, count); });
}

ssize_t PosixFileSystem::ReadAt(int fd, void* buffer, std::size_t count, off_t offset) {
  return Retried([&] { return ::pread(fd, buffer, count, offset); });
}

ssize_t PosixFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  return Retried([&] { return ::write(fd, buffer, count); });
}

ssize_t PosixFileSystem::WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  return Retried([&] { return ::pwrite(fd, buffer, count, offset); });
}

off_t PosixFileSystem::Seek(int fd, off_t offset, int whence) {
  return ::lseek(fd, offset, whence);
}

int PosixFileSystem::Truncate(int fd, off_t length) {
  return Retried([&] { return ::ftruncate(fd, length); });
}

int PosixFileSystem::Stat(int fd, struct stat& st) { return ::fstat(fd, &st); }

int PosixFileSystem::StatPath(const std::string& path, struct stat& st) {
  if (NamesNoFile(path)) return -1;
  return ::stat(path.c_str(), &st);
}

int PosixFileSystem::Sync(int fd) {
  return Retried([&] { return ::fsync(fd); });
}

int PosixFileSystem::Close(int fd) { return ::close(fd); }

int PosixFileSystem::Rename(const std::string& from, const std::string& to) {
  if (NamesNoFile(from) || NamesNoFile(to)) return -1;
  return ::rename(from.c_str(), to.c_str());
}

int PosixFileSystem::Unlink(const std::string& path) {
  if (NamesNoFile(path)) return -1;
  return ::unlink(path.c_str());
}

int PosixFileSystem::Lock(int fd, LockKind kind, off_t start, off_t length,
                          double timeout_seconds) {
  const short type = kind == LockKind::kShared ? F_RDLCK : F_WRLCK;
  const double deadline = MonotonicSeconds() + timeout_seconds;
  long pause_ns = 1'000'000;
  for (;;) {
    if (TrySetLock(fd, type, start, length) == 0) return 0;
    if (errno != EAGAIN && errno != EACCES) return -1;
    const double left = deadline - MonotonicSeconds();
    if (left <= 0) {
      errno = EAGAIN;
      return -1;
    }
    const double pause = std::min(static_cast<double>(pause_ns) / 1e9, left);
    struct timespec nap;
    nap.tv_sec = static_cast<time_t>(pause);
    nap.tv_nsec = static_cast<long>((pause - static_cast<double>(nap.tv_sec)) * 1e9);
    ::nanosleep(&nap, nullptr);
    if (pause_ns < 50'000'000) pause_ns *= 2;
  }
}

int PosixFileSystem::Unlock(int fd, off_t start, off_t length) {
  return TrySetLock(fd, F_UNLCK, start, length);
}
