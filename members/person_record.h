// The member record, 321 bytes, exactly as it lies in "people.dat". Record
// 0 of the file is the header; members are records 1 to count - 1, in the
// order in which they registered, and keep their number for good.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "doorkit/counted_string.h"

inline constexpr const char* kMemberFileName = "people.dat";
inline constexpr std::size_t kPersonRecordSize = 321;
inline constexpr int kAnswerCount = 60;
// Only questions 1 to MaxQuestion are asked, counted as unanswered and
// scored, although the record has room for kAnswerCount answers.
inline constexpr int MaxQuestion = 47;
// Record numbers are 16-bit: the header and at most 32 766 members.
inline constexpr long kMaxRecords = 32767;

struct PersonRecord {
  CountedString<40> Name;
  CountedString<40> Phone;
  CountedString<40> SkinColor;
  CountedString<10> Height;
  CountedString<10> Weight;
  CountedString<10> HairColor;
  CountedString<10> EyeColor;
  CountedString<10> Age;
  char Gender;
  CountedString<80> Description;
  std::uint8_t AnswerBytes[kAnswerCount];  // answer i (1..60) is AnswerBytes[i - 1]
  std::uint8_t Reserved;                   // 0 for members, 1 in the header

  // Answers are numbered 1..60: 0 is unanswered, 1 to 4 the chosen choice.
  std::uint8_t& Answer(int i) { return AnswerBytes[i - 1]; }
  std::uint8_t Answer(int i) const { return AnswerBytes[i - 1]; }
};

// True when the record's Name is exactly `name` (same length, same
// characters); the length byte is compared first, the slack bytes never.
inline bool HasName(const PersonRecord& record, std::string_view name) {
  return record.Name.Length == name.size() &&
         std::memcmp(record.Name.Chars, name.data(), name.size()) == 0;
}

// Where record `record_no` begins in the member file.
inline off_t PersonRecordOffset(long record_no) {
  return static_cast<off_t>(record_no) * static_cast<off_t>(kPersonRecordSize);
}

// A header record: byte 320 is 1, the rest zero.
using HeaderRecord = PersonRecord;

static_assert(sizeof(PersonRecord) == kPersonRecordSize);
static_assert(offsetof(PersonRecord, Name) == 0);
static_assert(offsetof(PersonRecord, Phone) == 41);
static_assert(offsetof(PersonRecord, SkinColor) == 82);
static_assert(offsetof(PersonRecord, Height) == 123);
static_assert(offsetof(PersonRecord, Weight) == 134);
static_assert(offsetof(PersonRecord, HairColor) == 145);
static_assert(offsetof(PersonRecord, EyeColor) == 156);
static_assert(offsetof(PersonRecord, Age) == 167);
static_assert(offsetof(PersonRecord, Gender) == 178);
static_assert(offsetof(PersonRecord, Description) == 179);
static_assert(offsetof(PersonRecord, AnswerBytes) == 260);
static_assert(offsetof(PersonRecord, Reserved) == 320);
