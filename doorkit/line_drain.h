// Waiting, at the end of the program, until the caller's line has taken
// what the door wrote to it: a board that stops relaying the moment its
// door ends would otherwise drop the last lines ("Saving!", a run-time
// error report).
#pragma once

enum class LineDrain {
  kTaken,     // nothing written is left waiting in front of the line
  kTimedOut,  // bytes were still waiting when the time ran out
  kUnknown,   // a line whose queue cannot be seen (a plain file, say)
};

// Waits at most `limit_seconds` (sleeping, in short steps) until the line
// on `fd` has taken its output:
//   terminal  the output queue is empty (TIOCOUTQ), then tcdrain for the
//             bytes in the device; on a pseudo-terminal the kernel counts
//             bytes as taken once they are in the pseudo-terminal
//   socket    the send queue is empty (SIOCOUTQ: sent and acknowledged;
//             closing a socket with keys typed ahead and unread resets the
//             connection and drops whatever was still queued)
//   pipe      at once: the pipe keeps the bytes for its reader after the
//             door has ended
// tcdrain is only called once the queue is empty, so a line stopped by
// flow control cannot hold the door past the limit, and never from a
// background job of the terminal (it would stop the job).
LineDrain WaitForLineToTakeOutput(int fd, double limit_seconds);
