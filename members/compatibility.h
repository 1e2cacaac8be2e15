// How far two members' answers lie apart, and that distance as a
// percentage. Only questions 1 to MaxQuestion count.
#pragma once

#include <cstdint>

#include "members/person_record.h"

// Sum over questions 1..MaxQuestion of |a - b|; an unanswered question counts as 0.
// 0 to 188; lower is more compatible.
std::int16_t DifferenceTotal(const PersonRecord& a, const PersonRecord& b);

// (141 - total) / 141 * 100, rounded half away from zero: 100 for 0, 0 for
// 141, -33 for 188.
std::int32_t ScorePercent(std::int32_t total);
