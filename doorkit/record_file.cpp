#include "doorkit/record_file.h"

#include <fcntl.h>

#include <cstring>
#include <new>
#include <vector>

#include "doorkit/checked_file.h"
#include "doorkit/file_lock.h"
#include "doorkit/run_error.h"
#include "doorkit/whole_write.h"

namespace {

constexpr std::align_val_t kPageAlignment{RecordFile::kPageBytes};
constexpr std::size_t kBlockMemoryBytes = RecordFile::kPageBytes + RecordFile::kBlockBytes;

}  // namespace

thread_local RecordFile::BlockMemory RecordFile::spare_block_;

void RecordFile::BlockFree::operator()(unsigned char* block) const {
  ::operator delete[](block, kPageAlignment);
}

RecordFile::BlockMemory RecordFile::NewBlock() {
  if (spare_block_) return std::move(spare_block_);
  return BlockMemory(
      static_cast<unsigned char*>(::operator new[](kBlockMemoryBytes, kPageAlignment)));
}

RecordFile::RecordFile(const std::string& path, std::size_t record_size, Access access)
    : fd_(CheckedOpen(path, access == Access::kReadOnly ? O_RDONLY : O_RDWR)),
      record_size_(record_size),
      block_(NewBlock()) {
  // The block holds at least one record; in a pass, the part of a record
  // carried over from the block before fits in the page before the block.
  static_assert(kBlockBytes % kPageBytes == 0);
  if (record_size_ == 0 || record_size_ > kPageBytes) {
    Close();
    RunError(kDiskReadError);
  }
}

RecordFile::~RecordFile() noexcept(false) {
  if (!spare_block_) spare_block_ = std::move(block_);
  if (fd_ >= 0) Close();
}

long RecordFile::RecordCount() {
  if (fd_ < 0) RunError(kFileNotOpen);
  count_ = static_cast<long>(CheckedFileSize(fd_) / static_cast<off_t>(record_size_));
  return count_;
}

void RecordFile::Seek(long record_no) {
  if (fd_ < 0) RunError(kFileNotOpen);
  position_ = record_no;
  run_ = false;
}

void RecordFile::BeginPass() {
  if (fd_ < 0) RunError(kFileNotOpen);
  if (in_pass_) return;
  // The whole file and the gate in one request: while a writer holds the
  // gate, the pass waits behind it. The gate is let go at once, so that a
  // writer coming now can take it; the rest of the file stays locked.
  CheckedLock(fd_, LockKind::kShared, 0, 0);
  in_pass_ = true;
  CheckedUnlockPart(fd_, kWriterGate, 1);
  released_ = 0;
  // The blocks read before the pass were read under locks of their own
  // and may be older than what the pass would see.
  block_records_ = 0;
}

void RecordFile::EndPass() {
  if (!in_pass_) return;
  in_pass_ = false;
  CheckedUnlock(fd_, 0, 0);
}

void RecordFile::FillBlock() {
  if (fd_ < 0) RunError(kFileNotOpen);
  if (position_ < 0) RunError(kDiskReadError);
  if (position_ >= count_) RecordCount();
  // Reading at or past the last whole record is a read past the end.
  const long available = count_ - position_;
  if (available <= 0) RunError(kDiskReadError);
  const bool first_read = !run_;
  run_ = true;
  if (in_pass_) {
    const std::size_t records = FillPassBlock();
    block_first_ = position_;
    block_records_ = static_cast<long>(records);
    return;
  }
  const long n = first_read ? 1 : available < BlockRecords() ? available : BlockRecords();
  const std::size_t bytes = static_cast<std::size_t>(n) * record_size_;
  const off_t offset = Offset(position_);
  {
    // Whole records only: no writer is half-way through any of them.
    FileLock lock(fd_, LockKind::kShared, offset, static_cast<off_t>(bytes));
    CheckedReadExactAt(fd_, block_.get() + kPageBytes, bytes, offset);
  }
  records_ = block_.get() + kPageBytes;
  read_end_ = -1;
  block_first_ = position_;
  block_records_ = n;
}

std::size_t RecordFile::FillPassBlock() {
  unsigned char* const page = block_.get() + kPageBytes;
  const off_t record = Offset(position_);
  const off_t end = Offset(count_);  // the end of the last whole record
  // Bytes of the position's record that the last block read already holds:
  // when the pass goes on from that block, its record is completed by the
  // next block of the file.
  const bool goes_on = block_records_ > 0 && position_ == block_first_ + block_records_ &&
                       read_end_ >= record && read_end_ - record < static_cast<off_t>(record_size_);
  off_t from;
  unsigned char* first;
  if (goes_on) {
    const auto carried = static_cast<std::size_t>(read_end_ - record);
    first = page - carried;
    std::memmove(first, records_ + static_cast<std::size_t>(block_records_) * record_size_,
                 carried);
    from = read_end_;
  } else {
    from = record - record % static_cast<off_t>(kPageBytes);
    first = page + (record - from);
  }
  const off_t left = end - from;
  const std::size_t bytes =
      left < static_cast<off_t>(kBlockBytes) ? static_cast<std::size_t>(left) : kBlockBytes;
  if (from < released_) {
    // Back before what the pass let go of: that part under a lock of its
    // own, as a read outside a pass.
    FileLock lock(fd_, LockKind::kShared, from, released_ - from);
    CheckedReadExactAt(fd_, page, bytes, from);
  } else {
    CheckedReadExactAt(fd_, page, bytes, from);  // a short read: the file shrank
  }
  read_end_ = from + static_cast<off_t>(bytes);
  records_ = first;
  const std::size_t records = static_cast<std::size_t>(read_end_ - record) / record_size_;
  // The records read whole are in memory now: every kPassReleaseBytes the
  // pass lets go of the file before the first record it does not hold
  // whole, so that a writer of a record there waits no longer for it.
  const off_t held_from = record + static_cast<off_t>(records * record_size_);
  if (held_from - released_ >= static_cast<off_t>(kPassReleaseBytes)) {
    CheckedUnlockPart(fd_, 0, held_from);
    released_ = held_from;
  }
  return records;
}

bool RecordFile::WriteRecord(const void* record, Decide decide, const void* context) {
  if (fd_ < 0) RunError(kFileNotOpen);
  const off_t offset = Offset(position_);
  const auto size = static_cast<off_t>(record_size_);
  {
    // The record lands whole or the old one stays; no reader sees it half
    // written.
    FileLock gate(fd_, LockKind::kExclusive, kWriterGate, 1);
    FileLock lock(fd_, LockKind::kExclusive, offset, size);
    std::vector<unsigned char> bytes(static_cast<const unsigned char*>(record),
                                     static_cast<const unsigned char*>(record) + record_size_);
    if (decide != nullptr) {
      std::vector<unsigned char> stored;
      if (CheckedFileSize(fd_) >= offset + size) {
        stored.resize(record_size_);
        CheckedReadExactAt(fd_, stored.data(), record_size_, offset);
      }
      if (!decide(stored.empty() ? nullptr : stored.data(), bytes.data(), context)) return false;
    }
    CheckedWriteWholeAt(fd_, bytes.data(), record_size_, offset);
  }
  block_records_ = 0;  // the block may hold the old record
  if (++position_ > count_ && count_ >= 0) count_ = position_;
  return true;
}

long RecordFile::AppendRecord(const void* record, long max_records,
                              void (*before_write)(long number)) {
  if (fd_ < 0) RunError(kFileNotOpen);
  FileLock gate(fd_, LockKind::kExclusive, kWriterGate, 1);
  // The end of the file is locked from the record count seen before the
  // lock; since that lock reaches to the end of the file however far it
  // grows, the count taken under it is the one that holds while it is held.
  // (It takes in the gate too, which this open holds already; letting go
  // of it lets go of both.)
  const long seen = RecordCount();
  FileLock lock(fd_, LockKind::kExclusive, Offset(seen), 0);
  const long count = RecordCount();
  if (count >= max_records) return 0;
  if (before_write != nullptr) before_write(count);
  CheckedWriteWholeAt(fd_, record, record_size_, Offset(count));
  block_records_ = 0;
  count_ = count + 1;
  return count;
}

void RecordFile::Close() {
  if (in_pass_) EndPass();
  const int fd = fd_;
  block_records_ = 0;
  fd_ = -1;
  CheckedClose(fd);
}
