// How far two members' answers lie apart, and that distance as a
// percentage. Only questions 1 to MaxQuestion count.
#pragma once

#include <cstdint>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// DifferenceTotal of one member against many (the scoring passes): the
// first member's answers are taken once, and each total is worked out in
// place, without a call.
class AnswerDistance {
 public:
#ifdef __SSE2__
  // Three 16-byte loads cover answers 1 to 48 (the record goes on past
  // them); answer 48 is masked off in both. psadbw sums the absolute byte
  // differences of each 8-byte half into a 64-bit lane.
  explicit AnswerDistance(const PersonRecord& from)
      : first_(Load(from, 0)),
        second_(Load(from, 1)),
        third_(_mm_and_si128(Load(from, 2), FirstFifteen())) {}
  std::int16_t To(const PersonRecord& other) const {
    __m128i sum = _mm_sad_epu8(first_, Load(other, 0));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(second_, Load(other, 1)));
    sum = _mm_add_epi64(sum, _mm_sad_epu8(third_, _mm_and_si128(Load(other, 2), FirstFifteen())));
    const int low = _mm_cvtsi128_si32(sum);
    const int high = _mm_cvtsi128_si32(_mm_unpackhi_epi64(sum, sum));
    return static_cast<std::int16_t>(low + high);
  }

 private:
  static_assert(MaxQuestion == 47 && kAnswerCount >= 48);
  static __m128i Load(const PersonRecord& r, int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.AnswerBytes + 16 * i));
  }
  static __m128i FirstFifteen() { return _mm_srli_si128(_mm_set1_epi8(-1), 1); }
  __m128i first_, second_, third_;
#else
  explicit AnswerDistance(const PersonRecord& from) : from_(from) {}
  std::int16_t To(const PersonRecord& other) const { return DifferenceTotalPlain(from_, other); }

 private:
  const PersonRecord& from_;
#endif
};

// (141 - total) / 141 * 100, rounded half away from zero: 100 for 0, 0 for
// 141, -33 for 188.
std::int32_t ScorePercent(std::int32_t total);
