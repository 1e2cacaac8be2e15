// pairinit: creates the member file "people.dat" in the current directory,
// holding only its header record. An existing member file is replaced.
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "members/member_file.h"

int main() {
  DoorSession.Aborted = false;
  DoorSession.AnsiEnabled = false;
  NewLine();
  WriteLine("Starting initialization.");
  CreateMemberFile();
  WriteLine("Initialization complete.");
  NewLine();
  return 0;
}
