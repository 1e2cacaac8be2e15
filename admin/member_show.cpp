#include "admin/member_show.h"

#include <cstdio>

#include "admin/admin_error.h"
#include "doorkit/cp437.h"
#include "admin/mailbox_text.h"
#include "admin/member_data.h"
#include "admin/record_fields.h"
#include "members/person_record.h"
#include "members/retired_member.h"

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

long FindMember(const MemberFileImage& image, const std::string& which) {
  if (AllDigits(which)) {
    const long n = which.size() > 6 ? -1 : std::stol(which);
    if (n < 1 || n >= image.Count()) {
      Fail(kPeopleFile, "no member number " + which + " (the members are 1 to " +
                            std::to_string(image.Count() - 1) + ")");
    }
    return n;
  }
  std::vector<long> alike;
  for (long n = 1; n < image.Count(); ++n) {
    const std::string_view name = image.Records[static_cast<std::size_t>(n)].Name.View();
    // The name as stored, or as the shell types it: in UTF-8.
    const std::string utf8 = Cp437ToUtf8(name);
    if (name == which || utf8 == which) return n;
    if (SameIgnoringCase(name, which) || SameIgnoringCase(utf8, which)) alike.push_back(n);
  }
  if (alike.size() == 1) return alike.front();
  if (alike.empty()) Fail(kPeopleFile, "no member named \"" + which + "\"");
  std::string numbers;
  for (const long n : alike) {
    numbers += ' ';
    numbers += std::to_string(n);
  }
  Fail(kPeopleFile,
       "several members are named \"" + which + "\" but for case:" + numbers + "; give the number");
}

}  // namespace

void ShowMember(std::ostream& out, const std::string& which) {
  const MemberFileImage image = ReadPeople();
  const long n = FindMember(image, which);
  const PersonRecord& r = image.Records[static_cast<std::size_t>(n)];
  out << "Member " << n << " of " << image.Count() - 1 << (IsRetired(r) ? " (retired)" : "")
      << "\n";
  for (const TextField& f : kTextFields) {
    std::string label = std::string(f.Label) + ":";
    label.resize(14, ' ');
    out << label << Cp437ToUtf8(FieldText(r, f)) << "\n";
  }
  out << "Gender:       " << Cp437ToUtf8(std::string_view(&r.Gender, 1)) << "\n";
  out << "Answers:      " << AnsweredCount(r) << " of " << MaxQuestion << " answered\n";
  for (int first = 1; first <= MaxQuestion; first += 10) {
    const int last = first + 9 < MaxQuestion ? first + 9 : MaxQuestion;
    char head[16];
    std::snprintf(head, sizeof head, "  %2d-%2d:", first, last);
    out << head;
    for (int q = first; q <= last; ++q) out << ' ' << static_cast<int>(r.Answer(q));
    out << "\n";
  }

  const std::string mailbox = MailboxName(n);
  const std::optional<std::string> mail = ReadMailbox(n);
  if (!mail) {
    out << "Mailbox " << mailbox << ": none\n";
    return;
  }
  const int count = CountMessages(*mail);
  out << "Mailbox " << mailbox << ": " << count << (count == 1 ? " message" : " messages") << "\n";
  for (const std::string& line : MailboxLines(*mail)) out << "  " << Cp437ToUtf8(line) << "\n";
}
