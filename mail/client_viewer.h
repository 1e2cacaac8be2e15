// The Client-Viewer: paging through the members one profile at a time,
// finding one by a piece of the name, mailing the member on the screen.
#pragma once

#include <cstdint>

#include "doorkit/counted_string.h"

void ClientViewer();
// Offers the members whose name holds the typed piece; the chosen record
// number, or 0.
std::int16_t FindPersonByName();
// Y, N or Q.
char AskYesNoQuit();
CountedString<255> UpperText(const CountedString<255>& text);
bool ContainsText(const CountedString<80>& pattern, const CountedString<80>& text);
