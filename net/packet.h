// The packets the boards of a league swap through the mailer. A packet goes
// from one board to one other and holds the sender's whole snapshot of its
// members (which replaces the one taken before) and the messages the
// sender's callers wrote to members of the addressee's board.
//
// The file is a header line and a body:
//
//   {"format":"pairloom-league","version":1,"body_bytes":N,"crc32":"1a2b3c4d"}\n
//   <N bytes: the body, one JSON object>
//
// The header names the format and its version, the body's exact length and
// the CRC-32 (as zlib computes it) of the body's bytes as they lie in the
// file, so a cut or damaged file is told from a good one before the body is
// parsed. The checksum finds damage, not forgery: who may send is settled
// by the mailer's session passwords and by the sender list of the league.
//
// The body (text in UTF-8, each character one of code page 437's printable
// bytes; every key required, no others allowed):
//
//   {"from":"21:1/100","to":"21:1/101","board":"Dragon's Lair",
//    "sequence":17,"written":"2026-12-25T22:13:00Z",
//    "members":[{"no":5,"name":"Jane Doe","gender":"F","age":"31",
//                "hair":"Red","eye":"Green","skin":"Fair","height":"5'6",
//                "weight":"130","description":"...","answers":"1234...(47)"}],
//    "messages":[{"to_no":7,"to_name":"John Smith","from_name":"Jane Doe",
//                 "lines":["Hello there!"]}]}
//
// A member's phone number never travels: the body has no field for it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "members/league_settings.h"
#include "members/person_record.h"

inline constexpr int kPacketVersion = 1;
// No packet file is larger: a snapshot of the most members a member file
// holds, each field full and every character three bytes of UTF-8, takes
// about 26 MiB, and the messages of one packet are held below 16 MiB.
inline constexpr std::size_t kPacketSizeLimit = 48u << 20;
inline constexpr std::size_t kPacketMessageLimit = 16000;
// The longest texts, in code page 437 bytes.
inline constexpr std::size_t kBoardNameLimit = 20;
inline constexpr std::size_t kMessageNameLimit = 25;
inline constexpr std::size_t kMessageLineLimit = 60;
inline constexpr std::size_t kMessageLinesLimit = 5;

struct PacketMember {
  std::uint16_t No = 0;  // the member's record number on the sending board
  std::string Name, Skin, Height, Weight, Hair, Eye, Age, Description;  // code page 437
  char Gender = 'F';                                                    // 'F' or 'M'
  std::array<std::uint8_t, MaxQuestion> Answers{};                      // 0..4
  bool operator==(const PacketMember&) const = default;
};

struct PacketMessage {
  std::uint16_t ToNo = 0;          // the addressee's record number on the addressee's board
  std::string ToName;              // the addressee's name as the snapshot held it
  std::string FromName;            // the writer, a member of the sending board
  std::vector<std::string> Lines;  // 0 to 5 lines of 1 to 60 characters
  bool operator==(const PacketMessage&) const = default;
};

struct Packet {
  FtnAddress From, To;
  std::string BoardName;  // the sender's own name for itself
  std::uint32_t Sequence = 0;
  std::string Written;  // UTC, "2026-12-25T22:13:00Z"
  std::vector<PacketMember> Members;
  std::vector<PacketMessage> Messages;
  bool operator==(const Packet&) const = default;
};

// The file's bytes. The packet must be one ReadPacket accepts.
std::string WritePacket(const Packet& packet);
// The packet in a file's bytes; none, with the reason, for a file that is
// not a whole, undamaged packet of a version understood here, or one with a
// field out of its range.
std::optional<Packet> ReadPacket(std::string_view bytes, std::string& reason);

// Packet files are named for the sender, the addressee and the sequence
// number, in hex: "pl" + zone, net, node of each (4 digits) + sequence (8
// digits) + ".pln", e.g. "pl001500010064001500010065" "0000002a.pln".
struct PacketName {
  FtnAddress From, To;
  std::uint32_t Sequence = 0;
};
std::string PacketFileName(const PacketName& name);
// The parts of a name exactly as PacketFileName writes it; none otherwise.
std::optional<PacketName> ParsePacketFileName(std::string_view file_name);
