// "league-out.dat": the queue of messages that callers sent to members of
// other boards of the league, waiting for `pairnet export`. The door
// appends one whole record per message; export takes records from the
// front under the same exclusive lock on the whole file, and removes only
// those it has safely packed. No header: the file is N whole records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/counted_string.h"
#include "members/league_settings.h"
#include "members/remote_member.h"

inline constexpr const char* kOutgoingMailFileName = "league-out.dat";
inline constexpr std::size_t kOutgoingMessageSize = 370;
inline constexpr std::string_view kOutgoingMagic = "PLM1";
inline constexpr int kMaxMessageLines = 5;

struct OutgoingMessage {
  char Magic[4];                          // "PLM1"
  std::uint8_t Zone[2], Net[2], Node[2];  // the addressee's board, little-endian
  std::uint8_t ToNo[2];                   // the addressee's record number on that board
  CountedString<25> ToName;               // the addressee's name as the snapshot held it
  CountedString<25> FromName;             // the sending caller's name (this board's member)
  std::uint8_t LineCount;                 // 0..5
  // The message lines as typed (1 to 60 characters each), without the ten
  // spaces the mailbox block puts before them.
  CountedString<60> Lines[kMaxMessageLines];
};

static_assert(sizeof(OutgoingMessage) == kOutgoingMessageSize);
static_assert(alignof(OutgoingMessage) == 1);
static_assert(offsetof(OutgoingMessage, Magic) == 0);
static_assert(offsetof(OutgoingMessage, Zone) == 4);
static_assert(offsetof(OutgoingMessage, Net) == 6);
static_assert(offsetof(OutgoingMessage, Node) == 8);
static_assert(offsetof(OutgoingMessage, ToNo) == 10);
static_assert(offsetof(OutgoingMessage, ToName) == 12);
static_assert(offsetof(OutgoingMessage, FromName) == 38);
static_assert(offsetof(OutgoingMessage, LineCount) == 64);
static_assert(offsetof(OutgoingMessage, Lines) == 65);

// The record of a message from `from_name` to `to`, every byte not given
// by a field zero. At most five lines are kept, each cut to 60
// characters; empty lines are left out (the mailbox block has none).
OutgoingMessage MakeOutgoingMessage(const RemoteMemberRecord& to, std::string_view from_name,
                                    const std::vector<std::string>& lines);

FtnAddress AddresseeBoard(const OutgoingMessage& message);

// Appends the message to the queue as one whole record, in one write,
// under an exclusive lock on the whole file, creating the file when it is
// absent. The record lands at the end of the whole records (over the
// bytes of a partial one, should any be there). A write that fails
// part-way leaves the file as it was and ends the program with the
// run-time error 101.
void QueueOutgoingMessage(const OutgoingMessage& message);
