// How far two members' answers lie apart, and that distance as a
// percentage. Only questions 1 to MaxQuestion count.
#pragma once

#include <cstdint>

#include "members/person_record.h"

// Sum over questions 1..MaxQuestion of |a - b|; an unanswered question counts as 0.
// 0 to 188 for answers of 0 to 4; lower is more compatible. Uses the SSE2
// form where the processor has it, the plain one elsewhere.
std::int16_t DifferenceTotal(const PersonRecord& a, const PersonRecord& b);

// The two forms of DifferenceTotal, which agree for every pair of records.
std::int16_t DifferenceTotalPlain(const PersonRecord& a, const PersonRecord& b);
#ifdef __SSE2__
std::int16_t DifferenceTotalSse2(const PersonRecord& a, const PersonRecord& b);
#endif

// (141 - total) / 141 * 100, rounded half away from zero: 100 for 0, 0 for
// 141, -33 for 188.
std::int32_t ScorePercent(std::int32_t total);
