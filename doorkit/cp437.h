// Text of the data files, code page 437, as UTF-8 for the sysop's screen,
// CSV and JSON and for the packets boards of a league swap, and back.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Every byte becomes the character the code page shows for it: 32 to 126
// stay as they are, 128 to 255 become their letters, lines and symbols,
// and the control bytes 1 to 31 and 127 their pictures (so that no byte of
// a stored text reaches a terminal as a control code); 0 becomes a space.
// The result is always valid UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);

// True when every byte is printable in the code page: 32 to 126 and 128
// to 255, no control byte (0 to 31, 127).
bool IsPrintableCp437(std::string_view bytes);

// UTF-8 back to code page 437, for text that must be printable: each
// character must be the one the code page shows for a byte 32 to 126 or
// 128 to 255. Invalid UTF-8, a character the code page lacks, and the
// pictures of the control bytes give none.
std::optional<std::string> Utf8ToPrintableCp437(std::string_view utf8);
