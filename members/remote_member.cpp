#include "members/remote_member.h"

#include <fcntl.h>

#include <cerrno>

#include "doorkit/checked_file.h"
#include "doorkit/file_system.h"
#include "doorkit/run_error.h"

namespace {

// The block memory of the last league file closed, kept for the next one
// (as the member file does), one per thread.
thread_local std::unique_ptr<unsigned char[]> spare_block;

}  // namespace

RemoteMemberFile::RemoteMemberFile() {
  fd_ = CurrentFileSystem().Open(kRemoteMemberFileName, O_RDONLY, 0);
  if (fd_ < 0) {
    if (errno == ENOENT) return;  // no import has run: no members
    RunError(OpenErrorCode(errno, kRemoteMemberFileName));
  }
  count_ = static_cast<long>(CheckedFileSize(fd_) / static_cast<off_t>(kRemoteMemberRecordSize));
}

RemoteMemberFile::~RemoteMemberFile() {
  if (block_ && !spare_block) spare_block = std::move(block_);
  if (fd_ >= 0) CheckedClose(fd_);
}

void RemoteMemberFile::FillBlock() {
  if (position_ < 0 || position_ >= count_) RunError(kDiskReadError);
  if (!block_) {
    block_ = spare_block ? std::move(spare_block)
                         : std::unique_ptr<unsigned char[]>(
                               new unsigned char[kBlockRecords * kRemoteMemberRecordSize]);
  }
  const long available = count_ - position_;
  const long n = !run_ ? 1 : available < kBlockRecords ? available : kBlockRecords;
  run_ = true;
  // The file is never written in place, only replaced: no lock is needed.
  // A short read means the file was cut, which no writer does.
  CheckedReadExactAt(fd_, block_.get(), static_cast<std::size_t>(n) * kRemoteMemberRecordSize,
                     static_cast<off_t>(position_) * static_cast<off_t>(kRemoteMemberRecordSize));
  block_first_ = position_;
  block_records_ = n;
}

bool FindRemoteMember(long hint, const FtnAddress& address, std::uint16_t remote_no,
                      RemoteMemberRecord& out) {
  RemoteMemberFile file;
  const auto is_them = [&](const RemoteMemberRecord& r) {
    return RemoteNoOf(r) == remote_no && BoardAddressOf(r) == address;
  };
  if (hint >= 0 && hint < file.RecordCount()) {
    file.Seek(hint);
    if (const RemoteMemberRecord& r = file.Next(); is_them(r)) {
      out = r;
      return true;
    }
  }
  file.Seek(0);
  for (long i = 0; i < file.RecordCount(); ++i) {
    if (const RemoteMemberRecord& r = file.Next(); is_them(r)) {
      out = r;
      return true;
    }
  }
  return false;
}
