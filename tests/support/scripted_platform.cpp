/*
 * Plays a script of keys, clock readings, output gates and a hangup to the door, and collects what
 * the door writes. The script methods append items to one queue; Advance takes clock and gate
 * items off its front, and WaitForByte and ByteWaiting then act on the item left there. Once a
 * read runs out of script, or a write passes its limit, gone_ makes later reads report the line
 * gone.
 */
#include "tests/support/scripted_platform.h"

#include <algorithm>
#include <cmath>

ScriptedPlatform& ScriptedPlatform::Keys(std::string_view keys) {
  for (char c : keys) {
    Item item{Kind::kKey};
    item.key = static_cast<unsigned char>(c);
    items_.push_back(item);
  }
  return *this;
}

ScriptedPlatform& ScriptedPlatform::At(double seconds) {
  Item item{Kind::kClock};
  item.seconds = seconds;
  items_.push_back(item);
  return *this;
}

ScriptedPlatform& ScriptedPlatform::AfterOutput(std::size_t bytes) {
  Item item{Kind::kGate};
  item.bytes = bytes;
  items_.push_back(item);
  return *this;
}

std::size_t ScriptedPlatform::KeysLeft() const {
  if (gone_) return 0;
  return static_cast<std::size_t>(std::count_if(
      items_.begin(), items_.end(), [](const Item& i) { return i.kind == Kind::kKey; }));
}

// Output can't grow to npos bytes, so ByteWaiting stops at this gate, while WaitForByte passes it.
ScriptedPlatform& ScriptedPlatform::Idle() { return AfterOutput(std::string::npos); }

ScriptedPlatform& ScriptedPlatform::Hangup() {
  items_.push_back(Item{Kind::kHangup});
  return *this;
}

ScriptedPlatform& ScriptedPlatform::FailWritesAfter(std::size_t bytes) {
  fail_writes_after_ = bytes;
  return *this;
}

namespace {

constexpr double kDay = 86400;

// The time from one reading of the time of day to the next, through
// midnight when the next is lower.
double Forward(double from, double to) { return to >= from ? to - from : to + kDay - from; }

}  // namespace

void ScriptedPlatform::SetClock(double seconds) {
  // Must run before clock_ changes. From 86395 to 5, elapsed_ grows by 10; an equal reading adds
  // nothing.
  elapsed_ += Forward(clock_, seconds);
  clock_ = seconds;
}

void ScriptedPlatform::Advance(bool passing_gates, double deadline) {
  while (!items_.empty()) {
    const Item& item = items_.front();
    if (item.kind == Kind::kClock) {
      if (elapsed_ + Forward(clock_, item.seconds) > deadline) return;
      SetClock(item.seconds);
    } else if (item.kind == Kind::kGate) {
      if (!passing_gates && output_.size() < item.bytes) return;
    } else {
      return;
    }
    items_.pop_front();
  }
}

Platform::Wait ScriptedPlatform::WaitForByte(unsigned char& key, double deadline) {
  if (!gone_) {
    // A read waits: the caller types the next key whenever it is due.
    Advance(true, deadline);
    // Advance leaves a clock item in front only when its reading lies past the deadline. It stays
    // queued for a later wait.
    if (!items_.empty() && items_.front().kind == Kind::kClock) {
      // The next key comes after the deadline: the wait ends there.
      if (deadline > elapsed_) {
        SetClock(std::fmod(clock_ + (deadline - elapsed_), kDay));
        // Set outright because SetClock adds less than a day: after a wait of 90000 seconds it has
        // added only 3600.
        elapsed_ = deadline;
      }
      ++deadlines_;
      return Wait::kDeadline;
    }
    if (!items_.empty() && items_.front().kind == Kind::kKey) {
      key = items_.front().key;
      items_.pop_front();
      return Wait::kByte;
    }
    gone_ = true;  // hangup item or the end of the script
  }
  ++reads_after_gone_;
  return Wait::kGone;
}

bool ScriptedPlatform::ByteWaiting() {
  if (gone_) return true;
  // With no deadline given, clock items are applied at once, so merely polling can move the time
  // on.
  Advance(false);
  if (items_.empty()) return true;  // the line ends: a read returns at once
  const Item& next = items_.front();
  if (next.kind == Kind::kGate) return false;
  return true;
}

bool ScriptedPlatform::WriteBytes(std::string_view bytes) {
  if (output_.size() + bytes.size() > fail_writes_after_) {
    // With a limit of 10 and 8 bytes sent, a write of 5 keeps 2. The min stops the subtraction
    // wrapping when output already exceeds the limit.
    output_.append(
        bytes.substr(0, fail_writes_after_ - std::min(fail_writes_after_, output_.size())));
    gone_ = true;
    return false;
  }
  output_.append(bytes);
  return true;
}

TimeOfDay ScriptedPlatform::Now() {
  // Rounded, since 0.29 * 100 falls just below 29. A clock of 86399.996 rounds up to a full day,
  // which the % 24 turns into hour 0.
  long hundredths = std::lround(clock_ * 100.0);
  TimeOfDay t;
  t.Hundredths = static_cast<int>(hundredths % 100);
  long seconds = hundredths / 100;
  t.Seconds = static_cast<int>(seconds % 60);
  t.Minutes = static_cast<int>((seconds / 60) % 60);
  t.Hours = static_cast<int>((seconds / 3600) % 24);
  return t;
}

ScriptedPlatform::ScriptedPlatform() : replaced_(InstallPlatform(this)) { SetClock(12 * 3600.0); }

ScriptedPlatform& ScriptedPlatform::operator=(const ScriptedPlatform& other) {
  items_ = other.items_;
  output_ = other.output_;
  clock_ = other.clock_;
  gone_ = other.gone_;
  reads_after_gone_ = other.reads_after_gone_;
  fail_writes_after_ = other.fail_writes_after_;
  return *this;
}

ScriptedPlatform::~ScriptedPlatform() {
  if (&CurrentPlatform() == this) InstallPlatform(replaced_);
}
