// Compatibility scoring and the match list of the twelve closest members.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/counted_string.h"
#include "members/league_settings.h"

struct MatchEntry {
  std::int32_t Total = 100000;  // 100000: no member
  // The member's record number; for a member of another board of the
  // league, their number on that board.
  std::int32_t RecordNo = 0;
  // The name as listed; for a member of another board, "Name@Board" cut to
  // the 40 characters of the list's name column.
  CountedString<50> MemberName;
  // 0 for a member of this board; for a member of another board, their
  // place in league.dat when scored (1 for the first record) and their
  // board's address.
  std::int32_t RemoteIndex = 0;
  FtnAddress Board;
};

void ViewCompatible(char gender);
std::int16_t CountUnanswered();
void ShowMatches(char gender);
std::string PadLeft(std::string_view text, std::int16_t width);
std::string PadRight(std::string_view text, std::int16_t width);
