// One run of the door, from greeting to goodbye.
#pragma once

#include <string>
#include <vector>

// The whole run; `args` are the command-line arguments after the program
// name. Returns the exit code.
int RunDoor(const std::vector<std::string>& args);
