// "league.dat": the members of the other boards of the league, as their
// boards' latest snapshots gave them. Written only by `pairnet import`,
// always whole (a new file written beside it, synced, then renamed over
// it), so a reader holding the file open keeps reading the file it opened,
// and the readers' shared locks never hold the writer up. No header
// record: the file is N whole records; trailing bytes of a partial record
// do not count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string_view>

#include "doorkit/counted_string.h"
#include "doorkit/record_file.h"
#include "doorkit/run_error.h"
#include "members/league_settings.h"
#include "members/person_record.h"

inline constexpr const char* kRemoteMemberFileName = "league.dat";
inline constexpr std::size_t kRemoteMemberRecordSize = 350;

struct RemoteMemberRecord {
  // Phone length 0 and its bytes zero (a phone number never leaves its
  // board); Reserved 0; Gender 'M' or 'F'; answers 0..4.
  PersonRecord Person;
  CountedString<20> BoardName;  // the member's board's name (import gives the [boards] one)
  std::uint8_t Zone[2];         // little-endian: the member's board's address
  std::uint8_t Net[2];
  std::uint8_t Node[2];
  std::uint8_t RemoteNo[2];  // the member's record number on their own board
};

static_assert(sizeof(RemoteMemberRecord) == kRemoteMemberRecordSize);
static_assert(alignof(RemoteMemberRecord) == 1);
static_assert(offsetof(RemoteMemberRecord, Person) == 0);
static_assert(offsetof(RemoteMemberRecord, BoardName) == 321);
static_assert(offsetof(RemoteMemberRecord, Zone) == 342);
static_assert(offsetof(RemoteMemberRecord, Net) == 344);
static_assert(offsetof(RemoteMemberRecord, Node) == 346);
static_assert(offsetof(RemoteMemberRecord, RemoteNo) == 348);

// The 16-bit little-endian fields of the league's files.
inline std::uint16_t ReadLe16(const std::uint8_t (&field)[2]) {
  return static_cast<std::uint16_t>(field[0] | (field[1] << 8));
}
inline void WriteLe16(std::uint8_t (&field)[2], std::uint16_t value) {
  field[0] = static_cast<std::uint8_t>(value & 0xff);
  field[1] = static_cast<std::uint8_t>(value >> 8);
}

// An address kept as three little-endian fields.
inline FtnAddress ReadLe16Address(const std::uint8_t (&zone)[2], const std::uint8_t (&net)[2],
                                  const std::uint8_t (&node)[2]) {
  FtnAddress a;
  a.Zone = ReadLe16(zone);
  a.Net = ReadLe16(net);
  a.Node = ReadLe16(node);
  return a;
}
inline void WriteLe16Address(const FtnAddress& a, std::uint8_t (&zone)[2], std::uint8_t (&net)[2],
                             std::uint8_t (&node)[2]) {
  WriteLe16(zone, a.Zone);
  WriteLe16(net, a.Net);
  WriteLe16(node, a.Node);
}

inline FtnAddress BoardAddressOf(const RemoteMemberRecord& member) {
  return ReadLe16Address(member.Zone, member.Net, member.Node);
}
inline void SetBoardAddress(RemoteMemberRecord& member, const FtnAddress& address) {
  WriteLe16Address(address, member.Zone, member.Net, member.Node);
}
inline std::uint16_t RemoteNoOf(const RemoteMemberRecord& member) {
  return ReadLe16(member.RemoteNo);
}
inline void SetRemoteNo(RemoteMemberRecord& member, std::uint16_t number) {
  WriteLe16(member.RemoteNo, number);
}

// One read of league.dat: the file as it was when opened, through the
// door kit's record file (doorkit/record_file.h), so a pass over it reads
// whole blocks under one shared lock as a pass over the member file does.
// A file that is not there holds no members (no import has run yet); any
// other failure ends the program with the run-time error report. Records
// are numbered from 0.
class RemoteMemberFile {
 public:
  RemoteMemberFile();

  // Whole records in the file; 0 when there is no file.
  long RecordCount() { return file_ ? file_->RecordCount() : 0; }
  void Seek(long index) {
    if (file_) file_->Seek(index);
  }
  // The record at the position, looked at where it lies in the read block
  // (RecordFile::Next); the position moves on by one. Reading at or past
  // RecordCount ends the program with error 100.
  const RemoteMemberRecord& Next();
  void BeginPass() {
    if (file_) file_->BeginPass();
  }
  void Close() {
    if (file_) file_->Close();
    file_.reset();
  }

 private:
  std::optional<RecordFile> file_;
};

inline const RemoteMemberRecord& RemoteMemberFile::Next() {
  if (!file_) RunError(kDiskReadError);
  return *std::launder(reinterpret_cast<const RemoteMemberRecord*>(file_->Next()));
}

// Finds the member of board `address` whose number there is `remote_no`,
// looking first at record `hint` (where a pass met them), then through the
// whole file (an import may have replaced it since). False when the
// file no longer holds them.
bool FindRemoteMember(long hint, const FtnAddress& address, std::uint16_t remote_no,
                      RemoteMemberRecord& out);
