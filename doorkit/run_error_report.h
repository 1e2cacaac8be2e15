// The run-time error numbers and the one-line report that names them. Pure
// text: the report is sent by RunError (runtime_error.h) or, for a failing
// standard output, by the POSIX platform itself.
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
