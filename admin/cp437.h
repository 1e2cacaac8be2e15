// Text of the data files, code page 437, as UTF-8 for the sysop's screen,
// CSV and JSON.
#pragma once

#include <string>
#include <string_view>

// Every byte becomes the character the code page shows for it: 32 to 126
// stay as they are, 128 to 255 become their letters, lines and symbols,
// and the control bytes 1 to 31 and 127 their pictures (so that no byte of
// a stored text reaches a terminal as a control code); 0 becomes a space.
// The result is always valid UTF-8.
std::string Cp437ToUtf8(std::string_view bytes);
