// The drop file a board writes for the door: which of the common layouts it
// is, and the caller's values in it. Reading is a pure function over the
// file's name and bytes; opening the file and acting on the result is the
// door session's business.
//
// The layout comes from the file's base name, case-insensitive:
//   DOOR32.SYS    11 lines: name line 7 (line 6 when 7 is empty), minutes line 9
//   DOOR.SYS      whose line 1 is a port ("COM" digits, ":" or not): 52 lines (or the
//                 31-line short form): name line 36 (line 10 when 36 is
//                 empty), seconds line 18 (minutes line 19 when 18 is empty)
//   DORINFOx.DEF  13 lines: name lines 7 + " " + 8, minutes line 12
//   anything else CHAIN.TXT, 19 lines: name line 2, gender line 6, width
//                 line 9, seconds line 16, log file lines 17 + 19 (with a
//                 '/' between them unless 17 ends in '/' or '\')
// In every layout a line ends at CR LF, CR or LF, a Ctrl-Z or the physical
// end ends the file, and a missing line reads as empty. Only CHAIN.TXT
// carries a gender letter, a screen width and a log file; the others get
// width 80 and, when their time left is missing or not positive, one hour.
// A gender letter other than M or F (in either case) is kept as written but
// counts as none: GenderUnknown, and the door asks. A name
// that holds a control character (bytes 0 to 31, tab included, and 127)
// counts as no name. A file whose text holds a NUL byte, or control
// characters other than tabs in more than one line, is not a text file and
// is not read at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/counted_string.h"

// The caller as the drop file gives it (the line numbers are those of
// CHAIN.TXT).
struct DoorInfoRecord {
  CountedString<25> UserName;    // line 2: the caller's name
  char UserGender = 0;           // line 6: the caller's gender letter, as written
  std::uint8_t ScreenWidth = 0;  // line 9, low 8 bits
  double TimeLimit = 0;          // line 16: seconds the caller may stay
  // The drop file carries no gender letter (every layout but CHAIN.TXT:
  // UserGender is a blank) or one other than M or F: the door asks the
  // caller instead.
  bool GenderUnknown = false;
};

enum class DropFileFormat { kChainTxt, kDoor32Sys, kDoorSys, kDorInfo };

struct DropFile {
  DropFileFormat Format = DropFileFormat::kChainTxt;
  DoorInfoRecord DoorInfo;
  bool AnsiEnabled = false;  // CHAIN.TXT line 14
  // The caller's terminal knows ANSI: CHAIN.TXT line 14, DOOR32.SYS line 10
  // (emulation) not 0, DOOR.SYS line 20 "GR" (or "RIP"), DORINFO line 10
  // (graphics) not 0.
  bool AnsiTerminal = false;
  std::string LogPath;       // CHAIN.TXT lines 17 and 19 run together, cut to 80; else empty
  // Non-zero when the file cannot be used: the run-time error number of a
  // CHAIN.TXT number line that holds no number (nothing after it is read,
  // and the values above mean nothing).
  int ErrorCode = 0;
  // The file holds binary data, not lines of text; nothing else is read.
  bool NotText = false;
};

// The layout named by `base_name` (the file name without its folder) and,
// for DOOR.SYS, confirmed by the port on the first line of `bytes`.
DropFileFormat DropFileFormatOf(std::string_view base_name, std::string_view bytes);

DropFile ParseDropFile(std::string_view base_name, std::string_view bytes);

// The values a drop file leaves out: 80 columns, one hour.
inline constexpr int kDefaultScreenWidth = 80;
inline constexpr double kDefaultTimeLimit = 3600;
