// The door kit on a real terminal: a pseudo-terminal as the caller's line.
// While the program runs the terminal is raw (no echo, keys one by one,
// Enter as CR, Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z as plain bytes, output
// unchanged), and on every way out the terminal is left as it was found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "members/person_record.h"
#include "tests/support/door_test_support.h"

namespace {

double Now() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

bool SameTerminalState(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// A program running with a pseudo-terminal's slave as its standard input
// and output (and controlling terminal); the test types on the master.
class PtyProgram {
 public:
  bool Open() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return false;
    // Start from the usual cooked state, whatever the system's default.
    termios t;
    ::tcgetattr(slave_, &t);
    t.c_iflag |= ICRNL | IXON;
    t.c_oflag |= OPOST | ONLCR;
    t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
    ::tcsetattr(slave_, TCSANOW, &t);
    ::tcgetattr(slave_, &before_);
    return true;
  }

  ~PtyProgram() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
    if (slave_ >= 0) ::close(slave_);
  }

  void Start(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      // (The test may run with standard input closed, so the terminal's
      // descriptors may be 0 or 1 themselves.)
      ::close(master_);
      if (slave_ != STDIN_FILENO) ::dup2(slave_, STDIN_FILENO);
      if (slave_ != STDOUT_FILENO) ::dup2(slave_, STDOUT_FILENO);
      if (slave_ > STDOUT_FILENO) ::close(slave_);
      ::execv(program.c_str(), argv.data());
      ::_exit(127);
    }
  }

  // Runs `program` in a process group of its own, in the background of a
  // session whose leader holds the terminal's foreground. The leader ends
  // with 0 when the job exited with 0, with 1 when the job was stopped.
  void StartAsBackgroundJob(const std::string& program) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();
      ::ioctl(slave_, TIOCSCTTY, 0);
      ::close(master_);
      const pid_t job = ::fork();
      if (job == 0) {
        ::setpgid(0, 0);
        if (slave_ != STDIN_FILENO) ::dup2(slave_, STDIN_FILENO);
        if (slave_ != STDOUT_FILENO) ::dup2(slave_, STDOUT_FILENO);
        ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
      }
      ::setpgid(job, job);
      int status = 0;
      ::waitpid(job, &status, WUNTRACED);
      if (WIFSTOPPED(status)) {
        ::kill(job, SIGKILL);
        ::_exit(1);
      }
      ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
    }
  }

  void Type(const std::string& keys) {
    [[maybe_unused]] const ssize_t n = ::write(master_, keys.data(), keys.size());
  }

  // Reads what the program sent until it contains `marker`.
  bool WaitFor(const std::string& marker, double timeout = 5) {
    const double deadline = Now() + timeout;
    while (output_.find(marker) == std::string::npos) {
      if (Now() > deadline) return false;
      struct pollfd fd = {master_, POLLIN, 0};
      if (::poll(&fd, 1, 20) > 0) {
        char buffer[512];
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) output_.append(buffer, static_cast<std::size_t>(n));
      }
    }
    return true;
  }

  // Waits for the end; the wait status, or -1 when it did not end in time.
  int Wait(double timeout = 5) {
    const double deadline = Now() + timeout;
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (Now() > deadline) return -1;
      WaitFor("\x01never", 0.01);  // keep reading so the program never blocks
    }
    ended_ = true;
    WaitFor("\x01never", 0.05);
    return status;
  }

  termios Current() const {
    termios t;
    ::tcgetattr(slave_, &t);
    return t;
  }
  const termios& Before() const { return before_; }
  const std::string& Output() const { return output_; }
  pid_t Pid() const { return pid_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  termios before_{};
  std::string output_;
};

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pty_.Open()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  }
  WorkFolder folder_;
  PtyProgram pty_;
};

TEST_F(PtyTest, KeysArriveRawOneByOneWithoutEcho) {
  pty_.Start(KEY_PROBE_PATH, {});
  ASSERT_TRUE(pty_.WaitFor("ready\r\n")) << pty_.Output();

  const termios raw = pty_.Current();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);

  // Each key alone, with no line end after it; each is answered before
  // the next is typed.
  std::string expected = "ready\r\n";
  const struct {
    const char* key;
    const char* code;
  } keys[] = {
      {"a", "97"},    {"\r", "13"},  {"\x13", "19"},  {"\x03", "3"},  {"\x1a", "26"},
      {"\x11", "17"}, {"\x04", "4"}, {"\x7f", "127"}, {"\x1c", "28"}, {"q", "113"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.code);
    pty_.Type(k.key);
    const std::string answer = std::string(k.code) + "\r\n";
    expected += answer;
    ASSERT_TRUE(pty_.WaitFor(expected)) << pty_.Output();
  }
  const int status = pty_.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(pty_.Output(), expected) << "nothing echoed, CR LF sent as they are";
  EXPECT_TRUE(SameTerminalState(pty_.Current(), pty_.Before()));
}

TEST_F(PtyTest, NoKeyWaitingAsksWithoutWaitingOrConsuming) {
  pty_.Start(KEY_PROBE_PATH, {});
  ASSERT_TRUE(pty_.WaitFor("ready\r\n"));
  pty_.Type("w");
  ASSERT_TRUE(pty_.WaitFor("119\r\nnone\r\n")) << pty_.Output();
  pty_.Type("wz");
  ASSERT_TRUE(pty_.WaitFor("119\r\nwaiting\r\n122\r\n")) << pty_.Output();
  pty_.Type("q");
  EXPECT_EQ(pty_.Wait(), 0);
}

TEST_F(PtyTest, TerminalIsRestoredOnEveryWayOut) {
  const struct {
    const char* what;
    const char* keys;  // typed once the probe is ready; "" sends `sig`
    int sig;
    int exit_status;  // -1: ended by the signal
    const char* output_end;
  } cases[] = {
      {"a normal end", "q", 0, 0, "113\r\n"},
      {"a run-time error report", "e", 0, 5, "101\r\nRuntime error 5: access denied\r\n"},
      {"SIGTERM", "", SIGTERM, 0, "ready\r\n"},
      {"SIGHUP", "", SIGHUP, 0, "ready\r\n"},
      {"a fatal signal", "", SIGINT, -1, "ready\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PtyProgram pty;
    ASSERT_TRUE(pty.Open());
    pty.Start(KEY_PROBE_PATH, {});
    ASSERT_TRUE(pty.WaitFor("ready\r\n"));
    ASSERT_FALSE(SameTerminalState(pty.Current(), pty.Before())) << "raw while running";
    if (c.sig != 0) {
      ::kill(pty.Pid(), c.sig);
    } else {
      pty.Type(c.keys);
    }
    const int status = pty.Wait();
    ASSERT_NE(status, -1) << "the probe did not end";
    if (c.exit_status >= 0) {
      EXPECT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), c.exit_status);
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << status;
    }
    const std::string end = c.output_end;
    const std::string& out = pty.Output();
    EXPECT_TRUE(out.size() >= end.size() &&
                out.compare(out.size() - end.size(), end.size(), end) == 0)
        << out;
    EXPECT_TRUE(SameTerminalState(pty.Current(), pty.Before()));
  }
}

TEST_F(PtyTest, BackgroundJobLeavesTheTerminalAlone) {
  // A session on the terminal whose foreground is its leader; pairinit
  // runs as a background job of it, as after "pairinit &". Changing the
  // terminal's modes from there would stop the job.
  pty_.StartAsBackgroundJob(PAIRINIT_PATH);
  const int status = pty_.Wait();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the job was stopped";
  EXPECT_EQ(pty_.Output(),
            "\r\r\nStarting initialization.\r\r\nInitialization complete.\r\r\n\r\r\n")
      << "the terminal's own output processing stays on";
  EXPECT_TRUE(SameTerminalState(pty_.Current(), pty_.Before()));
  EXPECT_EQ(folder_.Slurp("people.dat").size(), kPersonRecordSize);
}

TEST_F(PtyTest, DoorEchoesOnlyWhatItAcceptsAndLeavesTheTerminalAsFound) {
  folder_.Write("door.sys", ParameterFileText(ParameterFields{}));
  {
    PtyProgram init;
    ASSERT_TRUE(init.Open());
    init.Start(PAIRINIT_PATH, {});
    ASSERT_EQ(init.Wait(), 0);
    EXPECT_EQ(init.Output(), "\r\nStarting initialization.\r\nInitialization complete.\r\n\r\n");
    EXPECT_TRUE(SameTerminalState(init.Current(), init.Before()));
  }
  pty_.Start(PAIRLOOM_PATH, {"door.sys"});
  const std::string prompt = "(or press enter to not give it out)\r\n>";
  ASSERT_TRUE(pty_.WaitFor("phone number? " + prompt)) << pty_.Output();
  const std::size_t answer_at = pty_.Output().size();
  // Two characters, a backspace, Ctrl-S and Ctrl-C (ignored by the line
  // editor), one more character and Enter.
  pty_.Type(
      "42\b\x13\x03"
      "7\r");
  ASSERT_TRUE(pty_.WaitFor("weight? ")) << pty_.Output();
  EXPECT_EQ(pty_.Output().substr(answer_at, 10), "42\b \b7\r\n\r\n");
  // The rest of the form, "Press [ENTER]", the mail's pause, then quit
  // from the menu with a single key.
  pty_.Type("\r\r\r\r\r\r\r\r ");
  ASSERT_TRUE(pty_.WaitFor("Re-read your E-mail.\r\n\r\n>")) << pty_.Output();
  pty_.Type("q");
  const int status = pty_.Wait();
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(SameTerminalState(pty_.Current(), pty_.Before()));
  const std::string members = folder_.Slurp("people.dat");
  ASSERT_EQ(members.size(), 2 * kPersonRecordSize);
  EXPECT_EQ(members.substr(kPersonRecordSize + offsetof(PersonRecord, Phone), 3),
            "\x02"
            "47");
}

}  // namespace
