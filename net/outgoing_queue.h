// The messages the door's callers wrote to members of other boards, as
// export takes them from "league-out.dat". The door appends whole records
// under an exclusive lock on the whole file; export reads them under the
// same lock, lets it go while it writes the packets, and as soon as each packet
// is stored takes the lock again and marks exactly the records in it as
// sent (their Magic "PLM1" becomes "PLM0", one small write each). When no
// record is left unsent, the file is emptied. A crash between storing a
// packet and marking its records sends those messages again with the next
// packet; none is ever lost.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "mail/outgoing_mail.h"
#include "members/league_settings.h"
#include "net/packet.h"

struct QueuedMessage {
  long Index = 0;  // the record's place in the file
  FtnAddress To;
  PacketMessage Message;
};

struct OutgoingQueue {
  std::vector<QueuedMessage> Waiting;  // unsent, well-formed records, in order
  std::vector<long> Damaged;           // unsent records that are not a message
};

// The message a queue record holds; none for a damaged record (a line count
// above 5, an empty or unprintable name or line, a record number out of
// range, an address of zone 0).
std::optional<QueuedMessage> QueuedMessageOf(const OutgoingMessage& record, long index);

// The unsent records, read under the exclusive lock; an empty queue when
// the file does not exist.
OutgoingQueue ReadOutgoingQueue();
// Marks the records as sent under the exclusive lock, and empties the file
// when every record in it is sent or damaged.
void MarkSent(const std::vector<long>& indexes);
