// Locks on the door's shared files (the member file, the mailboxes) for
// boards where several sessions run at once. A lock covers one operation
// on the file and is never held while the door waits for the caller.
//
// A lock that cannot be had within kLockWaitSeconds ends the program with
// the run-time error "access denied" (5); since every lock is taken before
// the operation it guards, nothing has been changed by then.
#pragma once

#include <sys/types.h>

#include "doorkit/file_system.h"

inline constexpr double kLockWaitSeconds = 10.0;

// Locks [start, start + length) of the open file (length 0: to the end of
// the file, however far it grows); returns only with the lock held.
void CheckedLock(int fd, LockKind kind, off_t start, off_t length);
void CheckedUnlock(int fd, off_t start, off_t length);
// Lets go of [start, start + length) out of a lock that is otherwise kept:
// the lock still counts as held until CheckedUnlock lets go of the rest.
void CheckedUnlockPart(int fd, off_t start, off_t length);

// Holds a lock for its scope: taken at construction (as CheckedLock), let
// go at destruction or Release(). Must end before the descriptor is
// closed (closing it would drop the lock anyway).
class FileLock {
 public:
  FileLock(int fd, LockKind kind, off_t start, off_t length);
  // A failing unlock is a run-time error, which ends the program from
  // here; a platform that ends programs with an exception (the fuzz
  // harness) lets it leave the destructor.
  ~FileLock() noexcept(false);
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

  void Release();

 private:
  int fd_;
  off_t start_;
  off_t length_;
};
