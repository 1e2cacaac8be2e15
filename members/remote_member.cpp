/*
 * Opens the file of other boards' members, when there is one, and finds a member by board address
 * and number together, trying a hinted position before reading from the start.
 */
#include "members/remote_member.h"

#include <sys/stat.h>

#include <cerrno>

#include "doorkit/checked_file.h"
#include "doorkit/file_system.h"
#include "doorkit/run_error.h"

RemoteMemberFile::RemoteMemberFile() {
  struct stat st;
  // Only ENOENT leaves file_ unset; any other failure here goes on to the open.
  if (CurrentFileSystem().StatPath(kRemoteMemberFileName, st) != 0 && errno == ENOENT) return;
  // Read only: the door never writes it, and pairnet may have made it
  // without write access for the door's user.
  file_.emplace(kRemoteMemberFileName, kRemoteMemberRecordSize, RecordFile::Access::kReadOnly);
}

bool FindRemoteMember(long hint, const FtnAddress& address, std::uint16_t remote_no,
                      RemoteMemberRecord& out) {
  RemoteMemberFile file;
  const auto is_them = [&](const RemoteMemberRecord& r) {
    return RemoteNoOf(r) == remote_no && BoardAddressOf(r) == address;
  };
  const long count = file.RecordCount();
  if (hint >= 0 && hint < count) {
    file.Seek(hint);
    if (const RemoteMemberRecord& r = file.Next(); is_them(r)) {
      out = r;
      return true;
    }
  }
  // The hint was out of range or held someone else. `out` is written only on a match.
  file.Seek(0);
  file.BeginPass();
  for (long i = 0; i < count; ++i) {
    if (const RemoteMemberRecord& r = file.Next(); is_them(r)) {
      out = r;
      return true;
    }
  }
  return false;
}
