#include "members/member_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "doorkit/runtime_error.h"

MemberFile::MemberFile() : fd_(CheckedOpen(kMemberFileName, O_RDWR)) {}

MemberFile::~MemberFile() {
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
}

void MemberFile::FillBlock() {
  if (position_ < 0) RunError(kDiskReadError);
  if (position_ >= count_) RecordCount();
  // Reading at or past the last whole record is a read past the end.
  const long available = count_ - position_;
  if (available <= 0) RunError(kDiskReadError);
  const long n = available < kBlockRecords ? available : kBlockRecords;
  const std::size_t bytes = static_cast<std::size_t>(n) * kPersonRecordSize;
  const off_t offset = static_cast<off_t>(position_) * static_cast<off_t>(kPersonRecordSize);
  std::size_t done = 0;
  while (done < bytes) {
    const ssize_t got =
        ::pread(fd_, block_ + done, bytes - done, offset + static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) RunError(kDiskReadError);  // a failed read, or the file shrank
    done += static_cast<std::size_t>(got);
  }
  block_first_ = position_;
  block_records_ = n;
}

const PersonRecord& MemberFile::BlockRecord(long index) const {
  return *std::launder(
      reinterpret_cast<const PersonRecord*>(block_ + index * static_cast<long>(kPersonRecordSize)));
}

const PersonRecord& MemberFile::Next() {
  if (fd_ < 0) RunError(kFileNotOpen);
  if (position_ < block_first_ || position_ >= block_first_ + block_records_) FillBlock();
  return BlockRecord(position_++ - block_first_);
}

void MemberFile::Read(PersonRecord& record) { record = Next(); }

void MemberFile::Write(const PersonRecord& record) {
  if (fd_ < 0) RunError(kFileNotOpen);
  const off_t offset = static_cast<off_t>(position_) * static_cast<off_t>(kPersonRecordSize);
  // One write of the whole record at its offset.
  const ssize_t n = ::pwrite(fd_, &record, kPersonRecordSize, offset);
  if (n != static_cast<ssize_t>(kPersonRecordSize)) RunError(kDiskWriteError);
  block_records_ = 0;  // the block may hold the old record
  if (++position_ > count_ && count_ >= 0) count_ = position_;
}

void MemberFile::Close() {
  const int fd = fd_;
  fd_ = -1;
  CheckedClose(fd);
}

void CreateMemberFile() {
  const int fd = CheckedOpen(kMemberFileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  HeaderRecord header{};  // all zero
  header.Reserved = 1;
  CheckedWriteAll(fd, &header, sizeof header);
  CheckedClose(fd);
}
