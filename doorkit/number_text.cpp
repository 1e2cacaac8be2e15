/*
 * Reads integers in one pass, building an unsigned magnitude and applying the sign last. The
 * strict conversion reports where it stopped; the lenient one converts again just the part before
 * that position.
 */
#include "doorkit/number_text.h"

bool ConvertInteger(std::string_view text, std::int32_t& value, std::size_t& fail_position) {
  value = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t magnitude = 0;
  bool hex = false;
  if (i < n && text[i] == '$') {
    hex = true;
    ++i;
  }
  const std::size_t digits_start = i;
  for (; i < n; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    if (hex) {
      if (magnitude > 0x0FFFFFFFu) break;  // a ninth significant digit
      magnitude = magnitude * 16 + static_cast<std::uint32_t>(digit);
    } else {
      // Tested before multiplying, so nothing overflows: after 214748364 a 7 is taken and an 8
      // stops, with a minus sign too.
      if (magnitude > (2147483647u - static_cast<std::uint32_t>(digit)) / 10) break;
      magnitude = magnitude * 10 + static_cast<std::uint32_t>(digit);
    }
  }
  if (i < n || i == digits_start) {
    fail_position = i + 1;
    return false;
  }
  value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  return true;
}

std::int16_t TextToInt(std::string_view text) {
  if (text.size() > 80) text = text.substr(0, 80);
  std::int32_t value = 0;
  std::size_t fail_position = 0;
  if (!ConvertInteger(text, value, fail_position)) {
    // "12ab" fails at position 3, so "12" is converted. A lone "-" fails again and leaves the 0
    // set at the start.
    ConvertInteger(text.substr(0, fail_position - 1), value, fail_position);
  }
  // 40000 comes out as -25536.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

std::string IntToText(std::int32_t value) { return std::to_string(value); }
