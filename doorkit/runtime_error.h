// The run-time error report. Every file operation that the system does not
// check for itself goes through the helpers here: a failure ends the
// program at once with one line on standard output naming the error and
// its number, and the number as the exit status. Nothing else is cleaned
// up beyond restoring the terminal.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

#include "doorkit/run_error_report.h"

// Writes the report line to standard output and ends the program with exit
// status N.
[[noreturn]] void RunError(int code);

// The error number for a failed open of `path` with the given errno.
int OpenErrorCode(int err, const std::string& path);

// The error number of a failed write (or truncate, close) with that errno.
int WriteErrorCode(int err);

// Checked file operations on descriptors, through the installed file
// system (doorkit/file_system.h). Each returns only on success. A failed
// open also names the file, its folder and the system's reason to the
// sysop on standard error ("pairloom: cannot open people.dat (in
// /bbs/doors/pairloom): No such file or directory"), beside the report the
// caller sees.
int CheckedOpen(const std::string& path, int flags, mode_t mode = 0644);
void CheckedReadExact(int fd, void* buffer, std::size_t count);                  // short read: 100
std::size_t CheckedReadSome(int fd, void* buffer, std::size_t count);            // 0 at the end
void CheckedReadExactAt(int fd, void* buffer, std::size_t count, off_t offset);  // short: 100
void CheckedWriteAll(int fd, const void* buffer, std::size_t count);
void CheckedSeek(int fd, off_t offset);
void CheckedSeekEnd(int fd);
off_t CheckedFileSize(int fd);
void CheckedTruncate(int fd, off_t length);
void CheckedClose(int fd);
