// Console output: every byte of output that goes to the caller, through the
// installed platform (doorkit/platform.h). While the session winds down
// (DoorSession.Aborted) nothing is sent but the form feed; once the line is
// gone nothing at all.
#pragma once

#include <string_view>

// WriteText considers only the first 80 characters of its
// text and sends nothing while Aborted is set.
void WriteText(std::string_view text);
void WriteLine(std::string_view text);
void NewLine();
// Clears the caller's screen, also while Aborted is set: a form feed, or
// the ANSI sequence as the session's ClearMode says (ClearScreenBytes).
void ClearScreen();

// Sends bytes to the caller straight away, past the Aborted rule (used for
// the form feed and messages written before a session exists). Marks the
// line gone when the write fails.
void SendToCaller(std::string_view bytes);
