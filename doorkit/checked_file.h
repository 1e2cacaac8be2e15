// Checked file operations on descriptors, through the installed file
// system (doorkit/file_system.h). Every file operation that the system does
// not check for itself goes through these: each returns only on success,
// and a failure ends the program with the run-time error report
// (doorkit/run_error.h). A failed open also names the file, its folder and
// the system's reason to the sysop on standard error ("pairloom: cannot
// open people.dat (in /bbs/doors/pairloom): No such file or directory"),
// beside the report the caller sees.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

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
