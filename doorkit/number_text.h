// The conversions between numbers and text that every screen uses: the
// lenient TextToInt for what the caller types, IntToText for every number
// shown or put into a file name, and the plain integer conversion beneath
// them (also used for the parameter file's numbers).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The plain integer conversion: leading spaces, an optional sign, decimal
// digits or '$' and hexadecimal digits, using the whole text. On failure
// gives false and the 1-based position of the first unusable character
// (one past the end when the text ends too early).
bool ConvertInteger(std::string_view text, std::int32_t& value, std::size_t& fail_position);

// Lenient text to 16-bit number: the longest usable beginning counts,
// nothing usable gives 0, the result is the low 16 bits.
std::int16_t TextToInt(std::string_view text);

std::string IntToText(std::int32_t value);
