// Upper-casing the way the door and its tools compare names, keys and
// drop-file names: ASCII letters only, every other byte (code page 437
// letters included) as it is, whatever the locale.
#pragma once

#include <cstddef>
#include <string_view>

inline char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

// The same text but for the case of ASCII letters.
inline bool AsciiSameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}
