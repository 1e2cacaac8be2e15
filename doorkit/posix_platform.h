// The door's platform on a POSIX system: the caller's line is standard
// input and output, which may be a terminal, a pseudo-terminal, a pipe, a
// socket or a plain file.
//
// - A terminal on standard input is put in raw mode for the session (no
//   echo, no line editing, no signal keys, no flow control, no output
//   processing) and restored on every way out: the normal end, a run-time
//   error report, a fatal signal.
// - Output is gathered into few writes under a latency bound: no byte is
//   held longer than 5 ms nor more than 4 KiB, and everything held is
//   written before every wait for a key and at the end
//   (doorkit/posix_line_output.h). At the end the program waits, at most
//   one second, until the line has taken it.
// - The caller hanging up (end of input, a failed read, EIO or EPIPE on a
//   write, SIGHUP or SIGTERM) makes the line "gone": reads return at once,
//   writes are dropped. A closed standard input or output counts as no
//   line at all (/dev/null is put in its place, so that no file opened
//   later takes its descriptor). Waiting for a key uses poll() and takes no
//   CPU; its deadline is poll()'s timeout, on the monotonic clock. A hangup
//   signal ends the wait, and also a write blocked on a full line.
// - A background job of the terminal leaves the terminal's modes alone.
#pragma once

#include <string>

#include "doorkit/platform.h"
#include "doorkit/posix_line_output.h"

class PosixPlatform final : public Platform {
 public:
  // The one instance for this process, set up on first use.
  static PosixPlatform& Instance();

  Wait WaitForByte(unsigned char& key, double deadline) override;
  bool ByteWaiting() override;
  bool WriteBytes(std::string_view bytes) override;
  void Flush() override;
  TimeOfDay Now() override;
  double ElapsedSeconds() override;
  void HoldingFileLock(bool holding) override;

  // Puts the terminal back as it was found (idempotent).
  void RestoreTerminal();
  // At the end of the program: writes what is held, then waits, at most
  // one second, until the line has taken it (doorkit/line_drain.h),
  // unless the line is gone.
  void FinishOutput();

 private:
  PosixPlatform();
  bool LineGone();
  // True unless the line is gone; ends the program on a failed write.
  bool Sent(LineWrite result);

  bool line_gone_ = false;
};
