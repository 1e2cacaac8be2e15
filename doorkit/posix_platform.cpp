#include "doorkit/posix_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <utility>

#include "doorkit/line_drain.h"
#include "doorkit/posix_line_output.h"
#include "doorkit/run_error.h"

namespace {

constexpr int kInput = STDIN_FILENO;
constexpr int kOutput = STDOUT_FILENO;
// How long the end of the program waits for the line to take its output.
constexpr double kDrainSeconds = 1.0;

// Terminal state saved when the session put standard input in raw mode.
bool terminal_saved = false;
struct termios saved_terminal;

// Set by SIGHUP and SIGTERM; the self-pipe wakes a reader waiting in poll().
volatile sig_atomic_t hangup_signalled = 0;
int wake_pipe[2] = {-1, -1};

void RestoreTerminalState() {
  if (terminal_saved) {
    // At once, without waiting for output to drain: a stalled line must not
    // keep the door from ending. Output already written was processed when
    // it was written.
    ::tcsetattr(kInput, TCSANOW, &saved_terminal);
    terminal_saved = false;
  }
}

void OnHangupSignal(int) {
  const int saved_errno = errno;
  hangup_signalled = 1;
  LineHungUp();  // ends a blocked write, and keeps later ones from blocking
  if (wake_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] ssize_t ignored = ::write(wake_pipe[1], &byte, 1);
  }
  errno = saved_errno;
}

// A signal that ends the program: put the terminal back, then die of it.
void OnFatalSignal(int sig) {
  RestoreTerminalState();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void AtExit() {
  PosixPlatform::Instance().FinishOutput();
  RestoreTerminalState();
}

void EnterRawMode() {
  if (!::isatty(kInput) || ::tcgetattr(kInput, &saved_terminal) != 0) return;
  // A background job of this terminal leaves its modes alone (changing them
  // would stop the job, and they belong to the foreground program).
  const pid_t foreground = ::tcgetpgrp(kInput);
  if (foreground > 0 && foreground != ::getpgrp()) return;
  struct termios raw = saved_terminal;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF | IXANY);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::tcsetattr(kInput, TCSADRAIN, &raw) == 0) terminal_saved = true;
}

void InstallSignalHandlers() {
  struct sigaction action = {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnHangupSignal;
  ::sigaction(SIGHUP, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);

  action.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &action, nullptr);
  // A write past the file-size limit then fails with EFBIG like a full
  // disk, so the file is put back and the run-time error reported, instead
  // of the door dying half-way through a write.
  ::sigaction(SIGXFSZ, &action, nullptr);

  action.sa_handler = OnFatalSignal;
  for (int sig : {SIGINT, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
    ::sigaction(sig, &action, nullptr);
  }
}

}  // namespace

namespace {
Platform* installed = nullptr;  // nullptr: the default
}

// The default platform is the POSIX one on standard input and output.
Platform& CurrentPlatform() {
  if (installed == nullptr) return PosixPlatform::Instance();
  return *installed;
}

Platform* InstallPlatform(Platform* platform) { return std::exchange(installed, platform); }

PosixPlatform& PosixPlatform::Instance() {
  static PosixPlatform* instance = new PosixPlatform();  // lives until exit
  return *instance;
}

PosixPlatform::PosixPlatform() {
  // A closed standard input or output means there is no caller's line.
  // /dev/null takes its place, so that no file opened later can land on
  // descriptor 0 or 1 and receive the caller's output.
  for (int fd : {kInput, kOutput}) {
    if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      ::open("/dev/null", O_RDWR);  // the lowest free descriptor: this one
      line_gone_ = true;
    }
  }
  if (::pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  StartLineOutput();
  EnterRawMode();
  InstallSignalHandlers();
  std::atexit(AtExit);
}

void PosixPlatform::RestoreTerminal() { RestoreTerminalState(); }

bool PosixPlatform::LineGone() {
  if (hangup_signalled) line_gone_ = true;
  return line_gone_;
}

namespace {

// Milliseconds for poll() until `deadline` (-1: no deadline), rounded up so
// that the wait never ends before it.
int PollTimeout(double deadline, double now) {
  if (deadline == Platform::kNoDeadline) return -1;
  if (deadline <= now) return 0;
  const double ms = std::ceil((deadline - now) * 1000.0);
  return ms > 86400000.0 ? 86400000 : static_cast<int>(ms);
}

}  // namespace

Platform::Wait PosixPlatform::WaitForByte(unsigned char& key, double deadline) {
  Flush();
  while (!LineGone()) {
    const double now = ElapsedSeconds();
    const int timeout = PollTimeout(deadline, now);
    struct pollfd fds[2] = {{kInput, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    const int ready = ::poll(fds, wake_pipe[0] >= 0 ? 2 : 1, timeout);
    if (ready < 0) {
      if (errno == EINTR) continue;
      line_gone_ = true;
      break;
    }
    if (ready == 0) {
      // poll() may wake a little early on some systems: wait out the rest.
      if (ElapsedSeconds() >= deadline) return Wait::kDeadline;
      continue;
    }
    if (fds[0].revents == 0) continue;  // only the wake pipe: the loop test sees the signal
    const ssize_t n = ::read(kInput, &key, 1);
    if (n == 1) return Wait::kByte;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    line_gone_ = true;  // end of input or a failed read: the caller is gone
  }
  return Wait::kGone;
}

bool PosixPlatform::ByteWaiting() {
  if (LineGone()) return true;
  struct pollfd fd = {kInput, POLLIN, 0};
  return ::poll(&fd, 1, 0) > 0 && fd.revents != 0;
}

bool PosixPlatform::Sent(LineWrite result) {
  if (result == LineWrite::kGone) line_gone_ = true;
  if (result != LineWrite::kFailed) return !LineGone();
  // Standard output failing for another reason (a full disk, say) is a
  // disk write error like any other failed write. The report is tried
  // once; it usually cannot get through either.
  DropHeldOutput();
  line_gone_ = true;
  const std::string report = RunErrorLine(kDiskWriteError);
  [[maybe_unused]] const ssize_t ignored = ::write(kOutput, report.data(), report.size());
  RestoreTerminalState();
  std::_Exit(kDiskWriteError);
}

bool PosixPlatform::WriteBytes(std::string_view bytes) {
  if (LineGone()) return false;
  return Sent(SendToLine(bytes));
}

void PosixPlatform::HoldingFileLock(bool holding) { Sent(LineOutputLocked(holding)); }

void PosixPlatform::FinishOutput() {
  Flush();
  if (!LineGone()) WaitForLineToTakeOutput(kOutput, kDrainSeconds);
}

void PosixPlatform::Flush() {
  if (LineGone()) {
    DropHeldOutput();
    return;
  }
  Sent(FlushLine());
}

double PosixPlatform::ElapsedSeconds() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

TimeOfDay PosixPlatform::Now() {
  struct timespec ts;
  ::clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local;
  ::localtime_r(&ts.tv_sec, &local);
  TimeOfDay t;
  t.Hours = local.tm_hour;
  t.Minutes = local.tm_min;
  t.Seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
  t.Hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return t;
}
