// The door session: the values the board hands the door in its parameter
// file, the session flags and the time of day. What goes to the caller is
// in doorkit/console_output.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "doorkit/counted_string.h"
#include "doorkit/drop_file.h"
#include "doorkit/screen_clear.h"

struct DoorSessionRecord {
  DoorInfoRecord DoorInfo;
  bool AnsiEnabled = false;   // line 14; always turned off before anything is shown
  bool AnsiTerminal = false;  // the drop file says the caller's terminal knows ANSI
  ClearMode Clear = ClearMode::kFormFeed;  // the settings file's [screen] clear
  bool Aborted = false;       // the session is winding down: output sends nothing
  double StartTime = 0;       // ClockSeconds when the session opened
  // The platform's ElapsedSeconds when the session opened: the time used is
  // measured from here, unaffected by midnight and by changes of the clock.
  double StartElapsed = 0;
  // The session's time limit acts while the door waits for a key (set when
  // the session is opened; a kit used without a session has no limit).
  bool TimeLimitArmed = false;
  // A time limit (the session's or a line's) has passed: the session winds
  // down and no wait for a key waits any more; each delivers CR at once.
  bool LimitPassed = false;
  CountedString<80> LogPath;  // line 17 followed by line 19
  int LogFile = -1;           // open for appending until the session ends; -1 for none
  // The caller's line has ended (hangup, end of input): output is dropped
  // and every wait for a key ends at once with CR.
  bool LineGone = false;
  // Keyboard input: the last byte read from the line was a CR (a NUL or LF
  // right after it is the rest of a telnet Enter); a byte read ahead while
  // looking whether a key waits, not yet looked at for an escape sequence,
  // and a key read ahead (a lone ESC); -1 for none.
  bool AfterCarriageReturn = false;
  int HeldByte = -1;
  int HeldKey = -1;
};

extern DoorSessionRecord DoorSession;

// Starts a fresh session record (nothing of an earlier session in this
// process carries over), reads the parameter file (the board's drop file)
// named by the only argument, opens the log file it names and sets
// StartTime. `args` are the command-line arguments after the program name.
// Without exactly one argument, or when the file cannot be opened, writes
// "Parameter file not found." and ends the program with exit code 0; when
// the file names no caller, writes "No caller name in the parameter file."
// and ends the same way, before any other file is touched. A file that is
// not text gives "The parameter file is not a text file." and exit code 1,
// also before any other file is touched.
void OpenDoorSession(const std::vector<std::string>& args);

// Ends the session: closes the log file.
void CloseDoorSession();

// Seconds since midnight of the time of day, with hundredths.
double ClockSeconds();

// The caller's line has ended: set Aborted and LineGone.
void MarkLineGone();
