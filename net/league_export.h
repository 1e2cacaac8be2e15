// `pairnet export`: one packet for every other board of the league, each
// holding this board's snapshot and the messages waiting for that board's
// members, stored in net/out/ and listed in the mailer's outbound.
#pragma once

#include <ostream>

// How long the node's .bsy file is tried before the packet is left in
// net/out/ for the next export to list.
inline constexpr double kBusyWaitSeconds = 10.0;

// Writes what it did to `out` and what it left undone to `err`; 0 when all
// was done, 1 when something was left (a busy node, damaged queue records,
// messages for boards not in the league). A file problem throws
// NetFileError, a league that is not set up NetRefused.
int RunExport(std::ostream& out, std::ostream& err, double busy_wait_seconds = kBusyWaitSeconds);
