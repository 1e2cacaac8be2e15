/*
 * Gives each known error number a fixed text and builds the report line from it. A number outside
 * the list still makes a full line: 7 gives "Runtime error 7: unknown error" and CR LF.
 */
#include "doorkit/run_error_report.h"

const char* RunErrorText(int code) {
  switch (code) {
    case kFileNotFound: return "file not found";
    case kPathNotFound: return "path not found";
    case kTooManyOpenFiles: return "too many open files";
    case kAccessDenied: return "access denied";
    case kDiskReadError: return "disk read error";
    case kDiskWriteError: return "disk write error";
    case kFileNotOpen: return "file not open";
    case kInvalidNumericFormat: return "invalid numeric format";
    default: return "unknown error";
  }
}

std::string RunErrorLine(int code) {
  return "Runtime error " + std::to_string(code) + ": " + RunErrorText(code) + "\r\n";
}
