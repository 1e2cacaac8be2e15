// The caller of a fuzzed session: the keys and the clock come from the
// fuzzer's bytes, the output is counted and dropped, and the end of the
// program becomes an exception the fuzz target catches, so that one
// process runs session after session.
//
// The key stream: every byte is a key, except that 0xFF starts a control
// pair with the byte after it:
//   0xFF 0xFF          the key 0xFF
//   0xFF 0x00..0x7F    the clock moves on by one of eight steps, from half a
//                      second to an hour (the 300-second line limit and the
//                      session's time limit lie among them)
//   0xFF 0x80..0xBF    the clock jumps to 0 to 63 seconds before midnight;
//                      it runs on past midnight to 00:00
//   0xFF 0xC0..0xDF    no key is waiting until the door next waits for one
//   0xFF 0xE0..0xFE    the caller hangs up here
// The control pairs act right after the key before them: the next key
// arrives at the clock they leave. A wait whose deadline lies before that
// ends at its deadline (the clock is not moved back) and leaves the key for
// a later wait. When the stream runs out the caller has hung up.
#pragma once

#include <cstddef>
#include <string_view>

#include "doorkit/platform.h"

// Thrown when the door ends the program (Platform::EndProgram).
struct ProgramEnded {
  int status;
};

class FuzzPlatform final : public Platform {
 public:
  explicit FuzzPlatform(std::string_view keys);

  Wait WaitForByte(unsigned char& key, double deadline) override;
  bool ByteWaiting() override;
  bool WriteBytes(std::string_view bytes) override;
  void Flush() override {}
  TimeOfDay Now() override;
  double ElapsedSeconds() override { return elapsed_; }
  void Ending(int status) override { throw ProgramEnded{status}; }

  std::size_t BytesSent() const { return sent_; }

 private:
  // Applies the control pairs up to the next key.
  void Advance();
  void MoveClockTo(double seconds);

  std::string_view keys_;
  double clock_ = 12 * 3600.0;  // seconds since midnight
  double elapsed_ = 0;          // moves on with every step of the clock, never back
  bool paused_ = false;
  bool gone_ = false;
  std::size_t sent_ = 0;
};
