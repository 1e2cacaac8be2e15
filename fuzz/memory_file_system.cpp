/*
 * Keeps files as strings in a map keyed by name and answers POSIX-style file calls from it, with
 * -1 and errno on failure. A path goes through NameInFolder, Open turns the name into a numbered
 * descriptor, and later calls look that number up with Descriptor before they touch any bytes. A
 * descriptor stores the file's name rather than its bytes, so a write through one shows at once
 * through the others, and Rename has to update those names. Locks sit in a list of their own, tied
 * to the descriptor that took them, until Unlock or Close.
 */
#include "fuzz/memory_file_system.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kMaxName = 255;

// Ranges that merely touch do not overlap: start 0 with length 10 ends at 10, so a range that
// starts at 10 is clear of it. A length of 0 has no end, so the test that needs that end is
// skipped.
bool Overlap(off_t a_start, off_t a_length, off_t b_start, off_t b_length) {
  const bool a_open = a_length == 0;
  const bool b_open = b_length == 0;
  if (!b_open && b_start + b_length <= a_start) return false;
  if (!a_open && a_start + a_length <= b_start) return false;
  return true;
}

}  // namespace

bool MemoryFileSystem::NameInFolder(const std::string& path, std::string& name, bool& folder) {
  folder = false;
  if (path.find('\0') != std::string::npos) {
    errno = EINVAL;
    return false;
  }
  std::string_view rest = path;
  // Extra slashes go with the "./" before them, so ".//./a" becomes "a". A bare "./" leaves
  // nothing and counts as the folder, while an empty path is refused below.
  while (rest.starts_with("./")) {
    rest.remove_prefix(2);
    while (rest.starts_with("/")) rest.remove_prefix(1);
  }
  if (rest.empty() || rest == ".") {
    if (path.empty()) {
      errno = ENOENT;
      return false;
    }
    folder = true;
    name.assign(1, '.');
    return true;
  }
  if (rest.find('/') != std::string_view::npos || rest == "..") {
    errno = ENOENT;  // no folder but the session's exists
    return false;
  }
  if (rest.size() > kMaxName) {
    errno = ENAMETOOLONG;
    return false;
  }
  name = std::string(rest);
  return true;
}

const std::string* MemoryFileSystem::Find(const std::string& name) const {
  const auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}

const std::string* MemoryFileSystem::ContentAtOpen(int fd) const {
  const auto it = open_.find(fd);
  // A file that Open created gives nullptr, whereas one that was there but empty gives an empty
  // string.
  if (it == open_.end() || !it->second.existed) return nullptr;
  return &it->second.at_open;
}

const std::string* MemoryFileSystem::NameOf(int fd) const {
  const auto it = open_.find(fd);
  return it == open_.end() ? nullptr : &it->second.name;
}

// The pointer holds until this descriptor is closed: a map does not move its entries when others
// are added or erased.
MemoryFileSystem::OpenFile* MemoryFileSystem::Descriptor(int fd) {
  const auto it = open_.find(fd);
  if (it == open_.end()) {
    errno = EBADF;
    return nullptr;
  }
  return &it->second;
}

int MemoryFileSystem::Open(const std::string& path, int flags, mode_t /*mode*/) {
  std::string name;
  bool folder = false;
  if (!NameInFolder(path, name, folder)) return -1;
  const int access = flags & O_ACCMODE;
  if (folder) {
    errno = EISDIR;
    return -1;
  }
  auto it = files_.find(name);
  const bool existed = it != files_.end();
  if (existed && (flags & O_CREAT) && (flags & O_EXCL)) {
    errno = EEXIST;
    return -1;
  }
  if (!existed) {
    if (!(flags & O_CREAT)) {
      errno = ENOENT;
      return -1;
    }
    it = files_.emplace(name, std::string()).first;
  }
  // The old content is copied here, before O_TRUNC clears it below, so ContentAtOpen can still
  // give it.
  OpenFile file{name,
                access != O_WRONLY,
                access != O_RDONLY,
                (flags & O_APPEND) != 0,
                0,
                existed,
                existed ? it->second : std::string()};
  // O_TRUNC on a read-only descriptor leaves the content alone.
  if ((flags & O_TRUNC) && file.writable) it->second.clear();
  // Numbers are not handed out again after Close, so a stale descriptor gets EBADF instead of
  // another file.
  const int fd = next_fd_++;
  open_.emplace(fd, std::move(file));
  return fd;
}

ssize_t MemoryFileSystem::ReadAt(int fd, void* buffer, std::size_t count, off_t offset) {
  OpenFile* file = Descriptor(fd);
  if (file == nullptr) return -1;
  if (!file->readable) {
    errno = EBADF;
    return -1;
  }
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  const std::string& bytes = files_[file->name];
  if (static_cast<std::size_t>(offset) >= bytes.size()) return 0;
  // A read that crosses the end is cut short: with 10 bytes held, 16 asked for at offset 8 give 2.
  const std::size_t n = std::min(count, bytes.size() - static_cast<std::size_t>(offset));
  std::memcpy(buffer, bytes.data() + offset, n);
  return static_cast<ssize_t>(n);
}

ssize_t MemoryFileSystem::Read(int fd, void* buffer, std::size_t count) {
  OpenFile* file = Descriptor(fd);
  if (file == nullptr) return -1;
  // ReadAt checks the access mode and leaves the position alone; it moves here, by the bytes
  // actually read.
  const ssize_t n = ReadAt(fd, buffer, count, file->position);
  if (n > 0) file->position += n;
  return n;
}

ssize_t MemoryFileSystem::WriteBytes(OpenFile& file, const void* buffer, std::size_t count,
                                     off_t offset) {
  if (!file.writable) {
    errno = EBADF;
    return -1;
  }
  if (offset < 0) {
    errno = EINVAL;
    return -1;
  }
  std::string& bytes = files_[file.name];
  const std::size_t end = static_cast<std::size_t>(offset) + count;
  // A write past the end fills the gap with zeros: 2 bytes at offset 5 of a 3-byte file make it 7
  // long, with bytes 3 and 4 zero.
  if (bytes.size() < end) bytes.resize(end, '\0');
  std::memcpy(bytes.data() + offset, buffer, count);
  return static_cast<ssize_t>(count);
}

ssize_t MemoryFileSystem::Write(int fd, const void* buffer, std::size_t count) {
  OpenFile* file = Descriptor(fd);
  if (file == nullptr) return -1;
  // In append mode the position is ignored and the end is looked up at each write, so data added
  // through another descriptor is not overwritten.
  const off_t at = file->append ? static_cast<off_t>(files_[file->name].size()) : file->position;
  const ssize_t n = WriteBytes(*file, buffer, count, at);
  if (n > 0) file->position = at + n;
  return n;
}

ssize_t MemoryFileSystem::WriteAt(int fd, const void* buffer, std::size_t count, off_t offset) {
  OpenFile* file = Descriptor(fd);
  if (file == nullptr) return -1;
  return WriteBytes(*file, buffer, count, offset);
}

off_t MemoryFileSystem::Seek(int fd, off_t offset, int whence) {
  OpenFile* file = Descriptor(fd);
  if (file == nullptr) return -1;
  off_t base = 0;
  if (whence == SEEK_CUR) base = file->position;
  if (whence == SEEK_END) base = static_cast<off_t>(files_[file->name].size());
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) {
    errno = EINVAL;
    return -1;
  }
  // A position before the start is refused and the old one kept. One past the end is allowed, and
  // the file does not grow until something is written there.
  if (base + offset < 0) {
    errno = EINVAL;
    return -1;
  }
  file->position = base + offset;
  return file->position;
}

int MemoryFileSystem::Truncate(int fd, off_t length) {
  OpenFile* file = Descriptor(fd);
  if (file == nullptr) return -1;
  // A descriptor without write access gives EBADF even when the length is negative too.
  if (!file->writable || length < 0) {
    errno = file->writable ? EINVAL : EBADF;
    return -1;
  }
  files_[file->name].resize(static_cast<std::size_t>(length), '\0');
  return 0;
}

int MemoryFileSystem::Stat(int fd, struct stat& st) {
  OpenFile* file = Descriptor(fd);
  if (file == nullptr) return -1;
  st = {};
  st.st_mode = S_IFREG | 0644;
  st.st_size = static_cast<off_t>(files_[file->name].size());
  st.st_nlink = 1;
  return 0;
}

int MemoryFileSystem::StatPath(const std::string& path, struct stat& st) {
  std::string name;
  bool folder = false;
  if (!NameInFolder(path, name, folder)) return -1;
  st = {};
  if (folder) {
    st.st_mode = S_IFDIR | 0755;
    st.st_nlink = 2;
    return 0;
  }
  const std::string* bytes = Find(name);
  if (bytes == nullptr) {
    errno = ENOENT;
    return -1;
  }
  st.st_mode = S_IFREG | 0644;
  st.st_size = static_cast<off_t>(bytes->size());
  st.st_nlink = 1;
  return 0;
}

int MemoryFileSystem::Sync(int fd) { return Descriptor(fd) == nullptr ? -1 : 0; }

int MemoryFileSystem::Close(int fd) {
  if (Descriptor(fd) == nullptr) return -1;
  // Locks go with the descriptor that took them; those held on the same file through another
  // descriptor stay.
  std::erase_if(locks_, [fd](const HeldLock& lock) { return lock.fd == fd; });
  open_.erase(fd);
  return 0;
}

int MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
  std::string from_name, to_name;
  bool from_folder = false, to_folder = false;
  if (!NameInFolder(from, from_name, from_folder) || !NameInFolder(to, to_name, to_folder)) {
    return -1;
  }
  if (from_folder || to_folder) {
    errno = EBUSY;
    return -1;
  }
  const auto it = files_.find(from_name);
  if (it == files_.end()) {
    errno = ENOENT;
    return -1;
  }
  // Without this return, renaming a file to its own name would go on to erase it.
  if (from_name == to_name) return 0;
  files_[to_name] = std::move(it->second);
  files_.erase(from_name);
  // Open descriptors follow the file to its new name; otherwise their next access would look up
  // the old one.
  for (auto& [fd, file] : open_) {
    if (file.name == from_name) file.name = to_name;
  }
  return 0;
}

int MemoryFileSystem::Unlink(const std::string& path) {
  std::string name;
  bool folder = false;
  if (!NameInFolder(path, name, folder)) return -1;
  if (folder) {
    errno = EISDIR;
    return -1;
  }
  if (files_.erase(name) == 0) {
    errno = ENOENT;
    return -1;
  }
  return 0;
}

int MemoryFileSystem::Lock(int fd, LockKind kind, off_t start, off_t length,
                           double /*timeout_seconds*/) {
  OpenFile* file = Descriptor(fd);
  if (file == nullptr) return -1;
  if (start < 0 || length < 0) {
    errno = EINVAL;
    return -1;
  }
  for (const HeldLock& held : locks_) {
    // A descriptor does not conflict with its own locks, so it can lock a range again; that adds a
    // second entry.
    if (held.fd == fd || held.name != file->name) continue;
    if (held.kind == LockKind::kShared && kind == LockKind::kShared) continue;
    if (Overlap(held.start, held.length, start, length)) {
      errno = EAGAIN;
      return -1;
    }
  }
  locks_.push_back({fd, file->name, kind, start, length});
  return 0;
}

int MemoryFileSystem::Unlock(int fd, off_t start, off_t length) {
  if (Descriptor(fd) == nullptr) return -1;
  // A lock the range touches is dropped whole, not split: unlocking 1 byte at 5 releases a lock on
  // 0 to 9.
  std::erase_if(locks_, [&](const HeldLock& lock) {
    return lock.fd == fd && Overlap(lock.start, lock.length, start, length);
  });
  return 0;
}
