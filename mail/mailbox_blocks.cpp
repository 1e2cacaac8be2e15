#include "mail/mailbox_blocks.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "doorkit/checked_file.h"
#include "doorkit/file_lock.h"
#include "doorkit/file_system.h"
#include "doorkit/run_error.h"
#include "doorkit/whole_write.h"

namespace {

constexpr char kCtrlZ = 26;

std::unique_ptr<char[]> NewBlock(std::size_t bytes = kMailboxBlockBytes) {
  return std::unique_ptr<char[]>(new char[bytes]);
}

std::size_t BlockAt(off_t offset, off_t end) {
  const off_t left = end - offset;
  return left < static_cast<off_t>(kMailboxBlockBytes) ? static_cast<std::size_t>(left)
                                                       : kMailboxBlockBytes;
}

// The bytes a move writes over that are not found elsewhere in the file (the
// front of the shown text): in memory up to a block, beyond that in an
// unnamed file in the mailbox's folder, which goes when it is closed.
class Backup {
 public:
  Backup(int fd, off_t length) : length_(length) {
    if (length <= static_cast<off_t>(kMailboxBlockBytes)) {
      bytes_.resize(static_cast<std::size_t>(length));
      CheckedReadExactAt(fd, bytes_.data(), bytes_.size(), 0);
      return;
    }
    FileSystem& fs = CurrentFileSystem();
    file_ = fs.Open(".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (file_ < 0) {
      // A file system without unnamed files: a named one, gone from the
      // folder at once.
      const std::string name = ".pairloom-move-" + std::to_string(::getpid());
      file_ = fs.Open(name, O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
      if (file_ >= 0) fs.Unlink(name);
    }
    if (file_ < 0) RunError(WriteErrorCode(errno));
    const auto block = NewBlock();
    for (off_t at = 0; at < length; at += static_cast<off_t>(kMailboxBlockBytes)) {
      const std::size_t n = BlockAt(at, length);
      CheckedReadExactAt(fd, block.get(), n, at);
      if (!WriteAllAt(file_, block.get(), n, at)) {
        const int err = errno;
        fs.Close(file_);
        RunError(WriteErrorCode(err));  // nothing of the mailbox was touched yet
      }
    }
  }
  ~Backup() {
    if (file_ >= 0) CurrentFileSystem().Close(file_);
  }
  Backup(const Backup&) = delete;
  Backup& operator=(const Backup&) = delete;

  // Bytes [at, at + n) as they were.
  void Get(char* out, off_t at, std::size_t n) const {
    if (file_ < 0) {
      std::memcpy(out, bytes_.data() + at, n);
    } else {
      CheckedReadExactAt(file_, out, n, at);
    }
  }
  off_t Length() const { return length_; }

 private:
  off_t length_;
  std::string bytes_;
  int file_ = -1;
};

// After a move of the bytes [from, from + written + pending) to [0, ...)
// failed with its last block (`block`, `pending` bytes) half-written: every
// byte in [0, written + pending) back as it was. Positions below `from` come
// from the backup; positions from `from` on held bytes of the moved text,
// which now lie `from` further to the front (or in `block`). Put back from
// the end towards the front, so that each byte is taken before it is put
// back over. As far as the file lets it: the report follows anyway.
void PutBack(int fd, const Backup& backup, off_t from, off_t written, const char* block,
             std::size_t pending) {
  const auto chunk = NewBlock();
  off_t end = written + static_cast<off_t>(pending);
  while (end > 0) {
    off_t start = end - static_cast<off_t>(kMailboxBlockBytes);
    if (start < 0) start = 0;
    if (start < from && end > from) start = from;  // one source per chunk
    const auto n = static_cast<std::size_t>(end - start);
    if (start < from) {
      backup.Get(chunk.get(), start, n);
    } else {
      for (std::size_t i = 0; i < n;) {
        const off_t q = start - from + static_cast<off_t>(i);  // offset in the moved text
        if (q < written) {
          const std::size_t k =
              static_cast<std::size_t>(std::min<off_t>(written - q, static_cast<off_t>(n - i)));
          CheckedReadExactAt(fd, chunk.get() + i, k, q);
          i += k;
        } else {
          chunk[i] = block[q - written];
          ++i;
        }
      }
    }
    if (!WriteAllAt(fd, chunk.get(), n, start)) return;
    end = start;
  }
}

}  // namespace

MailboxBlocks::MailboxBlocks(int fd) : fd_(fd), buffer_(NewBlock(kOverlap + kMailboxBlockBytes)) {}

bool MailboxBlocks::Fill() {
  if (at_end_) return false;
  const off_t offset = Offset();
  const std::size_t overlap = last_size_;
  std::size_t n = 0;
  {
    FileLock lock(fd_, LockKind::kShared, 0, 0);
    const off_t size = CheckedFileSize(fd_);
    if (size < offset) {
      changed_ = true;
    } else {
      n = BlockAt(offset, size);
      CheckedReadExactAt(fd_, buffer_.get(), overlap + n, offset - static_cast<off_t>(overlap));
    }
  }
  if (!changed_ && std::memcmp(buffer_.get(), last_, overlap) != 0) changed_ = true;
  if (changed_ || n == 0) {
    at_end_ = true;
    end_ = pos_ = 0;
    start_ = offset;
    return false;
  }
  data_ = buffer_.get() + overlap;
  start_ = offset;
  pos_ = 0;
  end_ = n;
  // The bytes just before the next block, to see it still follows this one.
  const std::size_t keep = overlap + n < kOverlap ? overlap + n : kOverlap;
  std::memcpy(last_, buffer_.get() + overlap + n - keep, keep);
  last_size_ = keep;
  return true;
}

off_t FindCtrlZ(int fd, off_t from) {
  const off_t size = CheckedFileSize(fd);
  const auto block = NewBlock();
  for (off_t at = from; at < size; at += static_cast<off_t>(kMailboxBlockBytes)) {
    const std::size_t n = BlockAt(at, size);
    CheckedReadExactAt(fd, block.get(), n, at);
    if (const void* z = std::memchr(block.get(), kCtrlZ, n)) {
      return at + (static_cast<const char*>(z) - block.get());
    }
  }
  return size;
}

bool BeginsWith(int fd, off_t length, const TextChecksum& checksum) {
  if (CheckedFileSize(fd) < length) return false;
  const auto block = NewBlock();
  TextChecksum sum;
  for (off_t at = 0; at < length; at += static_cast<off_t>(kMailboxBlockBytes)) {
    const std::size_t n = BlockAt(at, length);
    CheckedReadExactAt(fd, block.get(), n, at);
    sum.Add(block.get(), n);
  }
  return sum == checksum;
}

void MoveToFront(int fd, off_t from, off_t end) {
  const off_t length = end - from;
  if (from > 0 && length > 0) {
    const Backup backup(fd, from < length ? from : length);
    const auto block = NewBlock();
    for (off_t written = 0; written < length;) {
      const std::size_t n = BlockAt(written, length);
      CheckedReadExactAt(fd, block.get(), n, from + written);
      if (!WriteAllAt(fd, block.get(), n, written)) {
        const int err = errno;
        PutBack(fd, backup, from, written, block.get(), n);
        RunError(WriteErrorCode(err));
      }
      written += static_cast<off_t>(n);
    }
    if (CurrentFileSystem().Truncate(fd, length) != 0) {
      const int err = errno;
      PutBack(fd, backup, from, length, nullptr, 0);
      RunError(WriteErrorCode(err));
    }
    return;
  }
  if (CheckedFileSize(fd) > length) CheckedTruncate(fd, length);
}
