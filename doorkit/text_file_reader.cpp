#include "doorkit/text_file_reader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "doorkit/file_system.h"
#include "doorkit/runtime_error.h"

bool TextFileReader::Fill() {
  if (pos_ < end_) return true;
  if (physical_end_) return false;
  end_ = CheckedReadSome(fd_, buffer_, sizeof buffer_);
  data_ = buffer_;
  pos_ = 0;
  if (end_ == 0) physical_end_ = true;
  return end_ > 0;
}

int TextFileReader::Peek() {
  if (!Fill()) return kEndOfFile;
  return static_cast<unsigned char>(data_[pos_]);
}

int TextFileReader::Get() {
  const int c = Peek();
  if (c != kEndOfFile && c != kCtrlZ) ++pos_;
  return c;
}

bool TextFileReader::AtEnd() {
  const int c = Peek();
  return c == kEndOfFile || c == kCtrlZ;
}

void TextFileReader::SkipLine() {
  while (!AtEnd()) {
    if (Get() == '\r') {
      if (Peek() == '\n') Get();
      return;
    }
  }
}

std::string TextFileReader::ReadLine(std::size_t max) {
  std::string line;
  while (line.size() < max && !AtEnd() && Peek() != '\r') {
    line.push_back(static_cast<char>(Get()));
  }
  SkipLine();
  return line;
}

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
      if (bytes[i] == TextFileReader::kCtrlZ) {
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
