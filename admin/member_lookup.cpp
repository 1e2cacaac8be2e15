/*
 * Turns what the sysop typed into a record number. Text of digits alone is taken as a number and
 * never as a name. Other text is compared with the names: an exact match wins at once, and failing
 * that, a match but for case counts if it is the only one. Anything else throws a NotFoundError.
 */
#include "admin/member_lookup.h"

#include <string_view>
#include <vector>

#include "admin/admin_error.h"
#include "doorkit/ascii_case.h"
#include "doorkit/cp437.h"

namespace {

bool AllDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

long FindMember(const MemberFileImage& image, const std::string& which) {
  if (AllDigits(which)) {
    // More than six digits are refused before std::stol could overflow and throw an error of its
    // own; the -1 then fails the range test.
    const long n = which.size() > 6 ? -1 : std::stol(which);
    if (n < 1 || n >= image.Count()) {
      FailNotFound(kMemberFileName, "no member number " + which +
                                    (image.Count() > 1 ? " (the members are 1 to " +
                                                             std::to_string(image.Count() - 1) + ")"
                                                       : std::string(" (there are no members)")));
    }
    return n;
  }
  std::vector<long> alike;
  for (long n = 1; n < image.Count(); ++n) {
    const std::string_view name = image.Records[static_cast<std::size_t>(n)].Name.View();
    // The name as stored, or as the shell types it: in UTF-8.
    const std::string utf8 = Cp437ToUtf8(name);
    // Returns even when earlier names matched but for case: with "ANN" in record 2 and "Ann" in
    // record 5, typing "Ann" gives 5.
    if (name == which || utf8 == which) return n;
    if (AsciiSameIgnoringCase(name, which) || AsciiSameIgnoringCase(utf8, which))
      alike.push_back(n);
  }
  if (alike.size() == 1) return alike.front();
  if (alike.empty()) FailNotFound(kMemberFileName, "no member named \"" + which + "\"");
  std::string numbers;
  for (const long n : alike) {
    numbers += ' ';
    numbers += std::to_string(n);
  }
  FailNotFound(kMemberFileName, "several members are named \"" + which + "\" but for case:" + numbers +
                                "; give the number");
}
