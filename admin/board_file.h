// One open file of the board for the sysop's tool, through the door kit's
// file seam: reads and writes of exact byte ranges and advisory locks that
// the door's sessions respect. Every failure throws an AdminError naming
// the file; nothing here ends the program.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "doorkit/file_system.h"

class BoardFile {
 public:
  enum class Access { kRead, kReadWrite, kOpenOrCreate, kCreateNew };

  // kRead and kReadWrite open an existing file; kOpenOrCreate also makes a
  // missing one; kCreateNew makes a new one and fails when the name is
  // taken.
  BoardFile(std::string path, Access access);
  ~BoardFile();
  BoardFile(const BoardFile&) = delete;
  BoardFile& operator=(const BoardFile&) = delete;

  const std::string& Path() const { return path_; }
  off_t Size();
  // Exactly `count` bytes at `offset`; a short read is a failure.
  std::string ReadAt(off_t offset, std::size_t count);
  // Writes all of `bytes` at `offset`. A write that fails part-way puts the
  // bytes that stood there back and cuts a file that grew to its old
  // length before it throws, so no reader meets half a record.
  void WriteWholeAt(off_t offset, std::string_view bytes);
  void Truncate(off_t length);
  void Sync();

  // Holds an advisory lock on [start, start + length) (length 0: to the
  // end of the file, however far it grows) for its scope. A lock that
  // cannot be had within the door's wait throws.
  class Lock {
   public:
    Lock(BoardFile& file, LockKind kind, off_t start = 0, off_t length = 0);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    BoardFile& file_;
    off_t start_;
    off_t length_;
  };

 private:
  std::string path_;
  int fd_ = -1;
};

// True when `path` names an existing file (of any kind).
bool BoardFileExists(const std::string& path);

// Removes the file `path`.
void RemoveBoardFile(const std::string& path);

// Keeps `bytes`, the contents of `path` before a change, as a dated backup
// copy beside it (doorkit/backup_copy.h) and gives the copy's name; a copy
// that cannot be written whole throws, before anything was changed.
std::string KeepBoardBackup(const std::string& path, std::string_view bytes);
