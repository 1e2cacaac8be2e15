// Compatibility scoring and the match list of the twelve closest members.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/counted_string.h"

struct MatchEntry {
  std::int32_t Total = 100000;  // 100000: no member
  std::int32_t RecordNo = 0;
  CountedString<50> MemberName;
};

void ViewCompatible(char gender);
std::int16_t CountUnanswered();
void ShowMatches(char gender);
std::string PadLeft(std::string_view text, std::int16_t width);
std::string PadRight(std::string_view text, std::int16_t width);
