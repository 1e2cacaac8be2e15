// `pairnet export`: one packet for every other board of the league, each
// holding this board's snapshot and the messages waiting for that board's
// members, stored in net/out/ and listed in the mailer's outbound.
#pragma once

#include <ostream>

// How long the node's .bsy file is tried before the packet is left in
// net/out/ for the next export to list.
inline constexpr double kBusyWaitSeconds = 10.0;

// Writes what it did to `out` and what waits to `err` (a packet for a node
// the mailer stayed busy with, messages for a board no longer in
// [boards]); 0, or 1 when damaged queue records were dropped. What waits
// does not make it 1: a later export does it, and the event's import
// (`pairnet export && pairnet import`) must still run. A file problem
// throws NetFileError, a league that is not set up NetRefused.
int RunExport(std::ostream& out, std::ostream& err, double busy_wait_seconds = kBusyWaitSeconds);
