// Opening the door's text files: for reading (a folder counts as a file
// that cannot be opened) and for appending (positioned at the end, a
// Ctrl-Z near the end cut off).
#pragma once

#include <string>

// Opening a text file for appending: the file is positioned at its end,
// except that a Ctrl-Z within its last 128 bytes marks the end instead and
// the file is cut at the first such character. The descriptor is open for
// reading and writing; writes go at the (new) end.
//
// TryOpenForAppend gives -1 when the file cannot be opened (a missing
// file, say) and leaves errno set. A failing cut is a run-time error.
int TryOpenForAppend(const std::string& path);
// Opens an existing text file with the given open flags, or gives -1 (with
// errno set) when it cannot be opened; a folder counts as a file that
// cannot be opened (EISDIR).
int TryOpenTextFile(const std::string& path, int flags);
