// The end of the program waits, at most one second, until the caller's
// line has taken the door's last output: on a socket until the peer has
// it, on a terminal by tcdrain; a pipe and a pseudo-terminal hold the
// bytes for their reader by themselves.
#include "doorkit/line_drain.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/door_test_support.h"
#include "tests/support/transcript.h"

namespace {

double Now() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

void WriteAll(int fd, const std::string& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

std::string ReadAvailable(int fd) {
  std::string out;
  char buffer[4096];
  struct pollfd p = {fd, POLLIN, 0};
  while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

TEST(LineDrainTest, SocketWaitsUntilThePeerHasReadWithinTheLimit) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  WriteAll(pair[0], "Saving!\r\n");

  // Nobody reads: the wait gives up at the limit.
  double start = Now();
  EXPECT_EQ(WaitForLineToTakeOutput(pair[0], 0.2), LineDrain::kTimedOut);
  EXPECT_GE(Now() - start, 0.19);
  EXPECT_LT(Now() - start, 0.6);

  // The peer reads after 150 ms: the wait ends then.
  std::thread reader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_EQ(ReadAvailable(pair[1]), "Saving!\r\n");
  });
  start = Now();
  EXPECT_EQ(WaitForLineToTakeOutput(pair[0], 5), LineDrain::kTaken);
  const double waited = Now() - start;
  reader.join();
  EXPECT_GE(waited, 0.14);
  EXPECT_LT(waited, 1.0);
  ::close(pair[0]);
  ::close(pair[1]);
}

TEST(LineDrainTest, PipeTerminalAndFileDoNotWait) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  WriteAll(pipe_fds[1], "unread");
  double start = Now();
  EXPECT_EQ(WaitForLineToTakeOutput(pipe_fds[1], 2), LineDrain::kTaken);
  EXPECT_LT(Now() - start, 0.5);
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);

  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) == 0) {
    WriteAll(slave, "unread");
    start = Now();
    EXPECT_EQ(WaitForLineToTakeOutput(slave, 2), LineDrain::kTaken);
    EXPECT_LT(Now() - start, 0.5);
    EXPECT_EQ(ReadAvailable(master), "unread");
    ::close(master);
    ::close(slave);
  }

  WorkFolder folder;
  const int file = ::open("out.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  WriteAll(file, "text");
  EXPECT_EQ(WaitForLineToTakeOutput(file, 2), LineDrain::kUnknown);
  ::close(file);
}

// The real door with a socket as its line, as a board that hands the door
// the caller's connection: after the caller quits, the door waits until
// the last lines have been taken, and at most about a second.
class DoorOnSocket {
 public:
  explicit DoorOnSocket(const std::string& keys) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) std::abort();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(pair[1], STDIN_FILENO);
      ::dup2(pair[1], STDOUT_FILENO);
      ::execl(PAIRLOOM_PATH, PAIRLOOM_PATH, "door.sys", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pair[1]);
    fd_ = pair[0];
    [[maybe_unused]] const ssize_t sent = ::write(fd_, keys.data(), keys.size());
  }
  ~DoorOnSocket() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    ::close(fd_);
  }

  // Whether the door has ended; its exit status in `status`.
  bool Ended() {
    if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
    return ended_;
  }
  int ExitStatus() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
  // Waits up to `seconds` for the end, without reading the line.
  bool EndsWithin(double seconds) {
    const double end = Now() + seconds;
    while (!Ended() && Now() < end) ::poll(nullptr, 0, 5);
    return Ended();
  }
  std::string Read() { return ReadAvailable(fd_); }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  int status_ = 0;
  bool ended_ = false;
};

class DoorLineDrainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("door.sys", ParameterFileText(ParameterFields{}));
    ASSERT_EQ(RunProgram(PAIRINIT_PATH, {}).Status, 0);
  }
  WorkFolder folder_;
};

TEST_F(DoorLineDrainTest, WaitsForTheLineToTakeTheLastLines) {
  DoorOnSocket door(std::string(9, '\r') + " q");
  // The caller's side reads nothing yet: the door holds on to the end.
  EXPECT_FALSE(door.EndsWithin(0.3)) << "the door ended before its output was taken";
  // Read until the last line has been taken (however slowly a loaded
  // machine runs the session); from then on the door must end promptly.
  const double read_from = Now();
  std::string out;
  while (!out.ends_with(transcript::Saving()) && !door.Ended() && Now() < read_from + 5) {
    out += door.Read();
    ::poll(nullptr, 0, 5);
  }
  const double taken_at = Now();
  while (!door.Ended() && Now() < taken_at + 5) {
    out += door.Read();
    ::poll(nullptr, 0, 5);
  }
  out += door.Read();
  ASSERT_TRUE(door.Ended());
  EXPECT_LT(Now() - taken_at, 0.5) << "the door ended late once its output was taken";
  EXPECT_EQ(door.ExitStatus(), 0);
  EXPECT_NE(out.find(transcript::kMenuLines[0]), std::string::npos);
  EXPECT_TRUE(out.ends_with(transcript::Saving())) << out;
}

TEST_F(DoorLineDrainTest, ALineThatNeverTakesItHoldsTheDoorAboutASecond) {
  DoorOnSocket door(std::string(9, '\r') + " q");
  const double start = Now();
  ASSERT_TRUE(door.EndsWithin(5)) << "the door did not end";
  EXPECT_GE(Now() - start, 0.9);
  EXPECT_LT(Now() - start, 2.0);
  EXPECT_EQ(door.ExitStatus(), 0);
  EXPECT_EQ(folder_.Slurp("people.dat").size(), 2 * 321u);
}

// On a pseudo-terminal, as WWIV relays the door: the report of a start-up
// error and "Saving!" reach the caller, read only once the door has ended,
// and the end is not held up.
TEST_F(DoorLineDrainTest, PseudoTerminalGetsTheLastLinesWithoutDelay) {
  if (!ChildProcess::TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  {
    ChildProcess door(PAIRLOOM_PATH, {"door.sys"}, ChildProcess::InputFrom::kTerminal);
    // (Keys only once the terminal is raw.)
    ASSERT_TRUE(door.WaitForOutput("phone number?")) << door.Output();
    door.Send(std::string(9, '\r') + " q");
    // From the last line read, the end must not be held up (a wait for
    // the pseudo-terminal would hold it the whole second).
    ASSERT_TRUE(door.WaitForOutput(transcript::Saving(), 10)) << door.Output();
    door.MarkEvent();
    ASSERT_TRUE(door.Wait());
    EXPECT_LT(door.SecondsToEnd(), 0.8);
    EXPECT_EQ(door.ExitStatus(), 0);
    const std::string& out = door.Output();
    EXPECT_TRUE(out.ends_with(transcript::Saving())) << out;
  }
  ::unlink("people.dat");
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"}, ChildProcess::InputFrom::kTerminal);
  ASSERT_TRUE(door.Wait());
  EXPECT_EQ(door.ExitStatus(), 2);
  const std::string& out = door.Output();
  const std::string report = "Runtime error 2: file not found\r\n";
  EXPECT_TRUE(out.size() >= report.size() &&
              out.compare(out.size() - report.size(), report.size(), report) == 0)
      << out;
}

}  // namespace
