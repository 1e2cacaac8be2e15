// The caller of a fuzzed session: the keys, the clock and the file faults
// come from the fuzzer's bytes, the output is kept for the checks made
// after the session (fuzz/session_checks.h), and the end of the program
// becomes an exception the fuzz target catches, so that one process runs
// session after session.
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
//   0xFF 0xE0..0xEF    the caller hangs up here
//   0xFF 0xF0..0xFE P  a file fault is armed (fuzz/steered_faults.h): the
//                      pair's low four bits pick the kind, the byte P after
//                      it the errno and which call from now fails
// The control pairs act right after the key before them: the next key
// arrives at the clock they leave. A wait whose deadline lies before that
// ends at its deadline (the clock is not moved back) and leaves the key for
// a later wait. When the stream runs out the caller has hung up.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "doorkit/platform.h"

class SteeredFaults;

// Thrown when the door ends the program (Platform::EndProgram).
struct ProgramEnded {
  int status;
};

class FuzzPlatform final : public Platform {
 public:
  // `faults` receives the armed file faults (none when null).
  explicit FuzzPlatform(std::string_view keys, SteeredFaults* faults = nullptr);

  Wait WaitForByte(unsigned char& key, double deadline) override;
  bool ByteWaiting() override;
  bool WriteBytes(std::string_view bytes) override;
  void Flush() override {}
  TimeOfDay Now() override;
  double ElapsedSeconds() override { return elapsed_; }
  void HoldingFileLock(bool holding) override { holding_lock_ = holding; }
  void Ending(int status) override;

  // Everything the door tried to send, also after the line was gone.
  const std::string& Sent() const { return sent_; }
  // What reached the caller: the writes made while the line was there.
  const std::string& Delivered() const { return delivered_; }
  // The bytes of the last write (the run-time error report, when there
  // was one).
  const std::string& LastWrite() const { return last_write_; }
  bool Ended() const { return ended_; }
  // The caller has hung up (or the stream ran out): writes fail from now.
  bool Gone() const { return gone_; }
  int Status() const { return status_; }
  // Seconds the clock has run since the session's first reading of it
  // (the control pairs before the first key act before that), never
  // wrapped.
  double Elapsed() const { return elapsed_; }
  // Waits for a key since "Time expired." was sent (0 while it was not).
  int ReadsAfterTimeExpired() const { return reads_after_expiry_; }
  bool TimeExpiredSent() const { return expired_; }
  // Told by the door kit: a file lock is held now.
  bool HoldingLock() const { return holding_lock_; }
  // The keys the door read once the first `sent` bytes of Sent() had been
  // sent, in order.
  std::string KeysReadAfter(std::size_t sent) const;

  // Called with every write (for checks that must look at the moment of a
  // write, such as the clock when the main menu is shown) and before every
  // wait for a key.
  std::function<void(std::string_view)> on_write;
  std::function<void()> on_read;

 private:
  // Applies the control pairs up to the next key.
  void Advance();
  void MoveClockTo(double clock);

  std::string_view keys_;
  SteeredFaults* faults_;
  double clock_ = 12 * 3600.0;  // seconds since midnight
  double elapsed_ = 0;          // moves on with every step of the clock, never back
  bool paused_ = false;
  bool gone_ = false;
  bool holding_lock_ = false;
  bool ended_ = false;
  int status_ = 0;
  bool expired_ = false;
  int reads_after_expiry_ = 0;
  std::string sent_;
  std::string last_write_;
  std::string delivered_;
  // Each key read, with the size of Sent() when it was read.
  std::vector<std::pair<std::size_t, unsigned char>> reads_;
};
