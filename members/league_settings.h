// The league of boards this door takes part in, as the sysop set it up in
// pairloom.ini: this board's name and FTN address, the mailer's folders,
// and every other board of the league. The door only reads it; pairnet
// refuses bad settings with their line, and the door then runs as a board
// of its own.
//
//   [board]
//   name = Dragon's Lair
//   address = 21:1/100
//   [mailer]
//   outbound = /var/spool/binkd/outbound
//   inbound = /var/spool/binkd/inbound
//   [boards]
//   21:1/101 = Lonely Hearts
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/settings_file.h"

// An FTN node address, "zone:net/node".
struct FtnAddress {
  std::uint16_t Zone = 0, Net = 0, Node = 0;
};

// "zone:net/node": three numbers of decimal digits only, each 0..65535,
// the zone at least 1. Anything else (a point, a domain, a sign, spaces)
// is refused and `out` is left as it was.
bool ParseFtnAddress(std::string_view text, FtnAddress& out);
// "21:1/100".
std::string FormatFtnAddress(const FtnAddress& a);
bool operator==(const FtnAddress&, const FtnAddress&);

// A board's name: 1 to kMaxBoardName characters, no control bytes.
inline constexpr std::size_t kMaxBoardName = 20;

struct LeagueBoard {
  FtnAddress Address;
  std::string Name;
  int Line = 0;  // its line in the settings file
};

struct LeagueSettings {
  std::string BoardName;            // [board] name
  FtnAddress Address;               // [board] address
  std::string Outbound, Inbound;    // [mailer] outbound, inbound (absolute folders)
  std::vector<LeagueBoard> Boards;  // [boards]: address = name, in the file's order

  // The board of the league at `address`; nullptr for an address that is
  // not one of the other boards.
  const LeagueBoard* BoardAt(const FtnAddress& address) const;
};

enum class LeagueStatus { kNone, kConfigured, kBad };

// kNone: no [boards] section, or one without entries: the door is a board
// of its own (`out` untouched). kConfigured: `out` holds the league.
// kBad: `error` says what is wrong, as "line N: <problem>"; a key missing
// from [board] or [mailer] names its section instead of a line.
//
// Refused: a [board] name or a board's name that is empty, longer than 20
// characters or holds a control byte; an address that is not
// zone:net/node; outbound or inbound not an absolute folder; a key that
// [board] or [mailer] does not know, or one given twice; a board at this
// board's own address; two boards at one address or of one name (ASCII
// case ignored), or a board named as this one.
LeagueStatus ReadLeagueSettings(const SettingsFile& settings, LeagueSettings& out,
                                std::string& error);
