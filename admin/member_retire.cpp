/*
 * Overwrites one member's record in place under the member file's write lock, then empties that
 * member's mailbox once the lock's scope has ended. The old bytes are backed up before the write.
 * A record that is retired already is left alone but its mailbox is emptied all the same, so a run
 * that stopped between the two steps can be finished by giving the record number again.
 */
#include "admin/member_retire.h"

#include <string>

#include "doorkit/cp437.h"
#include "admin/mailbox_text.h"
#include "admin/member_data.h"
#include "admin/member_lookup.h"
#include "members/retired_member.h"

void RetireMember(std::ostream& out, const std::string& which) {
  std::string old_name;
  long member_no = 0;
  bool was_retired = false;
  {
    BoardFile file(kMemberFileName, BoardFile::Access::kReadWrite);
    const MemberFileWriteLock lock(file);
    const MemberFileImage image = ReadMemberFile(file, false);
    member_no = FindMember(image, which);
    PersonRecord record = image.Records[static_cast<std::size_t>(member_no)];
    was_retired = IsRetired(record);
    if (!was_retired) {
      out << "Backup: " << KeepBoardBackup(kMemberFileName, FileBytes(image)) << "\n";
      // The name is taken here because RetireRecord replaces it in `record`; `image` keeps the old
      // bytes.
      old_name = Cp437ToUtf8(record.Name.View());
      RetireRecord(record);
      file.WriteWholeAt(PersonRecordOffset(member_no), StoredBytes(record));
      file.Sync();
    }
  }
  const std::string mail_backup = EmptyMailboxKeepingCopy(member_no);
  if (!mail_backup.empty()) out << "Backup: " << mail_backup << "\n";
  if (was_retired) {
    out << "Member " << member_no << " was retired already; its mailbox " << MailboxFileName(member_no)
        << " is empty.\n";
    return;
  }
  out << "Retired member " << member_no << ", \"" << old_name << "\": the name is now \""
      << std::string_view(kRetiredName).substr(0, kRetiredName.find_last_not_of(' ') + 1)
      << "\", the gender blank, the personal info and answers cleared, and the mailbox "
      << MailboxFileName(member_no) << " emptied.\n";
}
