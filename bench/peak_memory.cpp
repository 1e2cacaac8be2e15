// The door's peak memory over one whole session, run as the real program
// over pipes, for a member file of 10 members and one of 32 766. The
// session answers the questionnaire, lists the females and the males
// (scoring every member each time), opens a profile, pages and searches in
// the Client-Viewer, shows the caller's own profile and mail, and quits.
//
// Each measurement runs in a process of its own, whose only child is the
// door, so getrusage(RUSAGE_CHILDREN) gives the door's maximum resident
// set size (ru_maxrss, in KiB on Linux).
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "tests/support/transcript.h"

namespace {

std::string SessionKeys() {
  std::string keys = " ";  // the new-mail pause
  keys += "1\r";           // questionnaire from 1
  for (int q = 1; q <= 47; ++q) keys += static_cast<char>('1' + q % 4);
  keys +=
      "2"
      "1\rn"
      "0\r";  // females, one profile
  keys +=
      "3"
      "0\r";  // males
  keys +=
      "6"
      ".,,"
      "gmember 2\ry"
      "q";       // the viewer and its search
  keys += "5n";  // own profile
  keys += "7 ";  // mail again
  keys += "q";   // quit
  return keys;
}

struct Measurement {
  long door_kib = -1;     // the door's peak RSS; -1 when the session failed
  long measurer_kib = 0;  // this process's own peak RSS when it forked the door
};

// One session in a folder of its own.
Measurement MeasureSession(long members) {
  Measurement m;
  ScratchFolder folder;
  WriteMemberFile(members);
  WriteQuestionFile();
  WriteBenchParameterFile();
  const std::string keys = SessionKeys();

  int to_door[2], from_door[2];
  if (::pipe(to_door) != 0 || ::pipe(from_door) != 0) return m;
  // The forked copy of this process counts towards the child's peak until
  // it runs the door: the figure is the door's own only above this one.
  struct rusage self;
  ::getrusage(RUSAGE_SELF, &self);
  m.measurer_kib = self.ru_maxrss;
  const pid_t pid = ::fork();
  if (pid < 0) return m;
  if (pid == 0) {
    ::dup2(to_door[0], STDIN_FILENO);
    ::dup2(from_door[1], STDOUT_FILENO);
    ::close(to_door[0]), ::close(to_door[1]), ::close(from_door[0]), ::close(from_door[1]);
    // The same memory layout on every run: with random placement the pages
    // that a session touches vary by some 100 KiB from run to run.
    ::personality(ADDR_NO_RANDOMIZE);
    ::execl(PAIRLOOM_PATH, "pairloom", "door.sys", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(to_door[0]);
  ::close(from_door[1]);
  // The keys fit in the pipe; the end of input afterwards is the hangup.
  if (::write(to_door[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) return m;
  ::close(to_door[1]);
  std::string output;
  char buffer[65536];
  for (ssize_t n; (n = ::read(from_door[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(from_door[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  struct rusage children;
  ::getrusage(RUSAGE_CHILDREN, &children);

  const bool ok = WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                  output.find(transcript::Saving()) != std::string::npos &&
                  FirstScoringDots(output) == members;
  if (!ok) {
    std::printf(
        "%ld members: the session did not run as scripted (status %d, %zu bytes of output)\n",
        members, status, output.size());
    return m;
  }
  m.door_kib = children.ru_maxrss;
  return m;
}

// Runs MeasureSession in a process of its own, so that the door is that
// process's only child, and hands the figure back through a pipe.
Measurement MeasureInOwnProcess(long members) {
  Measurement m;
  int result[2];
  if (::pipe(result) != 0) return m;
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) return m;
  if (pid == 0) {
    ::close(result[0]);
    m = MeasureSession(members);
    [[maybe_unused]] const ssize_t n = ::write(result[1], &m, sizeof m);
    std::fflush(stdout);
    std::_Exit(0);
  }
  ::close(result[1]);
  if (::read(result[0], &m, sizeof m) != static_cast<ssize_t>(sizeof m)) m = Measurement{};
  ::close(result[0]);
  ::waitpid(pid, nullptr, 0);
  return m;
}

}  // namespace

int main() {
  constexpr int kRuns = 41;
  long measurer_kib = 0;
  std::printf("Peak resident set size of pairloom over one scripted session, %d runs each\n",
              kRuns);
  bool ok = true;
  for (const long members : {10L, 32766L}) {
    std::vector<long> kib;
    for (int run = 0; run < kRuns; ++run) {
      const Measurement m = MeasureInOwnProcess(members);
      if (m.door_kib < 0 || m.door_kib <= m.measurer_kib) ok = false;
      measurer_kib = std::max(measurer_kib, m.measurer_kib);
      kib.push_back(m.door_kib);
    }
    std::sort(kib.begin(), kib.end());
    std::printf("%6ld members: median %ld KiB (min %ld, max %ld)\n", members, kib[kRuns / 2],
                kib.front(), kib.back());
  }
  std::printf("(the measuring process had at most %ld KiB when it started the door)\n",
              measurer_kib);
  return ok ? 0 : 1;
}
