/*
 * Wraps the POSIX file calls so that callers see only success: a failure becomes an error number
 * and goes to RunError, which does not return. Interrupted opens, reads and writes are repeated,
 * and CheckedReadExact and CheckedWriteAll loop over short transfers until the whole count is
 * done.
 */
#include "doorkit/runtime_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "doorkit/platform.h"

void RunError(int code) {
  Platform& platform = CurrentPlatform();
  // Pending output goes out first, so that the report line comes after it; the second flush sends
  // the line before the exit.
  platform.Flush();
  platform.WriteBytes(RunErrorLine(code));
  platform.Flush();
  std::exit(code);
}

namespace {

// True when the folder part of `path` exists (a path without a folder part
// lies in the current directory, which exists).
bool FolderExists(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return true;
  // For "/x.dat" the slash is at 0 and an empty folder name would make stat fail, so the root is
  // named outright.
  const std::string folder = slash == 0 ? "/" : path.substr(0, slash);
  struct stat st;
  return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int ReadErrorCode(int err) { return err == EBADF ? kFileNotOpen : kDiskReadError; }
int WriteErrorCode(int err) { return err == EBADF ? kFileNotOpen : kDiskWriteError; }

}  // namespace

int OpenErrorCode(int err, const std::string& path) {
  switch (err) {
    // ENOENT does not tell a missing file from a missing folder, so the folder is looked up.
    case ENOENT: return FolderExists(path) ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case ENOSPC:
    case EDQUOT: return kDiskWriteError;
    default: return kAccessDenied;  // EACCES, EPERM, EISDIR, EROFS, ETXTBSY ...
  }
}

int CheckedOpen(const std::string& path, int flags, mode_t mode) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  } while (fd < 0 && errno == EINTR);
  // errno is passed by value, so the stat call in FolderExists cannot change the number being
  // judged.
  if (fd < 0) RunError(OpenErrorCode(errno, path));
  return fd;
}

std::size_t CheckedReadSome(int fd, void* buffer, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd, buffer, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) RunError(ReadErrorCode(errno));
  }
}

void CheckedReadExact(int fd, void* buffer, std::size_t count) {
  char* at = static_cast<char*>(buffer);
  while (count > 0) {
    const std::size_t n = CheckedReadSome(fd, at, count);
    if (n == 0) RunError(kDiskReadError);  // read past the end
    at += n;
    count -= n;
  }
}

void CheckedWriteAll(int fd, const void* buffer, std::size_t count) {
  const char* at = static_cast<const char*>(buffer);
  while (count > 0) {
    const ssize_t n = ::write(fd, at, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      RunError(WriteErrorCode(errno));
    }
    // A write of zero bytes makes no progress and would repeat forever, so it counts as a failure.
    if (n == 0) RunError(kDiskWriteError);
    at += n;
    count -= static_cast<std::size_t>(n);
  }
}

void CheckedSeek(int fd, off_t offset) {
  if (::lseek(fd, offset, SEEK_SET) < 0) RunError(ReadErrorCode(errno));
}

off_t CheckedFileSize(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) RunError(ReadErrorCode(errno));
  return st.st_size;
}

void CheckedTruncate(int fd, off_t length) {
  if (::ftruncate(fd, length) != 0) RunError(WriteErrorCode(errno));
}

void CheckedClose(int fd) {
  // An interrupted close is not repeated: on Linux the descriptor is already released, and its
  // number may be in use again.
  if (::close(fd) != 0 && errno != EINTR) RunError(WriteErrorCode(errno));
}
