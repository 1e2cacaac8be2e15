// Length-prefixed text of a fixed capacity, laid out as it is stored in the
// data files: one length byte followed by the character bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t Capacity>
struct CountedString {
  static_assert(Capacity >= 1 && Capacity <= 255, "a length byte holds 0..255");

  std::uint8_t Length = 0;
  char Chars[Capacity] = {};

  static constexpr std::size_t kCapacity = Capacity;

  // The counted text. A length byte above the capacity (possible only in a
  // damaged file) is taken as the capacity, so nothing reads past the field.
  std::size_t Size() const { return Length > Capacity ? Capacity : Length; }
  std::string_view View() const { return std::string_view(Chars, Size()); }
  std::string Text() const { return std::string(View()); }
  bool Empty() const { return Size() == 0; }

  // Keeps the first Capacity characters of the text. The bytes after the new
  // length are left as they are: they carry no meaning.
  void Assign(std::string_view text) {
    const std::size_t n = text.size() < Capacity ? text.size() : Capacity;
    if (n > 0) std::memcpy(Chars, text.data(), n);
    Length = static_cast<std::uint8_t>(n);
  }
  CountedString& operator=(std::string_view text) {
    Assign(text);
    return *this;
  }
};

static_assert(sizeof(CountedString<40>) == 41);
static_assert(sizeof(CountedString<80>) == 81);
static_assert(alignof(CountedString<10>) == 1);
