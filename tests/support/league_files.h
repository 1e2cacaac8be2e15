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

// The bytes of a queued message, laid out by hand from the record's
// offsets (independently of the OutgoingMessage struct):
// `address_and_number` is the eight bytes of zone, net, node and number.
inline std::string OutgoingMessageBytes(const std::string& address_and_number,
                                        const std::string& to, const std::string& from,
                                        const std::vector<std::string>& lines) {
  std::string r(370, '\0');
  r.replace(0, 4, "PLM1");
  r.replace(4, 8, address_and_number);
  r[12] = static_cast<char>(to.size());
  r.replace(13, to.size(), to);
  r[38] = static_cast<char>(from.size());
  r.replace(39, from.size(), from);
  r[64] = static_cast<char>(lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    r[65 + 61 * i] = static_cast<char>(lines[i].size());
    r.replace(66 + 61 * i, lines[i].size(), lines[i]);
  }
  return r;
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
