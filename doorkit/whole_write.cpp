#include "doorkit/whole_write.h"

#include <cerrno>
#include <string>

#include "doorkit/checked_file.h"
#include "doorkit/file_system.h"
#include "doorkit/run_error.h"

bool WriteAllAt(int fd, const char* at, std::size_t count, off_t offset) {
  FileSystem& fs = CurrentFileSystem();
  while (count > 0) {
    const ssize_t n = fs.WriteAt(fd, at, count, offset);
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    at += n;
    offset += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

namespace {

// Puts back the bytes that stood at `offset` and, when the write reached
// past the old end, the old length (as far as the file lets it), then
// reports the failed write. A write inside the file cuts nothing: another
// session may have appended beyond it meanwhile.
[[noreturn]] void RestoreAndFail(int fd, int err, const std::string& old_bytes, off_t offset,
                                 std::size_t count, off_t old_size) {
  if (!old_bytes.empty()) WriteAllAt(fd, old_bytes.data(), old_bytes.size(), offset);
  if (offset + static_cast<off_t>(count) > old_size) CurrentFileSystem().Truncate(fd, old_size);
  RunError(WriteErrorCode(err));
}

}  // namespace

void CheckedAppendWhole(int fd, std::string_view bytes) {
  const off_t old_size = CheckedFileSize(fd);
  if (!WriteAllAt(fd, bytes.data(), bytes.size(), old_size)) {
    RestoreAndFail(fd, errno, std::string(), old_size, bytes.size(), old_size);
  }
}

void CheckedWriteWholeAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  const off_t old_size = CheckedFileSize(fd);
  std::string old_bytes;
  if (offset < old_size) {
    const off_t kept = old_size - offset;
    old_bytes.resize(kept < static_cast<off_t>(count) ? static_cast<std::size_t>(kept) : count);
    CheckedReadExactAt(fd, old_bytes.data(), old_bytes.size(), offset);
  }
  if (!WriteAllAt(fd, static_cast<const char*>(buffer), count, offset)) {
    RestoreAndFail(fd, errno, old_bytes, offset, count, old_size);
  }
}

void CheckedReplaceTail(int fd, off_t offset, std::string_view bytes) {
  const off_t old_size = CheckedFileSize(fd);
  // The bytes written over, for a cut that fails.
  std::string overwritten;
  if (offset < old_size) {
    const off_t kept = old_size - offset;
    overwritten.resize(kept < static_cast<off_t>(bytes.size()) ? static_cast<std::size_t>(kept)
                                                               : bytes.size());
    CheckedReadExactAt(fd, overwritten.data(), overwritten.size(), offset);
  }
  if (!bytes.empty()) CheckedWriteWholeAt(fd, bytes.data(), bytes.size(), offset);
  const off_t end = offset + static_cast<off_t>(bytes.size());
  if (old_size <= end || CurrentFileSystem().Truncate(fd, end) == 0) return;
  // The cut failed: the file still reaches as far as before, so writing the
  // overwritten bytes back restores it whole.
  RestoreAndFail(fd, errno, overwritten, offset, bytes.size(), old_size);
}
