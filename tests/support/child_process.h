// Running the real programs from a test: the child gets pipes (or
// /dev/null, a file, a closed descriptor) or a pseudo-terminal as standard
// input and output and the test's current directory; the test feeds keys,
// waits for output, sends signals, hangs up, and collects the exit status,
// the elapsed time and the CPU time used.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <string>
#include <string_view>
#include <vector>

class ChildProcess {
 public:
  // kTerminal: a pseudo-terminal, set to the usual cooked modes first, is
  // the child's controlling terminal and its standard input and output
  // (`output` does not apply). kTerminalBackgroundJob: the same terminal,
  // but the program runs as a background job of a session whose leader
  // holds the foreground; the leader ends with the job's exit status, or
  // with 1 when the job was stopped.
  enum class InputFrom { kPipe, kDevNull, kTerminal, kTerminalBackgroundJob };
  // Standard output: a pipe the test reads, a plain file, or closed.
  enum class OutputTo { kPipe, kFile, kClosed };

  // Standard error goes to `errors_file` when one is named (created or
  // emptied), else it is the test's.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               InputFrom input = InputFrom::kPipe, OutputTo output = OutputTo::kPipe,
               const std::string& output_file = "", const std::string& errors_file = "");
  ~ChildProcess();  // kills the child if it still runs
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }

  // Whether a pseudo-terminal can be opened here at all.
  static bool TerminalAvailable();

  // Types bytes on the child's standard input (a pipe).
  void Send(std::string_view bytes);
  // Closes the test's end of the input pipe: the child reads end of input.
  void CloseInput();
  // Closes the test's end of the output pipe: the child's next write fails
  // with EPIPE.
  void CloseOutput();
  // Hangs up the terminal line (closes its master side).
  void CloseTerminal();
  // The terminal's modes now, and as they were when the child started.
  termios TerminalModes() const;
  const termios& TerminalModesAtStart() const { return modes_at_start_; }
  // Shrinks the output pipe to `bytes` (at least a page), so that a child
  // whose output is not read blocks soon.
  void SetOutputPipeSize(int bytes);
  // Bytes waiting unread in the output pipe.
  int OutputPending() const;

  // Reads output until it contains `marker` or `timeout_seconds` pass.
  bool WaitForOutput(std::string_view marker, double timeout_seconds = 5);
  // Everything read from the child's output so far.
  const std::string& Output() const { return output_; }

  void Signal(int sig);

  // Waits for the child to end, reading its output meanwhile unless
  // `read_output` is false; false (and the child is killed) when it has not
  // ended within `timeout_seconds`.
  bool Wait(double timeout_seconds = 5, bool read_output = true);
  // True while the child has not ended (a child that has ended is
  // collected, as Wait would).
  bool Running();
  bool Exited() const;
  int ExitStatus() const;  // -1 unless the child exited normally
  int EndSignal() const;   // the signal that ended the child, or -1
  // Makes now the moment SecondsToEnd counts from (as Signal, CloseInput
  // and CloseOutput do): the moment a test saw what it waited for.
  void MarkEvent();
  // Seconds from the last Signal, CloseInput, CloseOutput or MarkEvent (or
  // from the start) to the end of the child.
  double SecondsToEnd() const { return seconds_to_end_; }
  double CpuSeconds() const { return cpu_seconds_; }

 private:
  // True when it read something.
  bool ReadAvailable(int timeout_ms);
  void OpenTerminal();

  pid_t pid_ = -1;
  int input_fd_ = -1;
  int output_fd_ = -1;
  int terminal_ = -1;  // the slave side, kept open to read its modes
  termios modes_at_start_{};
  std::string output_;
  bool ended_ = false;
  int wait_status_ = 0;
  double event_time_ = 0;
  double seconds_to_end_ = 0;
  double cpu_seconds_ = 0;
};

// Runs a program to its end with `input` on standard input (then end of
// input) and gives its exit status (-1 when it did not exit normally
// within `timeout_seconds`), everything it wrote on standard output and,
// apart, on standard error.
struct ProgramResult {
  int Status = -1;
  std::string Output;
  std::string Errors;
};
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         std::string_view input = {}, double timeout_seconds = 5);
