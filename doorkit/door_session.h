// The door session: the values the board hands the door in its parameter
// file, the session flags, the time of day, and every byte of output that
// goes to the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "doorkit/counted_string.h"

struct DoorInfoRecord {
  CountedString<25> UserName;    // line 2: the caller's name
  char UserGender = 0;           // line 6: the caller's gender letter, as written
  std::uint8_t ScreenWidth = 0;  // line 9, low 8 bits
  double TimeLimit = 0;          // line 16: seconds the caller may stay
};

struct DoorSessionRecord {
  DoorInfoRecord DoorInfo;
  bool AnsiEnabled = false;   // line 14; always turned off before anything is shown
  bool Aborted = false;       // the session is winding down: output sends nothing
  double StartTime = 0;       // ClockSeconds when the session opened
  CountedString<80> LogPath;  // line 17 followed by line 19
  int LogFile = -1;           // open for appending until the session ends; -1 for none
  // The caller's line has ended (hangup, end of input): output is dropped
  // and every wait for a key ends at once with CR.
  bool LineGone = false;
};

extern DoorSessionRecord DoorSession;

// Starts a fresh session record (nothing of an earlier session in this
// process carries over), reads the parameter file named by the only
// argument, opens the log file and sets StartTime. `args` are the command-line arguments
// after the program name. Without exactly one argument, or when the file
// cannot be opened, writes "Parameter file not found." and ends the
// program with exit code 0.
void OpenDoorSession(const std::vector<std::string>& args);

// Ends the session: closes the log file.
void CloseDoorSession();

// Seconds since midnight of the time of day, with hundredths.
double ClockSeconds();

// Console output. WriteText considers only the first 80 characters of its
// text and sends nothing while Aborted is set.
void WriteText(std::string_view text);
void WriteLine(std::string_view text);
void NewLine();
// Sends a form feed, also while Aborted is set.
void ClearScreen();

// Sends bytes to the caller straight away, past the Aborted rule (used for
// the form feed and messages written before a session exists). Marks the
// line gone when the write fails.
void SendToCaller(std::string_view bytes);

// The caller's line has ended: set Aborted and LineGone.
void MarkLineGone();
