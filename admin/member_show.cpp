/*
 * Prints one member's record field by field and then the mailbox, changing neither. Stored text is
 * turned from code page 437 into UTF-8 on its way out, while numbers and labels are printed as
 * they are.
 */
#include "admin/member_show.h"

#include <cstdio>

#include "doorkit/cp437.h"
#include "admin/mailbox_text.h"
#include "admin/member_data.h"
#include "admin/member_lookup.h"
#include "admin/record_fields.h"
#include "members/person_record.h"
#include "members/retired_member.h"

void ShowMember(std::ostream& out, const std::string& which) {
  const MemberFileImage image = ReadPeople();
  const long n = FindMember(image, which);
  const PersonRecord& r = image.Records[static_cast<std::size_t>(n)];
  out << "Member " << n << " of " << image.Count() - 1 << (IsRetired(r) ? " (retired)" : "")
      << "\n";
  for (const TextField& f : kTextFields) {
    std::string label = std::string(f.Label) + ":";
    // 14 columns fit the longest label, "Description:", and line up with the Gender and Answers
    // lines below, which have their blanks typed in.
    label.resize(14, ' ');
    out << label << Cp437ToUtf8(FieldText(r, f)) << "\n";
  }
  out << "Gender:       " << Cp437ToUtf8(std::string_view(&r.Gender, 1)) << "\n";
  out << "Answers:      " << AnsweredCount(r) << " of " << MaxQuestion << " answered\n";
  for (int first = 1; first <= MaxQuestion; first += 10) {
    // The last line can be short: with 47 questions it is headed 41-47.
    const int last = first + 9 < MaxQuestion ? first + 9 : MaxQuestion;
    char head[16];
    std::snprintf(head, sizeof head, "  %2d-%2d:", first, last);
    out << head;
    for (int q = first; q <= last; ++q) out << ' ' << static_cast<int>(r.Answer(q));
    out << "\n";
  }

  const std::string mailbox = MailboxFileName(n);
  const std::optional<std::string> mail = ReadMailbox(n);
  // No mailbox is told apart from an empty one, which prints as "0 messages".
  if (!mail) {
    out << "Mailbox " << mailbox << ": none\n";
    return;
  }
  const int count = CountMessages(*mail);
  out << "Mailbox " << mailbox << ": " << count << (count == 1 ? " message" : " messages") << "\n";
  for (const std::string& line : MailboxLines(*mail)) out << "  " << Cp437ToUtf8(line) << "\n";
}
