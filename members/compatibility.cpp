/*
 * Adds up how far apart two people's answers lie, question by question, and turns such a total
 * into a percentage. DifferenceTotal uses the SSE2 path where the build has it, the plain loop
 * elsewhere.
 */
#include "members/compatibility.h"

#include <cmath>
#include <cstdlib>

std::int16_t DifferenceTotalPlain(const PersonRecord& a, const PersonRecord& b) {
  int total = 0;
  for (int i = 0; i < MaxQuestion; ++i) {
    total += std::abs(int{a.AnswerBytes[i]} - int{b.AnswerBytes[i]});
  }
  return static_cast<std::int16_t>(total);
}

#ifdef __SSE2__
std::int16_t DifferenceTotalSse2(const PersonRecord& a, const PersonRecord& b) {
  return AnswerDistance(a).To(b);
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
  // A total of 0 gives 100, 47 gives 67 and 141 gives 0; larger totals go negative.
  const double percent = static_cast<double>(141 - total) / 141.0 * 100.0;
  return static_cast<std::int32_t>(std::round(percent));  // halves away from zero
}
