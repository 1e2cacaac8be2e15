#include "admin/member_retire.h"

#include <cstring>
#include <string>

#include "admin/admin_error.h"
#include "doorkit/cp437.h"
#include "admin/mailbox_text.h"
#include "admin/member_data.h"
#include "members/retired_member.h"

void RetireMember(std::ostream& out, long member_no) {
  std::string old_name;
  bool was_retired = false;
  {
    BoardFile file(kPeopleFile, BoardFile::Access::kReadWrite);
    BoardFile::Lock lock(file, LockKind::kExclusive);
    const long count = static_cast<long>(file.Size() / static_cast<off_t>(kPersonRecordSize));
    if (member_no < 1 || member_no >= count) {
      Fail(kPeopleFile, "no member number " + std::to_string(member_no) +
                            (count > 1 ? " (the members are 1 to " + std::to_string(count - 1) + ")"
                                       : std::string(" (there are no members)")));
    }
    PersonRecord record;
    const std::string bytes = file.ReadAt(RecordOffset(member_no), kPersonRecordSize);
    std::memcpy(&record, bytes.data(), kPersonRecordSize);
    was_retired = IsRetired(record);
    if (!was_retired) {
      old_name = Cp437ToUtf8(record.Name.View());
      RetireRecord(record);
      file.WriteWholeAt(RecordOffset(member_no), StoredBytes(record));
      file.Sync();
    }
  }
  EmptyMailbox(member_no);
  if (was_retired) {
    out << "Member " << member_no << " was retired already; its mailbox " << MailboxName(member_no)
        << " is empty.\n";
    return;
  }
  out << "Retired member " << member_no << ", \"" << old_name << "\": the name is now \""
      << std::string_view(kRetiredName).substr(0, kRetiredName.find_last_not_of(' ') + 1)
      << "\", the gender blank, the personal info and answers cleared, and the mailbox "
      << MailboxName(member_no) << " emptied.\n";
}
