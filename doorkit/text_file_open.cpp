/*
 * Opens text files through the current file system and, for appending, finds where the text really
 * ends. A failed open is returned as -1, but a failure in the checked calls of the cut ends the
 * program.
 */
#include "doorkit/text_file_open.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "doorkit/checked_file.h"
#include "doorkit/file_system.h"
#include "doorkit/text_lines.h"

namespace {

constexpr off_t kCutWindow = 128;

// Cuts the file at the first Ctrl-Z of its last 128 bytes and positions
// it at its end.
void CutAtCtrlZAndSeekEnd(int fd) {
  const off_t size = CheckedFileSize(fd);
  const off_t tail = size < kCutWindow ? size : kCutWindow;
  if (tail > 0) {
    char bytes[kCutWindow];
    CheckedSeek(fd, size - tail);
    CheckedReadExact(fd, bytes, static_cast<std::size_t>(tail));
    for (off_t i = 0; i < tail; ++i) {
      if (bytes[i] == kCtrlZ) {
        // In a file of 1000 bytes the window starts at 872; a Ctrl-Z at i = 100 cuts it to 972
        // bytes, itself included.
        CheckedTruncate(fd, size - tail + i);
        break;
      }
    }
  }
  CheckedSeekEnd(fd);
}

}  // namespace

int TryOpenTextFile(const std::string& path, int flags) {
  FileSystem& fs = CurrentFileSystem();
  const int fd = fs.Open(path, flags, 0);
  if (fd < 0) return -1;
  struct stat st;
  if (fs.Stat(fd, st) == 0 && S_ISDIR(st.st_mode)) {
    fs.Close(fd);
    // Set after the close, which could change errno.
    errno = EISDIR;
    return -1;
  }
  return fd;
}

int TryOpenForAppend(const std::string& path) {
  const int fd = TryOpenTextFile(path, O_RDWR);
  if (fd >= 0) CutAtCtrlZAndSeekEnd(fd);
  return fd;
}
