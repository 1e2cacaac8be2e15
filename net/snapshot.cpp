/*
 * Carries members between three forms: the board's own records, the entries of a packet, and the
 * records of the league file. On the way out, TakeSnapshot walks the member file and lets
 * SnapshotMember turn away whoever may not leave. On the way in, RemoteRecord builds a league
 * record from each entry, and WithSnapshot merges such records with those from ReadLeagueFile into
 * the list that ReplaceLeagueFile stores.
 */
#include "net/snapshot.h"

#include <cstring>

#include "doorkit/ascii_case.h"
#include "doorkit/cp437.h"
#include "members/member_file.h"
#include "members/retired_member.h"
#include "net/net_files.h"

std::optional<PacketMember> SnapshotMember(const PersonRecord& record, long record_no) {
  if (IsRetired(record) || record.Name.Empty()) return std::nullopt;
  const char gender = AsciiUpper(record.Gender);
  if (gender != 'F' && gender != 'M') return std::nullopt;
  PacketMember member;
  member.No = static_cast<std::uint16_t>(record_no);
  member.Gender = gender;
  member.Name = record.Name.Text();
  member.Skin = record.SkinColor.Text();
  member.Height = record.Height.Text();
  member.Weight = record.Weight.Text();
  member.Hair = record.HairColor.Text();
  member.Eye = record.EyeColor.Text();
  member.Age = record.Age.Text();
  member.Description = record.Description.Text();
  // A packet body takes printable characters only, so one bad byte in any of these texts keeps the
  // whole member back, not just that text.
  for (const std::string* text : {&member.Name, &member.Skin, &member.Height, &member.Weight,
                                  &member.Hair, &member.Eye, &member.Age, &member.Description}) {
    if (!IsPrintableCp437(*text)) return std::nullopt;
  }
  for (int q = 1; q <= MaxQuestion; ++q) {
    const std::uint8_t a = record.Answer(q);
    // Questions count from 1 and the array from 0; an answer of 7 goes out as 0.
    member.Answers[q - 1] = a <= 4 ? a : 0;  // as the door clears them at start-up
  }
  return member;
}

std::vector<PacketMember> TakeSnapshot() {
  std::vector<PacketMember> members;
  WithDoorFile(kMemberFileName, [&] {
    MemberFile file;
    const long count = file.RecordCount();
    if (count > 1) file.Seek(1);
    // Record 0 is no member: a count of 4 gives members 1, 2 and 3. The number advances past
    // members that are turned away too, so each entry keeps its true record number, the one
    // messages are addressed to.
    for (long no = 1; no < count; ++no) {
      if (std::optional<PacketMember> member = SnapshotMember(file.Next(), no)) {
        members.push_back(std::move(*member));
      }
    }
    file.Close();
  });
  return members;
}

RemoteMemberRecord RemoteRecord(const PacketMember& member, const FtnAddress& address,
                                std::string_view board_name) {
  RemoteMemberRecord record{};  // every byte 0, the phone's too
  PersonRecord& p = record.Person;
  p.Name.Assign(member.Name);
  p.SkinColor.Assign(member.Skin);
  p.Height.Assign(member.Height);
  p.Weight.Assign(member.Weight);
  p.HairColor.Assign(member.Hair);
  p.EyeColor.Assign(member.Eye);
  p.Age.Assign(member.Age);
  p.Gender = member.Gender;
  p.Description.Assign(member.Description);
  for (int q = 1; q <= MaxQuestion; ++q) p.Answer(q) = member.Answers[q - 1];
  record.BoardName.Assign(board_name);
  SetBoardAddress(record, address);
  SetRemoteNo(record, member.No);
  return record;
}

std::vector<RemoteMemberRecord> ReadLeagueFile() {
  const std::string bytes = ReadWholeFile(kRemoteMemberFileName).value_or("");
  // The division drops a partial record at the end, and the copy below takes whole records only.
  std::vector<RemoteMemberRecord> records(bytes.size() / sizeof(RemoteMemberRecord));
  if (!records.empty())
    std::memcpy(records.data(), bytes.data(), records.size() * sizeof records[0]);
  return records;
}

void ReplaceLeagueFile(const std::vector<RemoteMemberRecord>& records) {
  ReplaceFileWhole(kRemoteMemberFileName,
                   std::string_view(reinterpret_cast<const char*>(records.data()),
                                    records.size() * sizeof(RemoteMemberRecord)));
}

std::vector<RemoteMemberRecord> WithSnapshot(const std::vector<RemoteMemberRecord>& records,
                                             const LeagueSettings& league,
                                             const FtnAddress& address,
                                             const std::vector<RemoteMemberRecord>& snapshot) {
  std::vector<RemoteMemberRecord> result;
  // Walking the league's boards sets the order and drops records of boards no longer listed. With
  // boards A, B, C, old records of A, B, D and a new snapshot from B, the result is A's old
  // records, then B's new ones.
  for (const LeagueBoard& board : league.Boards) {
    if (board.Address == address) {
      result.insert(result.end(), snapshot.begin(), snapshot.end());
      continue;
    }
    for (const RemoteMemberRecord& record : records) {
      if (!(BoardAddressOf(record) == board.Address)) continue;
      result.push_back(record);
      result.back().BoardName.Assign(board.Name);  // as [boards] names it now
    }
  }
  return result;
}
