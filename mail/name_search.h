// The Client-Viewer's search by a piece of a member's name, with its
// yes/no/quit prompt and its two text helpers.
#pragma once

#include <cstdint>

#include "doorkit/counted_string.h"

// Offers the members whose name holds the typed piece; the chosen record
// number, or 0.
std::int16_t FindPersonByName();
// Y, N or Q.
char AskYesNoQuit();
CountedString<255> UpperText(const CountedString<255>& text);
bool ContainsText(const CountedString<80>& pattern, const CountedString<80>& text);
