// A board of a league for the in-process tests of pairnet: the door's
// folder is the test's work folder, with the mailer's outbound and secure
// inbound inside it, a settings file naming the other boards, and helpers
// for the files pairnet reads and writes.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "mail/outgoing_mail.h"
#include "members/league_settings.h"
#include "members/remote_member.h"
#include "net/packet.h"
#include "tests/support/door_test_support.h"
#include "tests/support/member_files.h"

inline const FtnAddress kBoardA{21, 1, 100};
inline const FtnAddress kBoardB{21, 1, 101};
inline const FtnAddress kBoardC{21, 1, 102};

struct LeagueFolder {
  // This board is B, "Lonely Hearts"; A ("Dragon's Lair") and C ("Night
  // Owl") are the others.
  LeagueFolder() {
    std::filesystem::create_directories(folder.Path() + "/out");
    std::filesystem::create_directories(folder.Path() + "/in");
    folder.Write("pairloom.ini",
                 "[board]\nname = Lonely Hearts\naddress = 21:1/101\n"
                 "[mailer]\noutbound = " +
                     Outbound() + "\ninbound = " + Inbound() +
                     "\n[boards]\n21:1/100 = Dragon's Lair\n21:1/102 = Night Owl\n");
  }
  std::string Outbound() const { return folder.Path() + "/out"; }
  std::string Inbound() const { return folder.Path() + "/in"; }
  // Names in a folder under the work folder, sorted.
  std::vector<std::string> Names(const std::string& sub) const {
    std::vector<std::string> names;
    if (!folder.Exists(sub)) return names;
    for (const auto& e : std::filesystem::directory_iterator(folder.Path() + "/" + sub)) {
      names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  WorkFolder folder;
};

// A member of a packet's snapshot.
inline PacketMember SnapshotEntry(std::uint16_t no, const std::string& name, char gender,
                                  std::uint8_t answers = 2) {
  PacketMember m;
  m.No = no;
  m.Name = name;
  m.Gender = gender;
  m.Age = "30";
  m.Description = "Likes long walks.";
  m.Answers.fill(answers);
  return m;
}

// A packet from `from` to this board (B).
inline Packet PacketFrom(const FtnAddress& from, std::uint32_t sequence,
                         std::vector<PacketMember> members,
                         std::vector<PacketMessage> messages = {}) {
  Packet p;
  p.From = from;
  p.To = kBoardB;
  p.BoardName = "Somebody Else";
  p.Sequence = sequence;
  p.Written = "2026-12-25T20:00:00Z";
  p.Members = std::move(members);
  p.Messages = std::move(messages);
  return p;
}

inline std::string PacketFileNameOf(const Packet& p) {
  return PacketFileName({p.From, p.To, p.Sequence});
}

// A record of the outgoing queue as the door appends it.
inline std::string QueueRecord(const FtnAddress& to, std::uint16_t to_no,
                               const std::string& to_name, const std::string& from_name,
                               const std::vector<std::string>& lines) {
  RemoteMemberRecord addressee{};
  addressee.Person.Name.Assign(to_name);
  SetBoardAddress(addressee, to);
  SetRemoteNo(addressee, to_no);
  const OutgoingMessage m = MakeOutgoingMessage(addressee, from_name, lines);
  return std::string(reinterpret_cast<const char*>(&m), sizeof m);
}

// One record of league.dat, read by the offsets of its layout.
struct StoredRemote {
  std::string bytes;  // 350 bytes
  StoredRecord Person() const { return StoredRecord{bytes.substr(0, 321)}; }
  std::string BoardName() const {
    return bytes.substr(322, static_cast<unsigned char>(bytes[321]));
  }
  int Field(std::size_t offset) const {
    return static_cast<unsigned char>(bytes[offset]) | static_cast<unsigned char>(bytes[offset + 1])
                                                           << 8;
  }
  std::string Address() const {
    return std::to_string(Field(342)) + ":" + std::to_string(Field(344)) + "/" +
           std::to_string(Field(346));
  }
  int RemoteNo() const { return Field(348); }
};

inline std::vector<StoredRemote> StoredRemotes(const std::string& file) {
  std::vector<StoredRemote> records;
  for (std::size_t at = 0; at + 350 <= file.size(); at += 350)
    records.push_back({file.substr(at, 350)});
  return records;
}
