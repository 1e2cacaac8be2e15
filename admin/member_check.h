// `pairadmin check [--repair]`: reads the member file and the mailboxes
// and reports every fault, one line each; the repair fixes what is safe to
// fix, after a backup copy, and never renumbers anybody.
#pragma once

#include <ostream>

// Exit status: 0 when nothing (or, after a repair, nothing left) was
// found, 1 otherwise.
int CheckBoard(std::ostream& out, bool repair);
