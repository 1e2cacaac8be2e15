#include "doorkit/posix_file_system.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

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

// A lock (or an unlock, for F_UNLCK) by `command`, F_OFD_SETLK or
// F_OFD_SETLKW: an open-file-description lock where the kernel has them,
// else a classic process-wide one (F_SETLK, F_SETLKW).
int SetLock(int fd, short type, off_t start, off_t length, bool wait) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
#ifdef F_OFD_SETLK
  static bool ofd_available = true;
  if (ofd_available) {
    const int r = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &lock);
    if (r == 0 || errno != EINVAL) return r;
    ofd_available = false;  // an older kernel: fall back for good
  }
#endif
  return ::fcntl(fd, wait ? F_SETLKW : F_SETLK, &lock);
}

// One try that does not wait (a signal that interrupts it is not a
// refusal).
int TrySetLock(int fd, short type, off_t start, off_t length) {
  return Retried([&] { return SetLock(fd, type, start, length, false); });
}

// The end of a lock wait: a one-shot timer on a signal of its own, whose
// handler does nothing and does not restart the wait, so that a waiting
// fcntl returns with EINTR at the deadline.
const int kLockTimerSignal = SIGRTMAX - 1;
void OnLockTimer(int) {}

// One timer per thread, aimed at that thread (tests lock in several
// threads at once; the door has one).
bool LockTimer(timer_t& timer) {
  static const bool handled = [] {
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnLockTimer;
    action.sa_flags = 0;  // no SA_RESTART: the wait ends
    return ::sigaction(kLockTimerSignal, &action, nullptr) == 0;
  }();
  thread_local timer_t made;
  thread_local const bool ready = [] {
    struct sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = kLockTimerSignal;
    event._sigev_un._tid = static_cast<int>(::gettid());
    return handled && ::timer_create(CLOCK_MONOTONIC, &event, &made) == 0;
  }();
  timer = made;
  return ready;
}

void ArmLockTimer(timer_t timer, double seconds) {
  struct itimerspec when = {};
  if (seconds > 0) {
    when.it_value.tv_sec = static_cast<time_t>(seconds);
    when.it_value.tv_nsec =
        static_cast<long>((seconds - static_cast<double>(when.it_value.tv_sec)) * 1e9);
    if (when.it_value.tv_sec == 0 && when.it_value.tv_nsec == 0) when.it_value.tv_nsec = 1;
  }
  ::timer_settime(timer, 0, &when, nullptr);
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

FileSystem* InstallFileSystem(FileSystem* fs) { return std::exchange(installed, fs); }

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
  if (TrySetLock(fd, type, start, length) == 0) return 0;
  if (errno != EAGAIN && errno != EACCES) return -1;
  // Held elsewhere: wait in the kernel's queue for it, so that the lock is
  // had as soon as it is let go and no processor time goes by meanwhile,
  // until the deadline's timer ends the wait.
  timer_t timer;
  if (LockTimer(timer)) {
    for (;;) {
      const double left = deadline - MonotonicSeconds();
      if (left <= 0) break;
      ArmLockTimer(timer, left);
      const int r = SetLock(fd, type, start, length, true);
      const int err = errno;
      ArmLockTimer(timer, 0);
      if (r == 0) return 0;
      if (err != EINTR) {
        errno = err;
        return -1;
      }
    }
    errno = EAGAIN;
    return -1;
  }
  // No timer to be had: try again after pauses that grow to 50 ms.
  long pause_ns = 1'000'000;
  for (;;) {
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
    if (TrySetLock(fd, type, start, length) == 0) return 0;
    if (errno != EAGAIN && errno != EACCES) return -1;
  }
}

int PosixFileSystem::Unlock(int fd, off_t start, off_t length) {
  return TrySetLock(fd, F_UNLCK, start, length);
}
