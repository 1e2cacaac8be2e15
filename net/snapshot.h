// This board's side of a league: the members that go out in a snapshot,
// and the snapshots of the other boards as the door reads them in
// "league.dat".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "members/league_settings.h"
#include "members/person_record.h"
#include "members/remote_member.h"
#include "net/packet.h"

// The member as a snapshot shows them; none for a member who never leaves
// the board: a retired one, one whose gender is not M or F (after
// upper-casing), one without a name, or one whose texts hold a control
// byte. The phone number is never taken.
std::optional<PacketMember> SnapshotMember(const PersonRecord& record, long record_no);
// Every member of "people.dat" that goes out.
std::vector<PacketMember> TakeSnapshot();

// The record "league.dat" holds for a member of the board at `address`.
RemoteMemberRecord RemoteRecord(const PacketMember& member, const FtnAddress& address,
                                std::string_view board_name);

// The records of "league.dat" (none when it is missing; a partial record at
// its end does not count).
std::vector<RemoteMemberRecord> ReadLeagueFile();
// Replaces "league.dat" whole with `records`.
void ReplaceLeagueFile(const std::vector<RemoteMemberRecord>& records);
// The records after the board at `address` sent a new snapshot: those of
// the boards still in the league in [boards] order, each board's in the
// order its snapshot gave them, the board's old ones replaced.
std::vector<RemoteMemberRecord> WithSnapshot(const std::vector<RemoteMemberRecord>& records,
                                             const LeagueSettings& league,
                                             const FtnAddress& address,
                                             const std::vector<RemoteMemberRecord>& snapshot);
