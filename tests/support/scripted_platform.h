// A scripted caller for tests: keys to deliver, with clock readings between
// them, and a record of every byte the door sent. When the script runs
// out, the caller has hung up.
//
// The elapsed-time clock follows the time of day forward: each new reading
// of the clock moves it on by the time from the reading before, through
// midnight when the new reading is lower. A wait with a deadline that comes
// before the next key's reading ends at the deadline, with the clock there;
// the key stays for a later wait.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

#include "doorkit/platform.h"

class ScriptedPlatform final : public Platform {
 public:
  // Installs itself; when it goes, puts back the platform it replaced if
  // it is still the installed one, so that no door kit call after the test
  // reaches a platform that is gone.
  ScriptedPlatform();
  ~ScriptedPlatform() override;
  ScriptedPlatform(const ScriptedPlatform&) = delete;
  // Takes over the other's script, clock and output (`platform =
  // ScriptedPlatform()` starts afresh); what it replaced stays its own.
  ScriptedPlatform& operator=(const ScriptedPlatform& other);

  // Keys typed by the caller, delivered in order.
  ScriptedPlatform& Keys(std::string_view keys);
  // The clock reads `seconds` since midnight from this point of the script.
  ScriptedPlatform& At(double seconds);
  // The following keys arrive only once the door has sent `bytes` bytes in
  // all: until then no key is waiting.
  ScriptedPlatform& AfterOutput(std::size_t bytes);
  // From here on no key is waiting, though the caller stays on the line; a
  // wait for a key here finds the line gone. (A script that simply runs
  // out is a hangup: a key seems to wait, and reading it finds none.)
  ScriptedPlatform& Idle();
  // The caller hangs up here; later keys are never delivered.
  ScriptedPlatform& Hangup();
  // Writes fail (the line is gone) once `bytes` bytes in all have been sent.
  ScriptedPlatform& FailWritesAfter(std::size_t bytes);

  // The clock reads `seconds` since midnight from now on (for code that
  // reads the clock without waiting for a key).
  void SetClock(double seconds);

  // Everything the door sent, in order.
  const std::string& Output() const { return output_; }
  void ClearOutput() { output_.clear(); }
  // Reads asked for after the line was gone: a door that winds down asks
  // for only a handful.
  std::size_t ReadsAfterGone() const { return reads_after_gone_; }
  bool ScriptUsedUp() const { return items_.empty(); }
  // Keys of the script not delivered yet.
  std::size_t KeysLeft() const;
  double Clock() const { return clock_; }
  // Waits that ended at their deadline.
  std::size_t Deadlines() const { return deadlines_; }

  Wait WaitForByte(unsigned char& key, double deadline) override;
  bool ByteWaiting() override;
  bool WriteBytes(std::string_view bytes) override;
  void Flush() override {}
  TimeOfDay Now() override;
  double ElapsedSeconds() override { return elapsed_; }

 private:
  enum class Kind { kKey, kClock, kGate, kHangup };
  struct Item {
    Kind kind;
    unsigned char key = 0;
    double seconds = 0;
    std::size_t bytes = 0;
  };

  // Applies clock and gate items up to the next key or hangup; stops at a
  // clock item past `deadline`.
  void Advance(bool passing_gates, double deadline = kNoDeadline);

  std::deque<Item> items_;
  std::string output_;
  double clock_ = 0;
  double elapsed_ = 0;
  std::size_t deadlines_ = 0;
  bool gone_ = false;
  std::size_t reads_after_gone_ = 0;
  std::size_t fail_writes_after_ = std::string::npos;
  Platform* replaced_ = nullptr;
};
