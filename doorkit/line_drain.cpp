/*
 * Asks the kernel again and again how many written bytes are still queued on a descriptor,
 * sleeping between looks, until none are left, the count cannot be read or the time is up. The
 * descriptor's kind is found once and picks the request. Only a terminal goes on to tcdrain.
 */
#include "doorkit/line_drain.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace {

constexpr int kStepMilliseconds = 5;

double MonotonicSeconds() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

enum class LineKind { kTerminal, kPipe, kSocket, kOther };

LineKind KindOf(int fd) {
  if (::isatty(fd)) return LineKind::kTerminal;
  struct stat st;
  if (::fstat(fd, &st) != 0) return LineKind::kOther;
  if (S_ISFIFO(st.st_mode)) return LineKind::kPipe;
  if (S_ISSOCK(st.st_mode)) return LineKind::kSocket;
  return LineKind::kOther;
}

// The bytes still waiting in front of the line, or -1 when that cannot be
// seen.
int Waiting(int fd, LineKind kind) {
  int count = 0;
  unsigned long request = 0;
  switch (kind) {
    case LineKind::kTerminal: request = TIOCOUTQ; break;
    case LineKind::kSocket: request = SIOCOUTQ; break;
    case LineKind::kPipe: return 0;  // the pipe keeps them for its reader
    case LineKind::kOther: return -1;
  }
  if (::ioctl(fd, request, &count) != 0) return -1;
  return count;
}

}  // namespace

LineDrain WaitForLineToTakeOutput(int fd, double limit_seconds) {
  const LineKind kind = KindOf(fd);
  const double end = MonotonicSeconds() + limit_seconds;
  for (;;) {
    // The queue is looked at before the clock, so an empty one gives kTaken even with a limit of
    // 0.
    const int waiting = Waiting(fd, kind);
    if (waiting < 0) return LineDrain::kUnknown;
    if (waiting == 0) break;
    if (MonotonicSeconds() >= end) return LineDrain::kTimedOut;
    ::poll(nullptr, 0, kStepMilliseconds);
  }
  // (Not from a background job of the terminal: tcdrain would stop it.)
  const pid_t foreground = kind == LineKind::kTerminal ? ::tcgetpgrp(fd) : 0;
  // tcgetpgrp gives -1 when this is not the controlling terminal; job control cannot stop the door
  // there, so it drains as well.
  if (kind == LineKind::kTerminal && (foreground <= 0 || foreground == ::getpgrp())) {
    while (::tcdrain(fd) != 0 && errno == EINTR) {
    }
  }
  return LineDrain::kTaken;
}
