#include "members/member_file.h"

#include <fcntl.h>

#include <cstring>
#include <string_view>

#include "doorkit/backup_copy.h"
#include "doorkit/checked_file.h"
#include "doorkit/file_lock.h"
#include "doorkit/run_error.h"
#include "doorkit/whole_write.h"
#include "members/retired_member.h"
#include "members/session_merge.h"

namespace {

const PersonRecord& AsPerson(const unsigned char* bytes) {
  return *std::launder(reinterpret_cast<const PersonRecord*>(bytes));
}

bool NotRetired(const unsigned char* stored, unsigned char*, const void*) {
  return stored == nullptr || !IsRetired(AsPerson(stored));
}

bool MergeWithStored(const unsigned char* stored, unsigned char* record, const void* context) {
  if (stored == nullptr) return true;
  const PersonRecord& now = AsPerson(stored);
  if (IsRetired(now)) return false;
  const PersonRecord& as_read = *static_cast<const PersonRecord*>(context);
  // Nobody saved the member since this session read it: the session's copy
  // goes in as it is, byte for byte.
  if (std::memcmp(stored, &as_read, kPersonRecordSize) == 0) return true;
  PersonRecord mine;
  std::memcpy(&mine, record, kPersonRecordSize);
  const PersonRecord merged = MergeSessionChanges(as_read, now, mine);
  std::memcpy(record, &merged, kPersonRecordSize);
  return true;
}

}  // namespace

bool MemberFile::WriteUnlessRetired(const PersonRecord& record) {
  return file_.WriteRecord(&record, NotRetired);
}

bool MemberFile::SaveSession(const PersonRecord& record, const PersonRecord& as_read) {
  return file_.WriteRecord(&record, MergeWithStored, &as_read);
}

namespace {

// Empties the open member file and writes the header record; the caller
// holds the exclusive lock on all of it.
void WriteHeaderOnly(int fd) {
  CheckedTruncate(fd, 0);
  HeaderRecord header{};  // all zero
  header.Reserved = 1;
  CheckedAppendWhole(fd, std::string_view(reinterpret_cast<const char*>(&header), sizeof header));
}

}  // namespace

// The file is emptied and its header written under an exclusive lock on
// all of it, so a door session reading or writing at the same moment sees
// the old file or the new one, never a half-made one. (A session already
// running keeps its record number and saves into the new file: the file is
// only to be replaced while no caller is on.) The lock takes in the
// writers' gate, so passes that follow one another do not keep it waiting.
void CreateMemberFile() {
  const int fd = CheckedOpen(kMemberFileName, O_RDWR | O_CREAT, 0644);
  {
    FileLock gate(fd, LockKind::kExclusive, kWriterGate, 1);
    FileLock lock(fd, LockKind::kExclusive, 0, 0);
    WriteHeaderOnly(fd);
  }
  CheckedClose(fd);
}

MemberFileInit InitializeMemberFile(bool replace_members) {
  MemberFileInit result;
  const int fd = CheckedOpen(kMemberFileName, O_RDWR | O_CREAT, 0644);
  {
    FileLock gate(fd, LockKind::kExclusive, kWriterGate, 1);
    FileLock lock(fd, LockKind::kExclusive, 0, 0);
    const off_t size = CheckedFileSize(fd);
    const off_t record = static_cast<off_t>(kPersonRecordSize);
    result.Members = size <= record ? 0 : static_cast<long>((size - 1) / record);
    if (result.Members > 0 && replace_members) {
      std::string bytes(static_cast<std::size_t>(size), '\0');
      CheckedReadExactAt(fd, bytes.data(), bytes.size(), 0);
      const BackupCopy copy = KeepBackupCopy(kMemberFileName, bytes);
      if (copy.Error != 0) {
        RunError(copy.Created ? WriteErrorCode(copy.Error) : OpenErrorCode(copy.Error, copy.Name));
      }
      result.Backup = copy.Name;
    }
    if (result.Members == 0 || replace_members) {
      WriteHeaderOnly(fd);
      result.Replaced = true;
    }
  }
  CheckedClose(fd);
  return result;
}
