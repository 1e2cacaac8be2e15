// The real pairloom program, as a board runs it: the parameter file as the
// only argument, the caller's line on standard input and output (pipes or
// a pseudo-terminal), the files in the current directory.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/door/transcript.h"
#include "tests/members/member_records.h"

using namespace transcript;

namespace {

constexpr double kTimeout = 10;

double Now() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

[[noreturn]] void ExecProgram(const char* program, const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  ::execv(program, argv.data());
  ::_exit(127);
}

// A program started by a test, its output read from `fd` until it ends.
class Child {
 public:
  ~Child() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
    if (input_ >= 0) ::close(input_);
  }

  // On pipes: keys go to standard input, output comes from standard output.
  void StartOnPipes(const char* program, const std::vector<std::string>& args) {
    int in[2], out[2];
    ASSERT_EQ(::pipe(in), 0);
    ASSERT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      ::dup2(in[0], STDIN_FILENO);
      ::dup2(out[1], STDOUT_FILENO);
      ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
      ExecProgram(program, args);
    }
    ::close(in[0]);
    ::close(out[1]);
    // Keys sent after the program has ended must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    input_ = in[1];
    fd_ = out[0];
  }

  // On a pseudo-terminal; false when none can be opened.
  bool StartOnTerminal(const char* program, const std::vector<std::string>& args) {
    int master = -1;
    pid_ = ::forkpty(&master, nullptr, nullptr, nullptr);
    if (pid_ < 0) return false;
    if (pid_ == 0) ExecProgram(program, args);
    fd_ = master;
    return true;
  }

  void Send(std::string_view keys) {
    ::signal(SIGPIPE, SIG_IGN);  // a door that has already ended reads no keys
    const int fd = input_ >= 0 ? input_ : fd_;
    while (!keys.empty()) {
      const ssize_t n = ::write(fd, keys.data(), keys.size());
      if (n <= 0) return;
      keys.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  void CloseInput() {
    ::close(input_);
    input_ = -1;
  }

  // Hangs up the terminal line.
  void CloseTerminal() {
    ::close(fd_);
    fd_ = -1;
  }

  bool WaitForOutput(std::string_view marker) {
    const double end = Now() + kTimeout;
    while (output_.find(marker) == std::string::npos) {
      if (Now() > end || !ReadSome(end)) return false;
    }
    return true;
  }

  // Reads to the end of the output, then waits for the program; its exit
  // status, or -1 when it did not exit in time.
  int Finish() {
    const double end = Now() + kTimeout;
    while (fd_ >= 0 && ReadSome(end)) {
    }
    while (Now() < end) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      ::usleep(10000);
    }
    return -1;
  }

  const std::string& Output() const { return output_; }

 private:
  // False at the end of the output (EOF, or EIO once a terminal closes).
  bool ReadSome(double end) {
    struct pollfd p = {fd_, POLLIN, 0};
    const int wait_ms = static_cast<int>((end - Now()) * 1000);
    if (wait_ms <= 0 || ::poll(&p, 1, wait_ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) return n < 0 && errno == EINTR;
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  int input_ = -1;
  bool ended_ = false;
  std::string output_;
};

void RunInitializer() {
  Child init;
  init.StartOnPipes(PAIRINIT_PATH, {});
  init.CloseInput();
  ASSERT_EQ(init.Finish(), 0);
  ASSERT_EQ(init.Output(), "\r\nStarting initialization.\r\nInitialization complete.\r\n\r\n");
}

const char kRegisterAndQuit[] = "555-0199\r150\r\r\r\r\r34\rHello there.\r\r q";

std::string RegisterAndQuitTranscript() {
  return Banner() + Registration({"555-0199", "150", "", "", "", "", "34", "Hello there."}) +
         MailScreen() + Menu('Q') + Saving();
}

void ExpectRegisteredMember(const WorkFolder& folder) {
  const std::string file = folder.Slurp("people.dat");
  ASSERT_EQ(file.size(), 2 * kRecordBytes);
  EXPECT_EQ(RecordAt(file, 0).bytes, HeaderBytes());
  const StoredRecord r = RecordAt(file, 1);
  EXPECT_EQ(r.Name(), "Jane Doe");
  EXPECT_EQ(r.Phone(), "555-0199");
  EXPECT_EQ(r.Weight(), "150");
  EXPECT_EQ(r.Age(), "34");
  EXPECT_EQ(r.Description(), "Hello there.");
  EXPECT_EQ(r.Gender(), 'F');
  EXPECT_EQ(r.Reserved(), 0);
  EXPECT_TRUE(folder.Exists("dlog1.dat"));
  EXPECT_EQ(folder.Slurp("dlog1.dat"), "");
}

TEST(OnPipesTest, NewCallerRegistersAndQuits) {
  WorkFolder folder;
  RunInitializer();
  WriteParameterFile();
  Child door;
  door.StartOnPipes(PAIRLOOM_PATH, {"door.sys"});
  door.Send(kRegisterAndQuit);  // typed ahead: the new mailbox is empty, nothing is skipped
  EXPECT_EQ(door.Finish(), 0);
  EXPECT_EQ(door.Output(), RegisterAndQuitTranscript());
  ExpectRegisteredMember(folder);
}

TEST(OnPipesTest, EndOfInputInTheFormStillSaves) {
  WorkFolder folder;
  RunInitializer();
  WriteParameterFile();
  Child door;
  door.StartOnPipes(PAIRLOOM_PATH, {"door.sys"});
  door.Send("555-0100\r14");
  door.CloseInput();
  EXPECT_EQ(door.Finish(), 0);
  EXPECT_EQ(door.Output().find("Saving!"), std::string::npos);
  const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 1);
  ASSERT_TRUE(r.Present());
  EXPECT_EQ(r.Phone(), "555-0100");
  EXPECT_EQ(r.Weight(), "14");
  EXPECT_EQ(r.Description(), "");  // the questions never asked stay empty
}

TEST(OnPipesTest, MissingMemberFileEndsWithRuntimeErrorTwo) {
  WorkFolder folder;
  WriteParameterFile();
  Child door;
  door.StartOnPipes(PAIRLOOM_PATH, {"door.sys"});
  door.Send("\r\r\r");
  EXPECT_EQ(door.Finish(), 2);
  const std::string out = door.Output();
  ASSERT_EQ(out.substr(0, Banner().size()), Banner());
  EXPECT_EQ(out.substr(Banner().size(), 16), "Runtime error 2:");
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  EXPECT_EQ(out.find("\r\n", Banner().size()), out.size() - 2);  // one line, nothing after
  EXPECT_FALSE(folder.Exists("people.dat"));
  EXPECT_FALSE(folder.Exists("dlog0.dat"));
  EXPECT_FALSE(folder.Exists("dlog1.dat"));
}

TEST(OnPipesTest, WithoutAParameterFileTheDoorEndsAtOnce) {
  const std::vector<std::vector<std::string>> command_lines = {
      {}, {"missing.sys"}, {"door.sys", "extra"}};
  for (const auto& args : command_lines) {
    WorkFolder folder;
    WriteParameterFile();
    RunInitializer();
    Child door;
    door.StartOnPipes(PAIRLOOM_PATH, args);
    door.CloseInput();
    EXPECT_EQ(door.Finish(), 0);
    EXPECT_EQ(door.Output(), "Parameter file not found.\r\n");
    EXPECT_EQ(folder.Slurp("people.dat"), HeaderBytes());
  }
}

TEST(OnTerminalTest, NewCallerRegistersAndQuits) {
  WorkFolder folder;
  RunInitializer();
  WriteParameterFile();
  Child door;
  if (!door.StartOnTerminal(PAIRLOOM_PATH, {"door.sys"})) {
    GTEST_SKIP() << "no pseudo-terminal can be opened here: " << std::strerror(errno);
  }
  // The terminal is in raw mode once the greeting is out: every key then
  // arrives unchanged and without echo.
  ASSERT_TRUE(door.WaitForOutput("Searching for your account..."));
  door.Send(kRegisterAndQuit);
  EXPECT_EQ(door.Finish(), 0);
  EXPECT_EQ(door.Output(), RegisterAndQuitTranscript());
  ExpectRegisteredMember(folder);
}

TEST(OnTerminalTest, HangupInTheFormStillSaves) {
  WorkFolder folder;
  RunInitializer();
  WriteParameterFile();
  Child door;
  if (!door.StartOnTerminal(PAIRLOOM_PATH, {"door.sys"})) {
    GTEST_SKIP() << "no pseudo-terminal can be opened here: " << std::strerror(errno);
  }
  ASSERT_TRUE(door.WaitForOutput("Searching for your account..."));
  door.Send("555-0100\r14");
  ASSERT_TRUE(door.WaitForOutput(">14"));
  door.CloseTerminal();
  EXPECT_EQ(door.Finish(), 0);
  const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 1);
  ASSERT_TRUE(r.Present());
  EXPECT_EQ(r.Phone(), "555-0100");
  EXPECT_EQ(r.Weight(), "14");
  EXPECT_EQ(r.Description(), "");  // the questions never asked stay empty
  EXPECT_EQ(folder.Slurp("dlog1.dat"), "");
}

}  // namespace
