#include "members/member_file.h"

#include <fcntl.h>

#include <memory>

#include "doorkit/file_lock.h"
#include "doorkit/runtime_error.h"
#include "doorkit/whole_write.h"
#include "members/retired_member.h"

namespace {

off_t RecordOffset(long record_no) {
  return static_cast<off_t>(record_no) * static_cast<off_t>(kPersonRecordSize);
}

// The block memory of the last member file closed, kept for the next open:
// every open reads into the same pages, so the door's memory stays that of
// one block however many accesses it makes (freed memory would be carved
// up by other allocations, and the next block would touch new pages). One
// per thread: opens in several threads at once (tests do that) would
// otherwise hand one block to two files.
thread_local std::unique_ptr<unsigned char[]> spare_block;

}  // namespace

MemberFile::MemberFile()
    : fd_(CheckedOpen(kMemberFileName, O_RDWR)),
      block_(spare_block ? std::move(spare_block)
                         : std::unique_ptr<unsigned char[]>(
                               new unsigned char[kBlockRecords * kPersonRecordSize])) {}

MemberFile::~MemberFile() noexcept(false) {
  if (!spare_block) spare_block = std::move(block_);
  if (fd_ >= 0) Close();
}

long MemberFile::RecordCount() {
  if (fd_ < 0) RunError(kFileNotOpen);
  count_ = static_cast<long>(CheckedFileSize(fd_) / static_cast<off_t>(kPersonRecordSize));
  return count_;
}

void MemberFile::Seek(long record_no) {
  if (fd_ < 0) RunError(kFileNotOpen);
  position_ = record_no;
  run_ = false;
}

void MemberFile::FillBlock() {
  if (fd_ < 0) RunError(kFileNotOpen);
  if (position_ < 0) RunError(kDiskReadError);
  if (position_ >= count_) RecordCount();
  // Reading at or past the last whole record is a read past the end.
  const long available = count_ - position_;
  if (available <= 0) RunError(kDiskReadError);
  const long n = !run_ ? 1 : available < kBlockRecords ? available : kBlockRecords;
  run_ = true;
  const std::size_t bytes = static_cast<std::size_t>(n) * kPersonRecordSize;
  const off_t offset = RecordOffset(position_);
  {
    // Whole records only: no writer is half-way through any of them.
    FileLock lock(fd_, LockKind::kShared, offset, static_cast<off_t>(bytes));
    CheckedReadExactAt(fd_, block_.get(), bytes, offset);  // a short read: the file shrank
  }
  block_first_ = position_;
  block_records_ = n;
}

void MemberFile::Read(PersonRecord& record) { record = Next(); }

void MemberFile::Write(const PersonRecord& record) { WriteAtPosition(record, false); }

bool MemberFile::WriteUnlessRetired(const PersonRecord& record) {
  return WriteAtPosition(record, true);
}

bool MemberFile::WriteAtPosition(const PersonRecord& record, bool unless_retired) {
  if (fd_ < 0) RunError(kFileNotOpen);
  const off_t offset = RecordOffset(position_);
  {
    // The record lands whole or the old one stays; no reader sees it half
    // written.
    FileLock lock(fd_, LockKind::kExclusive, offset, static_cast<off_t>(kPersonRecordSize));
    if (unless_retired && CheckedFileSize(fd_) >= offset + static_cast<off_t>(kPersonRecordSize)) {
      PersonRecord stored;
      CheckedReadExactAt(fd_, &stored.Name, sizeof stored.Name, offset);
      if (IsRetired(stored)) return false;
    }
    CheckedWriteWholeAt(fd_, &record, kPersonRecordSize, offset);
  }
  block_records_ = 0;  // the block may hold the old record
  if (++position_ > count_ && count_ >= 0) count_ = position_;
  return true;
}

long MemberFile::AppendRecord(const PersonRecord& record, void (*before_write)(long number)) {
  if (fd_ < 0) RunError(kFileNotOpen);
  // The end of the file is locked from the record count seen before the
  // lock; since that lock reaches to the end of the file however far it
  // grows, the count taken under it is the one that holds while it is held.
  const long seen = RecordCount();
  FileLock lock(fd_, LockKind::kExclusive, RecordOffset(seen), 0);
  const long count = RecordCount();
  if (count >= kMaxRecords) return 0;
  // A partial record at the end (a torn write of an older program) is
  // overwritten, so that the new record's number is its place in the file.
  if (before_write != nullptr) before_write(count);
  const off_t offset = RecordOffset(count);
  CheckedWriteWholeAt(fd_, &record, kPersonRecordSize, offset);
  block_records_ = 0;
  count_ = count + 1;
  return count;
}

void MemberFile::Close() {
  const int fd = fd_;
  block_records_ = 0;
  fd_ = -1;
  CheckedClose(fd);
}

void CreateMemberFile() {
  // The file is emptied and its header written under an exclusive lock on
  // all of it, so a door session reading or writing at the same moment
  // sees the old file or the new one, never a half-made one. (A session
  // already running keeps its record number and saves into the new file:
  // the file is only to be replaced while no caller is on.)
  const int fd = CheckedOpen(kMemberFileName, O_RDWR | O_CREAT, 0644);
  {
    FileLock lock(fd, LockKind::kExclusive, 0, 0);
    CheckedTruncate(fd, 0);
    HeaderRecord header{};  // all zero
    header.Reserved = 1;
    CheckedAppendWhole(fd, std::string_view(reinterpret_cast<const char*>(&header), sizeof header));
  }
  CheckedClose(fd);
}
