// pairloom: the matchmaking door. The board starts it with the path of the
// door parameter file as the only argument and the caller's line on
// standard input and output.
#include <string>
#include <vector>

#include "door/door_run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return RunDoor(args);
}
