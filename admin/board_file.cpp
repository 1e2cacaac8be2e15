/*
 * Wraps one file descriptor so that a call either does its whole job or throws an error naming the
 * path. System calls go through CurrentFileSystem(), and errno is handed to Fail right where a
 * call fails. The BoardFile owns the descriptor from constructor to destructor. A Lock only
 * borrows the file by reference and unlocks through its descriptor, so it must end first;
 * declaring it after the file sees to that.
 */
#include "admin/board_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <utility>

#include "admin/admin_error.h"
#include "doorkit/backup_copy.h"
#include "doorkit/file_lock.h"

namespace {

FileSystem& Fs() { return CurrentFileSystem(); }

int OpenFlags(BoardFile::Access access) {
  switch (access) {
    case BoardFile::Access::kRead: return O_RDONLY;
    case BoardFile::Access::kReadWrite: return O_RDWR;
    case BoardFile::Access::kOpenOrCreate: return O_RDWR | O_CREAT;
    case BoardFile::Access::kCreateNew: return O_RDWR | O_CREAT | O_EXCL;
  }
  // Reached only by a value that is none of the enumerators.
  return O_RDONLY;
}

}  // namespace

BoardFile::BoardFile(std::string path, Access access) : path_(std::move(path)) {
  fd_ = Fs().Open(path_, OpenFlags(access), 0644);
  if (fd_ < 0) {
    // Saved at once, since building the message strings may change errno.
    const int err = errno;
    if (err == ENOENT) Fail(path_, "no such file");
    Fail(path_, access == Access::kCreateNew ? "cannot be created" : "cannot be opened", err);
  }
}

BoardFile::~BoardFile() {
  if (fd_ >= 0) Fs().Close(fd_);
}

off_t BoardFile::Size() {
  off_t size = 0;
  if (Fs().Size(fd_, size) != 0) Fail(path_, "cannot take the file's length", errno);
  return size;
}

std::string BoardFile::ReadAt(off_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  std::size_t done = 0;
  while (done < count) {
    const ssize_t got =
        Fs().ReadAt(fd_, bytes.data() + done, count - done, offset + static_cast<off_t>(done));
    // A signal came before any byte was read: `done` has not moved, so the same range is tried
    // again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Fail(path_, "read error", errno);
    // A read of 0 bytes is the end of the file; without this exit the loop would never finish.
    if (got == 0) Fail(path_, "the file ended while it was read (did it shrink?)");
    done += static_cast<std::size_t>(got);
  }
  return bytes;
}

void BoardFile::WriteWholeAt(off_t offset, std::string_view bytes) {
  const off_t old_size = Size();
  const off_t old_end = offset + static_cast<off_t>(bytes.size());
  // Only bytes that the write will cover and that exist already are kept; `old_end` is where the
  // new bytes end. In a file of 642 bytes, 100 bytes written at 600 end at 700, so 42 are kept; a
  // write at 642 keeps none.
  const std::size_t kept_count =
      offset >= old_size
          ? 0
          : static_cast<std::size_t>((old_end < old_size ? old_end : old_size) - offset);
  const std::string kept = ReadAt(offset, kept_count);
  std::size_t done = 0;
  int err = 0;
  while (done < bytes.size()) {
    const ssize_t n = Fs().WriteAt(fd_, bytes.data() + done, bytes.size() - done,
                                   offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that returns 0 sets no errno, so it is reported as a full disk.
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (done == bytes.size()) return;
  // Put the file back as it was before the write, as far as the disk lets.
  if (!kept.empty()) Fs().WriteAt(fd_, kept.data(), kept.size(), offset);
  if (old_end > old_size) Fs().Truncate(fd_, old_size);
  Fail(path_, "write error; the file was put back as it was", err);
}

void BoardFile::Truncate(off_t length) {
  if (Fs().Truncate(fd_, length) != 0) Fail(path_, "cannot be cut", errno);
}

void BoardFile::Sync() {
  if (Fs().Sync(fd_) != 0) Fail(path_, "cannot be written to the disk", errno);
}

// When this constructor throws, the destructor does not run, so a range that was never locked is
// not unlocked.
BoardFile::Lock::Lock(BoardFile& file, LockKind kind, off_t start, off_t length)
    : file_(file), start_(start), length_(length) {
  if (Fs().Lock(file_.fd_, kind, start_, length_, kLockWaitSeconds) == 0) return;
  const int err = errno;
  if (err == EAGAIN) {
    Fail(file_.path_, "still locked by a door session after " +
                          std::to_string(static_cast<int>(kLockWaitSeconds)) +
                          " s; try again when the node is free");
  }
  Fail(file_.path_, "cannot be locked", err);
}

BoardFile::Lock::~Lock() { Fs().Unlock(file_.fd_, start_, length_); }

bool BoardFileExists(const std::string& path) {
  struct stat st;
  return Fs().StatPath(path, st) == 0;
}

void RemoveBoardFile(const std::string& path) {
  if (Fs().Unlink(path) != 0) Fail(path, "cannot be removed", errno);
}

std::string KeepBoardBackup(const std::string& path, std::string_view bytes) {
  const BackupCopy copy = KeepBackupCopy(path, bytes);
  if (copy.Error != 0) {
    // The error names the copy, not the file it was made from, and `Created` tells which of the
    // two steps failed.
    Fail(copy.Name, copy.Created ? "cannot be written to the disk" : "cannot be created",
         copy.Error);
  }
  return copy.Name;
}
