// Member files for the tests: records built in memory, "people.dat"
// written from them, and the bytes of a stored record read back by the
// offsets of the record layout (independently of the PersonRecord struct).
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "members/person_record.h"
#include "tests/support/door_test_support.h"

inline constexpr std::size_t kRecordBytes = 321;

inline PersonRecord MakeMember(std::string_view name, char gender = 'F') {
  PersonRecord r{};
  r.Name.Assign(name);
  r.Gender = gender;
  return r;
}

inline void SetAllAnswers(PersonRecord& r, std::uint8_t value, int first = 1, int last = 47) {
  for (int q = first; q <= last; ++q) r.Answer(q) = value;
}

// The bytes of a record of the member or the question file, as stored.
template <typename Record>
std::string RecordBytes(const Record& r) {
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// A header record as the initializer writes it: byte 320 is 1.
inline std::string HeaderBytes() {
  std::string header(kRecordBytes, '\0');
  header[320] = 1;
  return header;
}

// The bytes of a member file holding the header and then `members` as
// records 1, 2, ...
inline std::string MemberFileBytes(const std::vector<PersonRecord>& members) {
  std::string bytes = HeaderBytes();
  for (const PersonRecord& r : members) bytes += RecordBytes(r);
  return bytes;
}

// "people.dat" holding the header and then `members` as records 1, 2, ...,
// each with the empty mailbox that registration gives a member.
inline void WriteMemberFile(const WorkFolder& folder, const std::vector<PersonRecord>& members) {
  folder.Write("people.dat", MemberFileBytes(members));
  for (std::size_t n = 1; n <= members.size(); ++n) {
    folder.Write("dlog" + std::to_string(n) + ".dat", "");
  }
}

// One stored record, read by the offsets of the layout table.
struct StoredRecord {
  std::string bytes;  // exactly 321 bytes, or empty when the record is missing

  bool Present() const { return bytes.size() == kRecordBytes; }
  // The counted text at `offset` of a field of `capacity`; a length byte
  // above the capacity is reported as such so a test can see it.
  std::string Text(std::size_t offset, std::size_t capacity) const {
    const std::size_t length = static_cast<unsigned char>(bytes[offset]);
    if (length > capacity) return "<length " + std::to_string(length) + ">";
    return bytes.substr(offset + 1, length);
  }
  std::string Name() const { return Text(0, 40); }
  std::string Phone() const { return Text(41, 40); }
  std::string SkinColor() const { return Text(82, 40); }
  std::string Height() const { return Text(123, 10); }
  std::string Weight() const { return Text(134, 10); }
  std::string HairColor() const { return Text(145, 10); }
  std::string EyeColor() const { return Text(156, 10); }
  std::string Age() const { return Text(167, 10); }
  char Gender() const { return bytes[178]; }
  std::string Description() const { return Text(179, 80); }
  int Answer(int i) const { return static_cast<unsigned char>(bytes[259 + i]); }
  int Reserved() const { return static_cast<unsigned char>(bytes[320]); }
};

inline StoredRecord RecordAt(const std::string& file, std::size_t n) {
  StoredRecord r;
  if (file.size() >= (n + 1) * kRecordBytes) r.bytes = file.substr(n * kRecordBytes, kRecordBytes);
  return r;
}
