#include "members/compatibility.h"

#include <cmath>
#include <cstdlib>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

std::int16_t DifferenceTotalPlain(const PersonRecord& a, const PersonRecord& b) {
  int total = 0;
  for (int i = 0; i < MaxQuestion; ++i) {
    total += std::abs(int{a.AnswerBytes[i]} - int{b.AnswerBytes[i]});
  }
  return static_cast<std::int16_t>(total);
}

#ifdef __SSE2__
// Three 16-byte loads cover answers 1 to 48 (the record goes on past them);
// answer 48 is masked off in both. psadbw sums the absolute byte differences
// of each 8-byte half into a 64-bit lane.
std::int16_t DifferenceTotalSse2(const PersonRecord& a, const PersonRecord& b) {
  static_assert(MaxQuestion == 47 && kAnswerCount >= 48);
  const auto load = [](const PersonRecord& r, int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.AnswerBytes + 16 * i));
  };
  const __m128i first_47 = _mm_srli_si128(_mm_set1_epi8(-1), 1);  // bytes 0..14 of the third load
  __m128i sum = _mm_sad_epu8(load(a, 0), load(b, 0));
  sum = _mm_add_epi64(sum, _mm_sad_epu8(load(a, 1), load(b, 1)));
  sum = _mm_add_epi64(
      sum, _mm_sad_epu8(_mm_and_si128(load(a, 2), first_47), _mm_and_si128(load(b, 2), first_47)));
  const int low = _mm_cvtsi128_si32(sum);
  const int high = _mm_cvtsi128_si32(_mm_unpackhi_epi64(sum, sum));
  return static_cast<std::int16_t>(low + high);
}
#endif

std::int16_t DifferenceTotal(const PersonRecord& a, const PersonRecord& b) {
#ifdef __SSE2__
  return DifferenceTotalSse2(a, b);
#else
  return DifferenceTotalPlain(a, b);
#endif
}

std::int32_t ScorePercent(std::int32_t total) {
  const double percent = static_cast<double>(141 - total) / 141.0 * 100.0;
  return static_cast<std::int32_t>(std::round(percent));  // halves away from zero
}
