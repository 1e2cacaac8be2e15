// The door's peak memory over one whole session, run as the real program
// over pipes, for a member file of 10 members and one of 32 766. The
// session answers the questionnaire, lists the females and the males
// (scoring every member each time), opens a profile, pages and searches in
// the Client-Viewer, shows the caller's own profile and mail, and quits.
//
// Then the mailboxes: a session that shows the caller's mail at start-up
// and again with 7, sends a message to member 2 from the Client-Viewer and
// quits (which empties the caller's mailbox), once with a mailbox of one
// message (the ordinary session), and once each with a 50 MB mailbox shown,
// a 50 MB mailbox of member 2 appended to, and a mailbox of one 10 MB line
// without a CR shown. Each session's keys are typed only once the display
// before them is done (a key typed during a display stops it).
//
// Each measurement runs in a process of its own, whose only child is the
// door, so getrusage(RUSAGE_CHILDREN) gives the door's maximum resident
// set size (ru_maxrss, in KiB on Linux).
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/stat.h>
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

enum class Mail { kNone, kOrdinary, kShown50, kAppended50, kLine10 };
const char* MailName(Mail mail) {
  switch (mail) {
    case Mail::kNone: return "";
    case Mail::kOrdinary: return "ordinary session, one message";
    case Mail::kShown50: return "a 50 MB mailbox shown twice, then emptied";
    case Mail::kAppended50: return "a message appended to a 50 MB mailbox";
    case Mail::kLine10: return "one 10 MB line without a CR shown twice, then emptied";
  }
  return "?";
}
constexpr long kMailMembers = 10;

long FileSize(const char* name) {
  struct stat st;
  return ::stat(name, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

struct Measurement {
  long door_kib = -1;     // the door's peak RSS; -1 when the session failed
  long measurer_kib = 0;  // this process's own peak RSS when it forked the door
};

// The mail session's output read as it comes, only the pause prompts and
// the texts that tell the session ran counted (a 50 MB display is not kept).
struct MailOutput {
  int pauses = 0;
  bool sent = false, saved = false;
  std::string carry;
  void Add(const char* data, std::size_t n) {
    std::string text = carry + std::string(data, n);
    for (std::size_t at = 0; (at = text.find("[PAUSE]", at)) != std::string::npos; at += 7) {
      if (at + 7 > carry.size()) ++pauses;
    }
    sent = sent || text.find("Message sent...") != std::string::npos;
    saved = saved || text.find(transcript::Saving()) != std::string::npos;
    const std::size_t keep = std::max<std::size_t>(16, transcript::Saving().size());
    carry = text.substr(text.size() > keep ? text.size() - keep : 0);
  }
};

// One session in a folder of its own.
Measurement MeasureSession(long members, Mail mail) {
  Measurement m;
  ScratchFolder folder;
  WriteMemberFile(members);
  WriteQuestionFile();
  WriteBenchParameterFile();
  const std::string keys = SessionKeys();
  if (mail != Mail::kNone) {
    WriteMailbox("dlog1.dat",
                 mail == Mail::kShown50  ? 50L << 20
                 : mail == Mail::kLine10 ? 10L << 20
                                         : 1,
                 mail == Mail::kLine10);
    WriteMailbox("dlog2.dat", mail == Mail::kAppended50 ? 50L << 20 : 1);
  }
  const long dlog2_before = FileSize("dlog2.dat");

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
  auto type = [&](const std::string& k) {
    return ::write(to_door[1], k.data(), k.size()) == static_cast<ssize_t>(k.size());
  };
  std::string output;
  MailOutput mail_output;
  char buffer[65536];
  if (mail == Mail::kNone) {
    // The keys fit in the pipe; the end of input afterwards is the hangup.
    if (!type(keys)) return m;
    ::close(to_door[1]);
    for (ssize_t n; (n = ::read(from_door[0], buffer, sizeof buffer)) > 0;) {
      output.append(buffer, static_cast<std::size_t>(n));
    }
  } else {
    // The start-up pause, then 7; the second pause, then the viewer: up one
    // to member 2, M, a line and Enter, Quit the viewer, Quit.
    int typed = 0;
    for (ssize_t n; (n = ::read(from_door[0], buffer, sizeof buffer)) > 0;) {
      mail_output.Add(buffer, static_cast<std::size_t>(n));
      if (mail_output.pauses >= 1 && typed == 0) typed = type(" 7") ? 1 : -1;
      if (mail_output.pauses >= 2 && typed == 1) {
        typed = type(" 6.mhello there\r\rqq") ? 2 : -1;
        ::close(to_door[1]);
      }
    }
    if (typed != 2) ::close(to_door[1]);
  }
  ::close(from_door[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  struct rusage children;
  ::getrusage(RUSAGE_CHILDREN, &children);

  const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  const bool ok = mail == Mail::kNone
                      ? exited && output.find(transcript::Saving()) != std::string::npos &&
                            FirstScoringDots(output) == members
                      : exited && mail_output.pauses == 2 && mail_output.sent &&
                            mail_output.saved && FileSize("dlog1.dat") == 0 &&
                            FileSize("dlog2.dat") > dlog2_before;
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
Measurement MeasureInOwnProcess(long members, Mail mail) {
  Measurement m;
  int result[2];
  if (::pipe(result) != 0) return m;
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) return m;
  if (pid == 0) {
    ::close(result[0]);
    m = MeasureSession(members, mail);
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
      const Measurement m = MeasureInOwnProcess(members, Mail::kNone);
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

  std::printf("\nPeak resident set size with large mailboxes, %ld members, medians\n",
              kMailMembers);
  long ordinary = 0;
  for (const Mail mail : {Mail::kOrdinary, Mail::kShown50, Mail::kAppended50, Mail::kLine10}) {
    const int runs = mail == Mail::kOrdinary ? 11 : 3;
    std::vector<long> kib;
    for (int run = 0; run < runs; ++run) {
      const Measurement m = MeasureInOwnProcess(kMailMembers, mail);
      if (m.door_kib < 0 || m.door_kib <= m.measurer_kib) ok = false;
      kib.push_back(m.door_kib);
    }
    std::sort(kib.begin(), kib.end());
    const long median = kib[kib.size() / 2];
    if (mail == Mail::kOrdinary) ordinary = median;
    const double ratio =
        ordinary > 0 ? static_cast<double>(median) / static_cast<double>(ordinary) : 0;
    std::printf("%-56s %6ld KiB  %.3f x ordinary  %s\n", MailName(mail), median, ratio,
                mail == Mail::kOrdinary ? ""
                : ratio <= 1.1          ? "(goal <= 1.1: met)"
                                        : "(goal <= 1.1: MISSED)");
  }
  return ok ? 0 : 1;
}
