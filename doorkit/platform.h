// The door's one seam to the operating system: the caller's line (wait for a
// key, ask whether a key waits, write bytes), the time of day and a clock for
// elapsed time. The POSIX implementation serves real sessions; tests install
// a scripted one.
#pragma once

#include <cstdlib>
#include <limits>
#include <string_view>

struct TimeOfDay {
  int Hours = 0;
  int Minutes = 0;
  int Seconds = 0;
  int Hundredths = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // How a wait for a byte ended.
  enum class Wait {
    kByte,      // a byte arrived
    kDeadline,  // the deadline passed first
    kGone,      // the caller's line is gone (end of input, a read failure, a hangup signal)
  };
  static constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

  // Waits for the next byte from the caller until ElapsedSeconds() reaches
  // `deadline` (kNoDeadline: for as long as it takes). A byte that is
  // already there is delivered even when the deadline has passed. Takes no
  // CPU while it waits, and never blocks once the line is gone.
  virtual Wait WaitForByte(unsigned char& key, double deadline) = 0;

  // Waits for the next byte with no deadline. False when the line is gone.
  bool ReadByte(unsigned char& key) { return WaitForByte(key, kNoDeadline) == Wait::kByte; }

  // True when a byte can be read without waiting, or when the line is gone
  // (a read then returns at once). Never waits, never consumes.
  virtual bool ByteWaiting() = 0;

  // Sends bytes to the caller. False when the caller's line is gone.
  virtual bool WriteBytes(std::string_view bytes) = 0;

  // Pushes out anything held back; called before the program ends.
  virtual void Flush() = 0;

  // The time of day.
  virtual TimeOfDay Now() = 0;

  // Seconds on a clock that only moves forward at the pace of real time,
  // from an arbitrary origin: unlike the time of day it neither wraps at
  // midnight nor jumps when the system's clock is set.
  virtual double ElapsedSeconds() = 0;

  // Told when the door takes its first lock on a shared file (true) and
  // lets go of its last (false). While a lock is held nothing may wait for
  // the caller's line, so output that the platform holds back stays held
  // until then instead of being written at a moment the line may be full.
  virtual void HoldingFileLock(bool /*holding*/) {}

  // Ends the program with this exit status (a run-time error report, or
  // an orderly end before the session exists).
  [[noreturn]] void EndProgram(int status) {
    Ending(status);
    std::exit(status);
  }

 protected:
  // Called first by EndProgram; a platform that runs many sessions in one
  // process leaves from here with an exception instead.
  virtual void Ending(int /*status*/) {}
};

// The platform the door kit talks through. Until one is installed, the
// POSIX platform on standard input and output is used (both are defined
// with it, in posix_platform.cpp).
Platform& CurrentPlatform();
// InstallPlatform gives the one installed before (nullptr for the default).
Platform* InstallPlatform(Platform* platform);
