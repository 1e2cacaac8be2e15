/*
 * Wraps the installed file system's calls so that callers need no error checks: a failure goes to
 * RunError with a code derived from errno or a fixed disk error. The exact reads and the full
 * write loop over partial transfers until the whole count is done.
 */
#include "doorkit/checked_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "doorkit/file_system.h"
#include "doorkit/run_error.h"
#include "doorkit/sysop_report.h"

namespace {

// "cannot open people.dat (in /bbs/doors/pairloom): No such file or
// directory" on standard error, for the sysop.
void TellSysopOpenFailed(const std::string& path, int err) {
  std::string where;
  // Only a relative path depends on the current folder, so only then is the folder added.
  if (path.empty() || path[0] != '/') {
    char folder[4096];
    if (::getcwd(folder, sizeof folder) != nullptr) where = std::string(" (in ") + folder + ")";
  }
  TellSysop("cannot open " + path + where + ": " + std::strerror(err));
}

}  // namespace

int CheckedOpen(const std::string& path, int flags, mode_t mode) {
  const int fd = CurrentFileSystem().Open(path, flags, mode);
  if (fd < 0) {
    // Saved first, because the calls made while reporting may change errno.
    const int err = errno;
    TellSysopOpenFailed(path, err);
    RunError(OpenErrorCode(err, path));
  }
  return fd;
}

std::size_t CheckedReadSome(int fd, void* buffer, std::size_t count) {
  const ssize_t n = CurrentFileSystem().Read(fd, buffer, count);
  // Checked before the cast, which would turn -1 into a huge count.
  if (n < 0) RunError(ReadErrorCode(errno));
  return static_cast<std::size_t>(n);
}

// A request for 128 bytes that first yields 100 asks next for 28, placed 100 bytes into the
// buffer.
void CheckedReadExact(int fd, void* buffer, std::size_t count) {
  char* at = static_cast<char*>(buffer);
  while (count > 0) {
    const std::size_t n = CheckedReadSome(fd, at, count);
    if (n == 0) RunError(kDiskReadError);  // read past the end
    at += n;
    count -= n;
  }
}

void CheckedReadExactAt(int fd, void* buffer, std::size_t count, off_t offset) {
  char* at = static_cast<char*>(buffer);
  while (count > 0) {
    const ssize_t n = CurrentFileSystem().ReadAt(fd, at, count, offset);
    if (n < 0) RunError(ReadErrorCode(errno));
    if (n == 0) RunError(kDiskReadError);  // a read past the end: the file shrank
    // Buffer and offset advance together, so the next read continues where this one stopped.
    at += n;
    offset += n;
    count -= static_cast<std::size_t>(n);
  }
}

void CheckedWriteAll(int fd, const void* buffer, std::size_t count) {
  const char* at = static_cast<const char*>(buffer);
  while (count > 0) {
    const ssize_t n = CurrentFileSystem().Write(fd, at, count);
    if (n < 0) RunError(WriteErrorCode(errno));
    // Without this, a write that takes no bytes would leave count unchanged and the loop would
    // never end.
    if (n == 0) RunError(kDiskWriteError);
    at += n;
    count -= static_cast<std::size_t>(n);
  }
}

void CheckedSeek(int fd, off_t offset) {
  if (CurrentFileSystem().Seek(fd, offset, SEEK_SET) < 0) RunError(ReadErrorCode(errno));
}

void CheckedSeekEnd(int fd) {
  if (CurrentFileSystem().Seek(fd, 0, SEEK_END) < 0) RunError(ReadErrorCode(errno));
}

off_t CheckedFileSize(int fd) {
  off_t size = 0;
  if (CurrentFileSystem().Size(fd, size) != 0) RunError(ReadErrorCode(errno));
  return size;
}

void CheckedTruncate(int fd, off_t length) {
  if (CurrentFileSystem().Truncate(fd, length) != 0) RunError(WriteErrorCode(errno));
}

void CheckedClose(int fd) {
  // An interrupted close is let pass. Other failures count as write errors, since a delayed write
  // may be reported only at close.
  if (CurrentFileSystem().Close(fd) != 0 && errno != EINTR) RunError(WriteErrorCode(errno));
}
