/*
 * Runs a test body in a forked child and brings its output back through a pipe. The child writes
 * its transcript from an exit handler, so the output arrives whether the body returns or calls
 * std::exit. The parent reads the pipe first and collects the child afterwards, with one deadline
 * covering both; reading first keeps a transcript larger than the pipe from blocking the child.
 */
#include "tests/support/forked_session.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>

#include "doorkit/platform.h"

namespace {

// Globals, because an atexit handler takes no arguments. They are set only in the child.
ScriptedPlatform* child_platform = nullptr;
int child_pipe = -1;

// Sends the child's transcript to the test on every way out through exit.
void SendTranscript() {
  const std::string& out = child_platform->Output();
  for (std::size_t at = 0; at < out.size();) {
    const ssize_t n = ::write(child_pipe, out.data() + at, out.size() - at);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
}

double Now() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

ProgramResult RunForked(ScriptedPlatform& platform, const std::function<void()>& body,
                        double timeout_seconds) {
  ProgramResult result;
  int fds[2];
  if (::pipe(fds) != 0) return result;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return result;
  }
  if (pid == 0) {
    ::close(fds[0]);
    child_platform = &platform;
    child_pipe = fds[1];
    InstallPlatform(&platform);
    std::atexit(SendTranscript);
    body();
    // Ends the child here, so it never returns into its copy of the test runner.
    std::exit(0);
  }
  ::close(fds[1]);
  const double deadline = Now() + timeout_seconds;
  char buffer[4096];
  for (;;) {
    const double left = deadline - Now();
    if (left <= 0) break;
    struct pollfd p = {fds[0], POLLIN, 0};
    // The added millisecond keeps a remainder below 1 ms from becoming a zero timeout that spins.
    // A timeout or interrupted poll goes back to check the deadline.
    if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.Output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  // End of the pipe does not prove the child has ended, so its exit is polled for until the same
  // deadline.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      // Status is still -1 here, but output read so far is kept.
      return result;
    }
    const struct timespec nap = {0, 1'000'000};
    ::nanosleep(&nap, nullptr);
  }
  if (WIFEXITED(status)) result.Status = WEXITSTATUS(status);
  return result;
}
