// League files for the tests: members of other boards built in memory,
// "league.dat" written from them, and a pairloom.ini that sets up a league.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "members/league_settings.h"
#include "members/remote_member.h"
#include "tests/support/member_files.h"

inline FtnAddress Address(std::uint16_t zone, std::uint16_t net, std::uint16_t node) {
  FtnAddress a;
  a.Zone = zone;
  a.Net = net;
  a.Node = node;
  return a;
}

// A member of board `board` at `address`, number `remote_no` there, as
// pairnet import files them: no phone, Reserved 0, every other byte zero.
inline RemoteMemberRecord MakeRemoteMember(std::string_view name, char gender,
                                           std::string_view board, const FtnAddress& address,
                                           std::uint16_t remote_no) {
  RemoteMemberRecord r{};
  r.Person = MakeMember(name, gender);
  r.BoardName.Assign(board);
  SetBoardAddress(r, address);
  SetRemoteNo(r, remote_no);
  return r;
}

inline std::string LeagueFileBytes(const std::vector<RemoteMemberRecord>& members) {
  std::string bytes;
  for (const RemoteMemberRecord& r : members) bytes += RecordBytes(r);
  return bytes;
}

// This board, "Dragon's Lair" at 21:1/100, in a league with "Lonely
// Hearts" at 21:1/101 and "Night Owl" at 21:1/102.
inline const char* const kLeagueIni =
    "[board]\r\n"
    "name = Dragon's Lair\r\n"
    "address = 21:1/100\r\n"
    "[mailer]\r\n"
    "outbound = /var/spool/binkd/outbound\r\n"
    "inbound = /var/spool/binkd/inbound\r\n"
    "[boards]\r\n"
    "21:1/101 = Lonely Hearts\r\n"
    "21:1/102 = Night Owl\r\n";
inline const FtnAddress kLonelyHearts = Address(21, 1, 101);
inline const FtnAddress kNightOwl = Address(21, 1, 102);
