/*
 * Plays the caller's side of a session from a byte stream: it hands out keys, runs a clock of its
 * own and records what is sent. Between calls either the caller is gone or the stream starts with
 * a real key, because Advance applies the control pairs in front of it. WaitForByte relies on that
 * to take a key without looking for controls, then calls Advance again. Time passes only through
 * those pairs, never through waiting.
 */
#include "fuzz/fuzz_platform.h"

#include <cmath>

#include "fuzz/steered_faults.h"

namespace {

constexpr double kSteps[8] = {0.5, 5, 59, 150, 299.5, 301, 1800, 3600};
constexpr double kDay = 86400;

}  // namespace

FuzzPlatform::FuzzPlatform(std::string_view keys, SteeredFaults* faults)
    : keys_(keys), faults_(faults) {
  Advance();
  // Nothing reads a key before the session takes its start time.
  elapsed_ = 0;
}

void FuzzPlatform::MoveClockTo(double clock) {
  double step = clock - clock_;
  // A target earlier in the day lies past midnight: from 86390 to 10 the step is -86380 + 86400 =
  // 20 seconds.
  if (step < 0) step += kDay;
  elapsed_ += step;
  clock_ = clock;
}

void FuzzPlatform::Advance() {
  while (!gone_ && keys_.size() >= 2 && static_cast<unsigned char>(keys_[0]) == 0xFF &&
         static_cast<unsigned char>(keys_[1]) != 0xFF) {
    const auto control = static_cast<unsigned char>(keys_[1]);
    keys_.remove_prefix(2);
    if (control < 0x80) {
      MoveClockTo(std::fmod(clock_ + kSteps[control % 8], kDay));
    } else if (control < 0xC0) {
      // 0x80 gives 86399 and 0xBF gives 86336; a clock already later than its target runs on
      // almost a whole day to reach it, and elapsed_ counts that in full.
      MoveClockTo(kDay - static_cast<double>(control - 0x80) - 1);
    } else if (control < 0xE0) {
      paused_ = true;
    } else if (control < 0xF0) {
      gone_ = true;
    } else if (!keys_.empty()) {
      const auto parameter = static_cast<unsigned char>(keys_[0]);
      // Taken off even without a faults object, so that a stream yields the same keys either way.
      keys_.remove_prefix(1);
      if (faults_ != nullptr) faults_->Arm(control & 0x0F, parameter);
    }
  }
  // A lone 0xFF at the very end, like the end itself, is a hangup.
  if (keys_.size() == 1 && static_cast<unsigned char>(keys_[0]) == 0xFF) keys_ = {};
  if (keys_.empty()) gone_ = true;
}

Platform::Wait FuzzPlatform::WaitForByte(unsigned char& key, double deadline) {
  if (on_read) on_read();
  if (expired_) ++reads_after_expiry_;
  paused_ = false;
  if (gone_) return Wait::kGone;
  if (elapsed_ > deadline) return Wait::kDeadline;  // the key comes after the deadline
  key = static_cast<unsigned char>(keys_[0]);
  keys_.remove_prefix(key == 0xFF ? 2 : 1);  // 0xFF 0xFF is the key 0xFF
  reads_.emplace_back(sent_.size(), key);
  Advance();
  return Wait::kByte;
}

std::string FuzzPlatform::KeysReadAfter(std::size_t sent) const {
  std::string keys;
  for (const auto& [at, key] : reads_) {
    if (at >= sent) keys += static_cast<char>(key);
  }
  return keys;
}

bool FuzzPlatform::ByteWaiting() { return gone_ || !paused_; }

bool FuzzPlatform::WriteBytes(std::string_view bytes) {
  if (on_write) on_write(bytes);
  sent_ += bytes;
  last_write_ = bytes;
  if (bytes == "Time expired.\r\n") expired_ = true;
  if (gone_) return false;
  delivered_ += bytes;
  return true;
}

void FuzzPlatform::Ending(int status) {
  ended_ = true;
  status_ = status;
  if (faults_ != nullptr) faults_->ProgramEnded();
  throw ProgramEnded{status};
}

TimeOfDay FuzzPlatform::Now() {
  // Splitting one whole number of hundredths keeps the fields consistent: 43200.5 becomes 4320050,
  // hence 12:00:00.50.
  const auto hundredths = static_cast<long>(std::lround(clock_ * 100)) % 8640000;
  TimeOfDay t;
  t.Hours = static_cast<int>(hundredths / 360000);
  t.Minutes = static_cast<int>(hundredths / 6000 % 60);
  t.Seconds = static_cast<int>(hundredths / 100 % 60);
  t.Hundredths = static_cast<int>(hundredths % 100);
  return t;
}
