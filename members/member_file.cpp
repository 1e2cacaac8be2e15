#include "members/member_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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

void MemberFile::Read(PersonRecord& record) {
  if (fd_ < 0) RunError(kFileNotOpen);
  const off_t offset = static_cast<off_t>(position_) * static_cast<off_t>(kPersonRecordSize);
  char* at = reinterpret_cast<char*>(&record);
  std::size_t done = 0;
  while (done < kPersonRecordSize) {
    const ssize_t n = ::pread(fd_, at + done, kPersonRecordSize - done,
                              offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) RunError(kDiskReadError);  // a failed read, or a read past the end
    done += static_cast<std::size_t>(n);
  }
  ++position_;
}

void MemberFile::Write(const PersonRecord& record) {
  if (fd_ < 0) RunError(kFileNotOpen);
  const off_t offset = static_cast<off_t>(position_) * static_cast<off_t>(kPersonRecordSize);
  // One write of the whole record at its offset.
  const ssize_t n = ::pwrite(fd_, &record, kPersonRecordSize, offset);
  if (n != static_cast<ssize_t>(kPersonRecordSize)) RunError(kDiskWriteError);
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
