#include "fuzz/fuzz_platform.h"

#include <cmath>

namespace {

constexpr double kSteps[8] = {0.5, 5, 59, 150, 299.5, 301, 1800, 3600};
constexpr double kDay = 86400;

}  // namespace

FuzzPlatform::FuzzPlatform(std::string_view keys) : keys_(keys) { Advance(); }

void FuzzPlatform::MoveClockTo(double seconds) {
  elapsed_ += seconds >= clock_ ? seconds - clock_ : seconds + kDay - clock_;
  clock_ = seconds;
}

void FuzzPlatform::Advance() {
  while (!gone_ && keys_.size() >= 2 && static_cast<unsigned char>(keys_[0]) == 0xFF &&
         static_cast<unsigned char>(keys_[1]) != 0xFF) {
    const auto control = static_cast<unsigned char>(keys_[1]);
    keys_.remove_prefix(2);
    if (control < 0x80) {
      MoveClockTo(std::fmod(clock_ + kSteps[control % 8], kDay));
    } else if (control < 0xC0) {
      MoveClockTo(kDay - static_cast<double>(control - 0x80) - 1);
    } else if (control < 0xE0) {
      paused_ = true;
    } else {
      gone_ = true;
    }
  }
  // A lone 0xFF at the very end, like the end itself, is a hangup.
  if (keys_.size() == 1 && static_cast<unsigned char>(keys_[0]) == 0xFF) keys_ = {};
  if (keys_.empty()) gone_ = true;
}

Platform::Wait FuzzPlatform::WaitForByte(unsigned char& key, double deadline) {
  paused_ = false;
  if (gone_) return Wait::kGone;
  if (elapsed_ > deadline) return Wait::kDeadline;  // the key comes after the deadline
  key = static_cast<unsigned char>(keys_[0]);
  keys_.remove_prefix(key == 0xFF ? 2 : 1);  // 0xFF 0xFF is the key 0xFF
  Advance();
  return Wait::kByte;
}

bool FuzzPlatform::ByteWaiting() { return gone_ || !paused_; }

bool FuzzPlatform::WriteBytes(std::string_view bytes) {
  if (gone_) return false;
  sent_ += bytes.size();
  return true;
}

TimeOfDay FuzzPlatform::Now() {
  const auto hundredths = static_cast<long>(std::lround(clock_ * 100)) % 8640000;
  TimeOfDay t;
  t.Hours = static_cast<int>(hundredths / 360000);
  t.Minutes = static_cast<int>(hundredths / 6000 % 60);
  t.Seconds = static_cast<int>(hundredths / 100 % 60);
  t.Hundredths = static_cast<int>(hundredths % 100);
  return t;
}
