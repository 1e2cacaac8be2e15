// Writes that land whole or not at all. A write that fails part-way (a
// full disk, a file-size limit, an I/O error, a write that stops short)
// puts the file back exactly as it was, then ends the program with the
// run-time error "disk write error" (101), so that no reader ever meets
// half a record or half a line.
//
// The caller holds the lock that keeps other sessions off the bytes
// concerned (an exclusive lock on the range written, or on the end of the
// file for an append) for the whole call, so the bytes kept for the
// restore are the ones the file held.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string_view>

// Appends `bytes` at the end of the open file (its length when called);
// on failure the file is cut back to that length.
void CheckedAppendWhole(int fd, std::string_view bytes);

// Writes `count` bytes at `offset`; on failure the bytes that stood there
// are written back and a file that grew is cut back to its old length.
void CheckedWriteWholeAt(int fd, const void* buffer, std::size_t count, off_t offset);

// Replaces everything from `offset` on by `bytes`: written at `offset`,
// then the file cut after them. When the write or the cut fails, the bytes
// written over are put back, so the file holds what it held (run-time
// error 101).
void CheckedReplaceTail(int fd, off_t offset, std::string_view bytes);

// Writes all of `count` bytes at `offset`, with no restore and no report:
// false with errno set when the write fails or stops making progress.
bool WriteAllAt(int fd, const char* at, std::size_t count, off_t offset);
