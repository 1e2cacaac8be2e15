#include "doorkit/record_file.h"

#include <fcntl.h>

#include <vector>

#include "doorkit/checked_file.h"
#include "doorkit/file_lock.h"
#include "doorkit/run_error.h"
#include "doorkit/whole_write.h"

namespace {

// The block memory of the last record file closed, kept for the next open:
// every open reads into the same pages, so the door's memory stays that of
// one block however many accesses it makes (freed memory would be carved
// up by other allocations, and the next block would touch new pages). One
// per thread: opens in several threads at once (tests do that) would
// otherwise hand one block to two files.
thread_local std::unique_ptr<unsigned char[]> spare_block;

}  // namespace

RecordFile::RecordFile(const std::string& path, std::size_t record_size, Access access)
    : fd_(CheckedOpen(path, access == Access::kReadOnly ? O_RDONLY : O_RDWR)),
      record_size_(record_size),
      block_(spare_block ? std::move(spare_block)
                         : std::unique_ptr<unsigned char[]>(new unsigned char[kBlockBytes])) {}

RecordFile::~RecordFile() noexcept(false) {
  if (!spare_block) spare_block = std::move(block_);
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
  const long n = !run_ && !in_pass_ ? 1 : available < BlockRecords() ? available : BlockRecords();
  run_ = true;
  const std::size_t bytes = static_cast<std::size_t>(n) * record_size_;
  const off_t offset = Offset(position_);
  if (in_pass_) {
    CheckedReadExactAt(fd_, block_.get(), bytes, offset);  // a short read: the file shrank
  } else {
    // Whole records only: no writer is half-way through any of them.
    FileLock lock(fd_, LockKind::kShared, offset, static_cast<off_t>(bytes));
    CheckedReadExactAt(fd_, block_.get(), bytes, offset);
  }
  block_first_ = position_;
  block_records_ = n;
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
