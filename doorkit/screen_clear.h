// How the door clears the caller's screen. A form feed is what the door has
// always sent; terminals of today (xterm, tmux, a Linux telnet) take it for
// a line feed, so the sysop can choose the ANSI sequence instead, or leave
// it to the drop file ([screen] clear in the settings file).
#pragma once

#include <string_view>

#include "doorkit/settings_file.h"

enum class ClearMode {
  kFormFeed,  // a form feed (12), always
  kAnsi,      // ESC [ H ESC [ 2 J: cursor home, erase the screen
  kAuto,      // the ANSI sequence when the drop file says the caller has ANSI, else a form feed
};

inline constexpr std::string_view kFormFeedClear = "\f";
inline constexpr std::string_view kAnsiClear = "\x1b[H\x1b[2J";

// "formfeed", "ansi" or "auto", ASCII case ignored; false for anything else.
bool ParseClearMode(std::string_view text, ClearMode& mode);

// The bytes that clear the screen under `mode` for a caller whose terminal
// does (or does not) know ANSI.
std::string_view ClearScreenBytes(ClearMode mode, bool ansi_terminal);

// Takes the [screen] section of the settings: `mode` gets its clear key
// (formfeed when there is none). False, with `error` = "line N: <problem>"
// and `mode` untouched, for an unknown value or an unknown key there.
bool ReadScreenSettings(const SettingsFile& settings, ClearMode& mode, std::string& error);
