// `pairnet import`: every packet of ours in the mailer's secure inbound,
// validated and filed, or refused and moved to net/bad/ with its reason.
//
// A packet is refused when it is not a whole, undamaged packet of a version
// understood here, when a field is out of its range, when its sender is not
// in [boards] or it is addressed to another board, when its name does not
// match its contents, or when its sequence number is not above the newest
// taken from that board. Nothing of a refused packet is filed.
//
// A good packet is filed in steps that each leave whole files behind:
// "league.dat" is replaced whole with the new snapshot, then net/state
// takes the sequence number and notes the filing; each message is then
// appended to its addressee's mailbox and counted in net/state; last the
// packet leaves the inbound. A run stopped anywhere (a crash, a full disk)
// leaves the files as they were before the step, and the next run goes on
// where it stopped: a packet whose filing was under way delivers the rest
// of its messages.
#pragma once

#include <ostream>

// 0 when every packet was filed, 1 when any was refused (each reason on
// `err`). A file problem throws NetFileError, a league that is not set up
// NetRefused.
int RunImport(std::ostream& out, std::ostream& err);
