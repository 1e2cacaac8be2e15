#include "members/compatibility.h"

#include <cmath>
#include <cstdlib>

std::int16_t DifferenceTotal(const PersonRecord& a, const PersonRecord& b) {
  std::int16_t total = 0;
  for (int q = 1; q <= MaxQuestion; ++q) {
    total = static_cast<std::int16_t>(total + std::abs(int{a.Answer(q)} - int{b.Answer(q)}));
  }
  return total;
}

std::int32_t ScorePercent(std::int32_t total) {
  const double percent = static_cast<double>(141 - total) / 141.0 * 100.0;
  return static_cast<std::int32_t>(std::round(percent));  // halves away from zero
}
