#include "members/member_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "doorkit/runtime_error.h"

MemberFile::MemberFile() : fd_(CheckedOpen(kMemberFileName, O_RDWR)) {}

MemberFile::~MemberFile() {
  if (fd_ >= 0) Close();
}

long MemberFile::RecordCount() {
  if (fd_ < 0) RunError(kFileNotOpen);
  return static_cast<long>(CheckedFileSize(fd_) / static_cast<off_t>(kPersonRecordSize));
}

void MemberFile::Seek(long record_no) {
  if (fd_ < 0) RunError(kFileNotOpen);
  position_ = record_no;
}

void MemberFile::FillBlock() {
  const long available = RecordCount() - position_;
  // Reading at or past the last whole record is a read past the end.
  if (position_ < 0 || available <= 0) RunError(kDiskReadError);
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

void MemberFile::Read(PersonRecord& record) {
  if (fd_ < 0) RunError(kFileNotOpen);
  if (position_ < block_first_ || position_ >= block_first_ + block_records_) FillBlock();
  // Copied as two fixed halves, which compile to plain moves; one copy of
  // 321 bytes becomes a slower string instruction.
  constexpr std::size_t kHalf = kPersonRecordSize / 2;
  char* to = reinterpret_cast<char*>(&record);
  const char* from = block_ + (position_ - block_first_) * kPersonRecordSize;
  std::memcpy(to, from, kHalf);
  std::memcpy(to + kHalf, from + kHalf, kPersonRecordSize - kHalf);
  ++position_;
}

void MemberFile::Write(const PersonRecord& record) {
  if (fd_ < 0) RunError(kFileNotOpen);
  const off_t offset = static_cast<off_t>(position_) * static_cast<off_t>(kPersonRecordSize);
  // One write of the whole record at its offset.
  const ssize_t n = ::pwrite(fd_, &record, kPersonRecordSize, offset);
  if (n != static_cast<ssize_t>(kPersonRecordSize)) RunError(kDiskWriteError);
  block_records_ = 0;  // the block may hold the old record
  ++position_;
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
