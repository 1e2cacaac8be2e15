// Text already in memory: the part a reader sees (up to the first Ctrl-Z)
// and its lines, ended the way drop files and mailboxes from any system end
// them: at CR LF, at CR alone or at LF alone.
#pragma once

#include <string_view>
#include <vector>

// Ctrl-Z ends a text file for every reader of the door's files.
inline constexpr char kCtrlZ = 26;

// The bytes before the first Ctrl-Z (26), which ends a text file for every
// reader; all of them when there is none.
std::string_view TextBeforeCtrlZ(std::string_view bytes);

// The lines of `text`, without their ends; a last line without an end
// counts, an empty text has none.
std::vector<std::string_view> SplitLines(std::string_view text);
