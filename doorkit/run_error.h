// The run-time error report: a failure ends the program at once with one
// line on standard output naming the error and its number, and the number
// as the exit status. Nothing else is cleaned up beyond restoring the
// terminal. The numbers, their texts and the line are pure; the report is
// sent by RunError or, for a failing standard output, by the POSIX platform
// itself.
#pragma once

#include <string>

enum RunErrorCode : int {
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyOpenFiles = 4,
  kAccessDenied = 5,
  kDiskReadError = 100,
  kDiskWriteError = 101,
  kFileNotOpen = 103,
  kInvalidNumericFormat = 106,
};

// The text of an error number, e.g. "file not found" for 2.
const char* RunErrorText(int code);

// The report line: "Runtime error N: text" and CR LF.
std::string RunErrorLine(int code);

// Writes the report line to standard output and ends the program with exit
// status N.
[[noreturn]] void RunError(int code);

// The error number for a failed open of `path` with the given errno.
int OpenErrorCode(int err, const std::string& path);

// The error number of a failed write (or truncate, close) with that errno.
int WriteErrorCode(int err);

// The error number of a failed read (or seek, stat) with that errno.
int ReadErrorCode(int err);
