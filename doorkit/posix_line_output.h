// Output to the caller's line on a POSIX system (standard output), gathered
// into few writes under a latency bound:
//
// - bytes are held back at most kHoldMicroseconds (a one-shot timer, armed
//   when the first byte is held, hands them over even while the door goes on
//   computing, reads a file or waits for a lock without writing), and at most
//   kHeldBytes bytes are held;
// - the platform hands everything over before it waits for a key and at the
//   end of the program;
// - the bytes go out unchanged and in order.
//
// Writes block while the line is full; no poll() precedes them. A hangup
// signal ends a blocked write: the signal interrupts it, and LineHungUp()
// puts /dev/null over standard output, so a write that starts after the
// signal cannot block either.
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr long kHoldMicroseconds = 5000;
inline constexpr std::size_t kHeldBytes = 4096;

enum class LineWrite {
  kSent,    // handed to the line (or held under the bound)
  kGone,    // the caller's line is gone: hangup, EIO, EPIPE ...
  kFailed,  // standard output failed otherwise (a full disk); LineWriteError() has errno
};

// Sets up the hold timer and its signal (SIGALRM). Called once, before any
// output.
void StartLineOutput();

// Holds `bytes` for the line, or writes them when the bound is reached.
LineWrite SendToLine(std::string_view bytes);

// Writes everything held.
LineWrite FlushLine();

// While the door holds a file lock (`locked` true) the hold timer writes
// nothing: a full line must not keep a lock that other sessions wait for.
// Bytes the timer would have handed over meanwhile are written when the
// last lock is let go (the call with `locked` false), which gives the
// result of that write.
LineWrite LineOutputLocked(bool locked);

// errno of the failure that gave LineWrite::kFailed.
int LineWriteError();

// Drops whatever is held (the line is gone, or the program ends on an error).
void DropHeldOutput();

// Async-signal-safe: called from the hangup signal handler.
void LineHungUp();
