// pairloom: the matchmaking door. The board starts it with the path of the
// door parameter file as the only argument and the caller's line on
// standard input and output. From the sysop's shell, `pairloom --help` and
// `pairloom --version` say what it is and end.
#include <cstdio>
#include <string>
#include <vector>

#include "door/door_run.h"
#include "doorkit/program_version.h"

namespace {

constexpr const char* kUsage =
    "usage: pairloom DROPFILE\n"
    "       pairloom --help | --version\n"
    "The matchmaking door. The board starts it in the door's folder (where\n"
    "people.dat is) with the path of the caller's drop file (CHAIN.TXT,\n"
    "DOOR32.SYS, DOOR.SYS or DORINFOx.DEF) as the only argument and the\n"
    "caller's line as standard input and output. See pairloom(1).\n";

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::printf("pairloom %s\n", kPairloomVersion);
    return 0;
  }
  return RunDoor(args);
}
