// pairinit: creates the member file "people.dat" in the current directory,
// holding only its header record. A member file that holds members is
// replaced only when the sysop says --force, and then only after a dated
// backup copy of it is written.
#include <string>
#include <string_view>

#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "members/member_file.h"

namespace {

constexpr int kRefused = 1;
constexpr int kUsageError = 2;

void ShowUsage() {
  WriteLine("usage: pairinit [--force]");
  WriteLine("Creates the member file people.dat in the current folder, holding only");
  WriteLine("its header record. A member file that holds members is left alone unless");
  WriteLine("--force is given; then a dated backup copy of it is kept first.");
}

std::string Members(long count) {
  return std::to_string(count) + (count == 1 ? " member" : " members");
}

}  // namespace

int main(int argc, char** argv) {
  DoorSession.Aborted = false;
  DoorSession.AnsiEnabled = false;
  const bool force = argc == 2 && std::string_view(argv[1]) == "--force";
  if (argc > 1 && !force) {
    ShowUsage();
    return kUsageError;
  }
  NewLine();
  WriteLine("Starting initialization.");
  const MemberFileInit init = InitializeMemberFile(force);
  if (!init.Replaced) {
    WriteLine("people.dat holds " + Members(init.Members) + ": nothing was changed.");
    WriteLine("To erase them, run \"pairinit --force\": it keeps a backup copy first.");
    NewLine();
    return kRefused;
  }
  if (!init.Backup.empty()) {
    WriteLine("The " + Members(init.Members) + " of people.dat are kept in " + init.Backup + ".");
  }
  WriteLine("Initialization complete.");
  NewLine();
  return 0;
}
