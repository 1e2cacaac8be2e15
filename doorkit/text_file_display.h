// Showing a text file to the caller: every line word-wrapped to the
// caller's screen width, ^C control codes dropped, and the caller able to
// stop (space, Ctrl-C, Ctrl-K, Ctrl-N, Ctrl-X) or pause (Ctrl-S, P) the
// display while it runs.
//
// A screen width below 2 leaves no room to wrap into; such a width is taken
// as 80.
#pragma once

#include <string>
#include <string_view>

void ShowTextFile(std::string_view file_name);
// Shows text read beforehand from a file (its bytes as stored), the same
// way.
void ShowText(std::string_view bytes);
// One line of a text that the caller reads itself (a mailbox read block by
// block), at most 80 characters without its line end, shown as the
// display shows each line of a file; the caller resets DisplayStopped
// first, stops once it is set, and ends with NewLine as the display does.
void ShowTextLine(std::string line);
// What the display shows for a file it cannot open.
void ShowFileNotFound();

// Set by a stop key; belongs to one ShowTextFile call.
extern bool DisplayStopped;
