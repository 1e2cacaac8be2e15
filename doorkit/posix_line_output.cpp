#include "doorkit/posix_line_output.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

constexpr int kOutput = STDOUT_FILENO;

// The held bytes and the flags shared with the signal handlers. `busy` is
// set while the program itself works on the held bytes or writes; a timer
// that fires then only asks for the flush (`flush_due`), which the program
// does when it is done.
char held[kHeldBytes];
volatile sig_atomic_t held_size = 0;
volatile sig_atomic_t busy = 0;
volatile sig_atomic_t flush_due = 0;
volatile sig_atomic_t timer_armed = 0;
volatile sig_atomic_t locked = 0;  // the door holds a file lock
volatile sig_atomic_t hung_up = 0;
volatile sig_atomic_t gone = 0;    // the line was found gone by a write
volatile sig_atomic_t failed = 0;  // errno of a write that failed otherwise; 0 for none
int null_fd = -1;                  // /dev/null, put over standard output at a hangup
timer_t hold_timer;
bool have_timer = false;

void Fence() { std::atomic_signal_fence(std::memory_order_seq_cst); }

bool LineGoneError(int err) {
  return err == EIO || err == EPIPE || err == ECONNRESET || err == ENXIO;
}

// Writes all of `data`, waiting while the line is full; async-signal-safe.
LineWrite WriteAll(const char* data, std::size_t size) {
  while (size > 0) {
    if (hung_up || gone) return LineWrite::kGone;
    const ssize_t n = ::write(kOutput, data, size);
    if (n > 0) {
      data += n;
      size -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;  // a hangup is seen at the loop's top
    if (n < 0 && errno == EAGAIN) {
      // Standard output was handed over non-blocking: wait for room.
      struct pollfd fd = {kOutput, POLLOUT, 0};
      ::poll(&fd, 1, -1);
      continue;
    }
    if (n < 0 && LineGoneError(errno)) {
      gone = 1;
      return LineWrite::kGone;
    }
    failed = n < 0 ? errno : EIO;
    return LineWrite::kFailed;
  }
  return LineWrite::kSent;
}

LineWrite WriteHeld() {
  const LineWrite result = WriteAll(held, static_cast<std::size_t>(held_size));
  held_size = 0;
  return result;
}

void OnHoldTimer(int) {
  const int saved_errno = errno;
  timer_armed = 0;
  if (busy || locked) {
    flush_due = 1;
  } else if (held_size > 0) {
    WriteHeld();  // a failure is kept in `gone` or `failed` for the program to see
  }
  errno = saved_errno;
}

void ArmTimer() {
  if (!have_timer || timer_armed) return;
  timer_armed = 1;
  struct itimerspec when = {};
  when.it_value.tv_nsec = kHoldMicroseconds * 1000;
  if (::timer_settime(hold_timer, 0, &when, nullptr) != 0) timer_armed = 0;
}

LineWrite Status(LineWrite result) {
  if (result == LineWrite::kSent && gone) return LineWrite::kGone;
  if (result == LineWrite::kSent && failed != 0) return LineWrite::kFailed;
  return result;
}

// Marks the program busy with the held bytes for its lifetime; afterwards
// does a flush that the timer asked for meanwhile.
class Busy {
 public:
  Busy() {
    busy = 1;
    Fence();
  }
  ~Busy() {
    Fence();
    busy = 0;
    Fence();
    if (flush_due && !locked) {
      flush_due = 0;
      busy = 1;
      Fence();
      WriteHeld();
      Fence();
      busy = 0;
    }
  }
};

}  // namespace

void StartLineOutput() {
  null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnHoldTimer;
  action.sa_flags = SA_RESTART;  // other system calls carry on after it
  ::sigaction(SIGALRM, &action, nullptr);
  struct sigevent event = {};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGALRM;
  have_timer = ::timer_create(CLOCK_MONOTONIC, &event, &hold_timer) == 0;
}

LineWrite SendToLine(std::string_view bytes) {
  LineWrite result = LineWrite::kSent;
  {
    Busy working;
    const std::size_t size = static_cast<std::size_t>(held_size);
    if (size + bytes.size() > kHeldBytes) {
      result = WriteHeld();
      if (result == LineWrite::kSent && bytes.size() > kHeldBytes) {
        result = WriteAll(bytes.data(), bytes.size());
        bytes = {};
      }
    }
    if (result == LineWrite::kSent && !bytes.empty()) {
      std::memcpy(held + held_size, bytes.data(), bytes.size());
      held_size = static_cast<sig_atomic_t>(held_size + static_cast<sig_atomic_t>(bytes.size()));
      ArmTimer();
    }
  }
  return Status(result);
}

LineWrite FlushLine() {
  LineWrite result = LineWrite::kSent;
  {
    Busy working;
    if (held_size > 0) result = WriteHeld();
  }
  return Status(result);
}

LineWrite LineOutputLocked(bool now_locked) {
  if (now_locked) {
    locked = 1;
    Fence();
    return LineWrite::kSent;
  }
  LineWrite result = LineWrite::kSent;
  {
    Busy working;
    locked = 0;
    if (flush_due && held_size > 0) result = WriteHeld();
    flush_due = 0;
  }
  return Status(result);
}

int LineWriteError() { return failed; }

void DropHeldOutput() {
  Busy working;
  held_size = 0;
}

void LineHungUp() {
  hung_up = 1;
  if (null_fd >= 0) ::dup2(null_fd, kOutput);
}
