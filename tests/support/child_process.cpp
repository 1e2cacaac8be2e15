/*
 * Runs a program as a child process with its input and output on pipes, files or a
 * pseudo-terminal, so that a test can feed it, read it, signal it and time it. The constructor
 * forks and keeps the test's ends of the channels, where -1 means closed. Output is gathered in
 * one buffer by ReadAvailable, which the waiting methods call in short slices. Once the process
 * has been reaped, ended_ is set and the wait status stays valid for the exit queries. RunProgram
 * strings these steps together for a program that runs to its end.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// The monotonic clock isn't moved by changes to the system time, so deadlines and measured times
// hold.
double Now() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Setting the descriptor to -1 makes a second call harmless and keeps a reused number from being
// closed by mistake.
void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Puts `fd` on descriptor `target`, to be kept across exec.
void MoveTo(int fd, int target) {
  // With equal numbers dup2 does nothing and would leave close-on-exec set, so the flag is cleared
  // by hand. A real copy made by dup2 starts without it.
  if (fd == target) {
    ::fcntl(fd, F_SETFD, 0);
  } else {
    ::dup2(fd, target);
  }
}

}  // namespace

bool ChildProcess::TerminalAvailable() {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
  ::close(master);
  ::close(slave);
  return true;
}

void ChildProcess::OpenTerminal() {
  int master = -1;
  if (::openpty(&master, &terminal_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
  // Start from the usual cooked state, whatever the system's default.
  termios t;
  ::tcgetattr(terminal_, &t);
  t.c_iflag |= ICRNL | IXON;
  t.c_oflag |= OPOST | ONLCR;
  t.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  ::tcsetattr(terminal_, TCSANOW, &t);
  ::tcgetattr(terminal_, &modes_at_start_);
  output_fd_ = master;
  // Input and output are two descriptors of the same master side, so each can be closed by itself.
  // The terminal hangs up once both are closed.
  input_fd_ = ::fcntl(master, F_DUPFD_CLOEXEC, 0);
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           InputFrom input, OutputTo output, const std::string& output_file,
                           const std::string& errors_file) {
  // The test itself must survive writing to a child that has gone.
  ::signal(SIGPIPE, SIG_IGN);
  const bool on_terminal =
      input == InputFrom::kTerminal || input == InputFrom::kTerminalBackgroundJob;
  int in_pipe[2] = {-1, -1};
  int out_pipe[2] = {-1, -1};
  if (on_terminal) {
    OpenTerminal();
  } else {
    // Close-on-exec keeps the spare pipe ends out of the new program. If it held the write end of
    // its own input, it would never see the end of that input.
    if (input == InputFrom::kPipe && ::pipe2(in_pipe, O_CLOEXEC) != 0)
      throw std::runtime_error("pipe");
    if (::pipe2(out_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  }

  // The pointers refer to the caller's strings, and the list ends with a null as execv demands. It
  // is built before the fork, so the child doesn't have to allocate memory for it.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t parent = ::getpid();
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // The child starts with the default signal dispositions, and never
    // outlives the test: killed when the test ends, however it ends (a
    // crash, a timeout's kill), so that no server a test started is left
    // running.
    ::signal(SIGPIPE, SIG_DFL);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the test ended between the fork and the prctl call, the death signal would never come. A
    // changed parent id gives that away.
    if (::getppid() != parent) ::_exit(127);
    if (on_terminal) {
      ::close(input_fd_);  // the master side belongs to the test
      ::close(output_fd_);
      ::setsid();
      ::ioctl(terminal_, TIOCSCTTY, 0);
      // The session leader holds the terminal's foreground, and the program runs in a second child
      // with its own process group, so it is a background job. The leader waits for it and turns
      // the result into a status: 1 if the job was stopped, for instance for reading the terminal,
      // its own status if it exited, 2 if a signal ended it. Both sides call setpgid, so it
      // doesn't matter which runs first.
      if (input == InputFrom::kTerminalBackgroundJob) {
        const pid_t job = ::fork();
        if (job != 0) {
          ::setpgid(job, job);
          int status = 0;
          ::waitpid(job, &status, WUNTRACED);
          if (WIFSTOPPED(status)) {
            ::kill(job, SIGKILL);
            ::_exit(1);
          }
          ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 2);
        }
        ::setpgid(0, 0);
      }
      // (The test may run with standard input closed, so the terminal may
      // sit on descriptor 0 or 1 itself.)
      MoveTo(terminal_, STDIN_FILENO);
      MoveTo(terminal_, STDOUT_FILENO);
    } else {
      const int in = input == InputFrom::kPipe ? in_pipe[0] : ::open("/dev/null", O_RDONLY);
      MoveTo(in, STDIN_FILENO);
      if (output == OutputTo::kPipe) {
        MoveTo(out_pipe[1], STDOUT_FILENO);
      } else if (output == OutputTo::kFile) {
        MoveTo(::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
      } else {
        ::close(STDOUT_FILENO);
      }
    }
    // With no file name the child shares the test's standard error.
    if (!errors_file.empty()) {
      MoveTo(::open(errors_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDERR_FILENO);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  // The test must give up the child's ends: while it held the output's write end itself, reading
  // would never reach the end of the output.
  if (!on_terminal) {
    if (input == InputFrom::kPipe) {
      ::close(in_pipe[0]);
      input_fd_ = in_pipe[1];
    }
    ::close(out_pipe[1]);
    if (output == OutputTo::kPipe) {
      output_fd_ = out_pipe[0];
    } else {
      ::close(out_pipe[0]);
    }
  }
  event_time_ = Now();
}

ChildProcess::~ChildProcess() {
  // An ended child has already been reaped and its number may belong to another process, so it
  // isn't signalled again. Otherwise the wait after the kill leaves no zombie.
  if (!ended_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  CloseFd(input_fd_);
  CloseFd(output_fd_);
  CloseFd(terminal_);
}

void ChildProcess::MarkEvent() { event_time_ = Now(); }

// Writes until all is sent, since one write may take only part of the bytes. It blocks while the
// channel is full; with SIGPIPE ignored, a child that has gone shows up as a failed write.
void ChildProcess::Send(std::string_view bytes) {
  while (!bytes.empty() && input_fd_ >= 0) {
    const ssize_t n = ::write(input_fd_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the child has gone
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void ChildProcess::CloseInput() {
  CloseFd(input_fd_);
  MarkEvent();
}

void ChildProcess::CloseOutput() {
  CloseFd(output_fd_);
  MarkEvent();
}

// Closes both descriptors of the master side, which the child sees as its terminal hanging up.
void ChildProcess::CloseTerminal() {
  CloseFd(input_fd_);
  CloseFd(output_fd_);
  MarkEvent();
}

termios ChildProcess::TerminalModes() const {
  termios t{};
  ::tcgetattr(terminal_, &t);
  return t;
}

void ChildProcess::SetOutputPipeSize(int bytes) {
  if (output_fd_ >= 0) ::fcntl(output_fd_, F_SETPIPE_SZ, bytes);
}

// Counts the bytes waiting to be read without taking them; 0 once the output is closed.
int ChildProcess::OutputPending() const {
  int pending = 0;
  if (output_fd_ >= 0) ::ioctl(output_fd_, FIONREAD, &pending);
  return pending;
}

bool ChildProcess::ReadAvailable(int timeout_ms) {
  if (output_fd_ < 0) {
    // Sleeps for the given time although there is nothing to read, so that the loop in Wait
    // doesn't spin after the child has closed its output.
    if (timeout_ms > 0) ::poll(nullptr, 0, timeout_ms);
    return false;
  }
  struct pollfd fd = {output_fd_, POLLIN, 0};
  if (::poll(&fd, 1, timeout_ms) <= 0) return false;
  char buffer[4096];
  const ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
  if (n > 0) {
    output_.append(buffer, static_cast<std::size_t>(n));
    return true;
  }
  // The child closed its output (a terminal reports EIO once it is gone).
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) CloseFd(output_fd_);
  return false;
}

// Searches all output gathered since the start, so a marker that came earlier succeeds at once. A
// closed output ends the wait before the deadline, since nothing more can arrive.
bool ChildProcess::WaitForOutput(std::string_view marker, double timeout_seconds) {
  const double deadline = Now() + timeout_seconds;
  while (output_.find(marker) == std::string::npos) {
    if (Now() >= deadline || (output_fd_ < 0 && ended_)) return false;
    if (output_fd_ < 0) return false;
    ReadAvailable(20);
  }
  return true;
}

void ChildProcess::Signal(int sig) {
  ::kill(pid_, sig);
  MarkEvent();
}

// Polls for the end of the child and afterwards collects output until none comes for 100 ms.
// Reading along the way keeps a child from blocking on a full pipe; with read_output false it is
// left to block. When time runs out the child is killed and reaped, and the result is false.
bool ChildProcess::Wait(double timeout_seconds, bool read_output) {
  const double deadline = Now() + timeout_seconds;
  while (!ended_) {
    struct rusage usage = {};
    // wait4 also reports the processor time of this one child, which waitpid can't.
    const pid_t done = ::wait4(pid_, &wait_status_, WNOHANG, &usage);
    if (done == pid_) {
      ended_ = true;
      seconds_to_end_ = Now() - event_time_;
      cpu_seconds_ = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
      break;
    }
    if (Now() >= deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &wait_status_, 0);
      ended_ = true;
      seconds_to_end_ = Now() - event_time_;
      return false;
    }
    if (read_output) {
      ReadAvailable(5);
    } else {
      ::usleep(5 * 1000);
    }
  }
  // Collect what is left.
  while (ReadAvailable(100)) {
  }
  return true;
}

// This reaps the child if it has ended, so ended_ must be set here, or a later Wait would wait for
// a process that is gone.
bool ChildProcess::Running() {
  if (!ended_ && ::waitpid(pid_, &wait_status_, WNOHANG) == pid_) {
    ended_ = true;
    seconds_to_end_ = Now() - event_time_;
  }
  return !ended_;
}

bool ChildProcess::Exited() const { return ended_ && WIFEXITED(wait_status_); }

// Gives -1 while the child is still running and when a signal ended it.
int ChildProcess::ExitStatus() const { return Exited() ? WEXITSTATUS(wait_status_) : -1; }

int ChildProcess::EndSignal() const {
  return ended_ && WIFSIGNALED(wait_status_) ? WTERMSIG(wait_status_) : -1;
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         std::string_view input, double timeout_seconds) {
  // Errors go to a file and not to a second pipe, so there is just one stream to drain while the
  // child runs.
  char errors_file[] = "/tmp/pairloom-stderr-XXXXXX";
  const int errors = ::mkstemp(errors_file);
  if (errors < 0) throw std::runtime_error("mkstemp");
  ::close(errors);
  ProgramResult result;
  {
    ChildProcess child(program, args, ChildProcess::InputFrom::kPipe,
                       ChildProcess::OutputTo::kPipe, "", errors_file);
    child.Send(input);
    // Closed before waiting, as a program that reads to the end of its input would otherwise not
    // finish.
    child.CloseInput();
    child.Wait(timeout_seconds);
    result.Status = child.ExitStatus();
    result.Output = child.Output();
  }
  std::ifstream in(errors_file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  result.Errors = bytes.str();
  ::unlink(errors_file);
  return result;
}
