// A mailbox handled in blocks, so that a mailbox of any size costs the door
// a block of memory and no more: reading it for the display under a shared
// lock per block, finding its first Ctrl-Z, checking that it still begins
// with what a display showed, and moving what follows that to the front.
// The caller of each function holds the lock its comment names.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>

inline constexpr std::size_t kMailboxBlockBytes = 65536;

// A running checksum of the bytes of a mailbox (64-bit FNV-1a): what a
// display showed is remembered by its length and this, not by a copy.
struct TextChecksum {
  std::uint64_t Value = 14695981039346656037ULL;
  void Add(unsigned char byte) { Value = (Value ^ byte) * 1099511628211ULL; }
  void Add(const char* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Add(static_cast<unsigned char>(bytes[i]));
  }
  bool operator==(const TextChecksum&) const = default;
};

// The bytes of an open mailbox one at a time, read a block at a time, each
// block under a shared lock of its own (none is held between blocks, while
// the door shows what it read). A block whose bytes just before it differ
// from the ones read last time, or a file that became shorter than what was
// read, means that another session changed the mailbox meanwhile (emptied
// it, or removed what it had shown): the text ends there.
class MailboxBlocks {
 public:
  explicit MailboxBlocks(int fd);
  // The next byte (0..255), or -1 at the end of the file or at a change.
  int Peek() {
    if (pos_ == end_ && !Fill()) return -1;
    return static_cast<unsigned char>(data_[pos_]);
  }
  // Consumes the byte Peek gave, adding it to the checksum.
  void Advance() { checksum_.Add(static_cast<unsigned char>(data_[pos_++])); }
  // The file offset of the next byte, and the checksum of every byte before.
  off_t Offset() const { return start_ + static_cast<off_t>(pos_); }
  const TextChecksum& Checksum() const { return checksum_; }
  bool Changed() const { return changed_; }

 private:
  static constexpr std::size_t kOverlap = 256;
  bool Fill();

  int fd_;
  std::unique_ptr<char[]> buffer_;
  const char* data_ = nullptr;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  off_t start_ = 0;  // file offset of data_[0]
  bool at_end_ = false;
  bool changed_ = false;
  TextChecksum checksum_;
  char last_[kOverlap];  // the bytes just before the next block
  std::size_t last_size_ = 0;
};

// Offset of the first Ctrl-Z at or after `from`, or the file's length; under
// a lock on the mailbox.
off_t FindCtrlZ(int fd, off_t from);
// True when the mailbox holds at least `length` bytes and the checksum of
// its first `length` is `checksum`; under a lock on the mailbox.
bool BeginsWith(int fd, off_t length, const TextChecksum& checksum);
// Moves the bytes [from, end) to the front of the mailbox, in blocks, and
// cuts the file after them; under the exclusive lock. A write that fails
// part-way puts back every byte the move had written over (the bytes kept
// for it go to an unnamed file beside the mailbox when they are more than
// a block), then ends with the run-time error 101.
void MoveToFront(int fd, off_t from, off_t end);
