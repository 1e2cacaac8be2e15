// Whole-process runs of the real pairloom next to a plain read of the same
// member file, all in one interleaved run:
//
// - the lookup of the last of 32,766 members (the caller is the last
//   record, and quits at once);
// - the scoring pass of the match list (the caller is record 1, lists the
//   females and quits);
//
// each with the door's output going to a plain file, a pipe and a
// pseudo-terminal, and each for a member file of 32,766 members and one of
// 10. The floor is `cat` of the same file to /dev/null. Start-up cancels
// out of both sides: "net" is a run on the 32,766-member file minus the same
// run on the 10-member file, taken within one round. Every round runs every
// measurement once, in a shuffled order; the figures are medians over the
// rounds. The scoring pass to a file also runs for 1,000 to 16,000 members,
// for the cost curve.
//
// Usage: door_bench [rounds]   (at least 150; 150 when not given)
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "tests/support/transcript.h"

namespace {

constexpr long kFull = 32766;
constexpr long kSmall = 10;
const std::vector<long> kCurve = {1000, 2000, 4000, 8000, 16000, kFull};

enum class Line { kFile, kPipe, kPty };
const char* LineName(Line line) {
  switch (line) {
    case Line::kFile: return "file";
    case Line::kPipe: return "pipe";
    case Line::kPty: return "pty";
  }
  return "?";
}

double Now() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "door_bench: %s\n", what.c_str());
  std::exit(1);
}

// A folder holding a member file of `members` members, the parameter file
// for the caller and a question file.
std::string MakeFolder(const std::string& root, long members, bool caller_last) {
  const std::string path =
      root + "/" + (caller_last ? "last-" : "first-") + std::to_string(members);
  std::filesystem::create_directory(path);
  const std::string previous = std::filesystem::current_path().string();
  std::filesystem::current_path(path);
  WriteMemberFile(members, caller_last);
  WriteQuestionFile();
  WriteBenchParameterFile();
  std::filesystem::current_path(previous);
  return path;
}

void Drain(int fd, std::string* output) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      if (output != nullptr) output->append(buffer, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // end of the pipe, or EIO once the terminal's last user is gone
  }
}

// Runs pairloom in `folder` with `keys` typed ahead; the seconds from the
// start to its end. Its output, when `output` is given.
double RunDoor(const std::string& folder, const std::string& keys, Line line, std::string* output) {
  int in[2] = {-1, -1}, out[2] = {-1, -1}, master = -1, slave = -1;
  if (line == Line::kPty) {
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) Fail("openpty");
    struct termios raw;
    ::tcgetattr(slave, &raw);
    ::cfmakeraw(&raw);  // the keys typed ahead reach the door as they are
    ::tcsetattr(slave, TCSANOW, &raw);
  } else if (::pipe(in) != 0 || (line == Line::kPipe && ::pipe(out) != 0)) {
    Fail("pipe");
  }
  const std::string out_file = folder + "/out.txt";
  const double start = Now();
  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    if (line == Line::kPty) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      ::dup2(slave, STDIN_FILENO);
      ::dup2(slave, STDOUT_FILENO);
    } else {
      ::dup2(in[0], STDIN_FILENO);
      if (line == Line::kPipe) {
        ::dup2(out[1], STDOUT_FILENO);
      } else {
        const int fd = ::open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDOUT_FILENO);
      }
    }
    ::execl(PAIRLOOM_PATH, "pairloom", "door.sys", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int read_fd = -1;
  if (line == Line::kPty) {
    ::close(slave);
    if (::write(master, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      Fail("keys");
    read_fd = master;
  } else {
    ::close(in[0]);
    if (::write(in[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) Fail("keys");
    ::close(in[1]);
    if (line == Line::kPipe) {
      ::close(out[1]);
      read_fd = out[0];
    }
  }
  if (read_fd >= 0) {
    Drain(read_fd, output);
    ::close(read_fd);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const double seconds = Now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("pairloom failed in " + folder);
  if (output != nullptr && line == Line::kFile) {
    std::FILE* f = std::fopen(out_file.c_str(), "rb");
    char buffer[65536];
    for (std::size_t n; f != nullptr && (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
      output->append(buffer, n);
    if (f != nullptr) std::fclose(f);
  }
  return seconds;
}

double RunCat(const std::string& folder) {
  const double start = Now();
  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, STDOUT_FILENO);
    ::execlp("cat", "cat", "people.dat", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail("cat failed");
  return Now() - start;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Measurement {
  std::string name;
  std::function<double(std::string*)> run;
  std::function<bool(const std::string&)> check;  // on the output of the first run
  std::vector<double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(150, std::atoi(argv[1])) : 150;
  ScratchFolder scratch;
  const std::string root = scratch.Path();
  std::map<long, std::string> first, last;
  for (long members : {kSmall, 1000L, 2000L, 4000L, 8000L, 16000L, kFull}) {
    first[members] = MakeFolder(root, members, false);
  }
  for (long members : {kSmall, kFull}) last[members] = MakeFolder(root, members, true);

  // The lookup: the new-mail pause, then Quit. The scoring pass: the pause,
  // the females, "0" to leave the list, Quit.
  const std::string lookup_keys = " q";
  const std::string scoring_keys = " 20\rq";
  std::vector<Measurement> all;
  auto cat = [&](long members) {
    const std::string folder = first[members];
    all.push_back({"cat " + std::to_string(members),
                   [folder](std::string*) { return RunCat(folder); },
                   nullptr,
                   {}});
  };
  auto door = [&](const std::string& what, const std::string& folder, const std::string& keys,
                  Line line, long members, bool scoring) {
    all.push_back(
        {what + " " + LineName(line) + " " + std::to_string(members),
         [folder, keys, line](std::string* out) { return RunDoor(folder, keys, line, out); },
         [members, scoring](const std::string& out) {
           return out.find(transcript::Saving()) != std::string::npos &&
                  (scoring ? FirstScoringDots(out) == members
                           : out.find("FOUND!\r\n") != std::string::npos);
         },
         {}});
  };
  cat(kSmall);
  for (long members : kCurve) cat(members);
  for (Line line : {Line::kFile, Line::kPipe, Line::kPty}) {
    for (long members : {kSmall, kFull}) {
      door("lookup", last[members], lookup_keys, line, members, false);
      door("scoring", first[members], scoring_keys, line, members, true);
    }
  }
  for (long members : kCurve) {
    if (members != kFull) door("scoring", first[members], scoring_keys, Line::kFile, members, true);
  }

  // Warm-up: fills the page cache, and checks that every session ran as
  // scripted.
  for (Measurement& m : all) {
    std::string out;
    m.run(&out);
    if (m.check && !m.check(out)) Fail(m.name + ": the session did not run as scripted");
  }
  std::mt19937 shuffle(20261222);
  std::vector<std::size_t> order(all.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  for (int round = 0; round < rounds; ++round) {
    std::shuffle(order.begin(), order.end(), shuffle);
    for (std::size_t i : order) all[i].seconds.push_back(all[i].run(nullptr));
  }

  std::map<std::string, const Measurement*> by_name;
  for (const Measurement& m : all) by_name[m.name] = &m;
  // Median over the rounds of (run on `members`) - (run on 10 members).
  auto net = [&](const std::string& what, long members) {
    const Measurement& big = *by_name.at(what + " " + std::to_string(members));
    const Measurement& small = *by_name.at(what + " " + std::to_string(kSmall));
    std::vector<double> d;
    for (std::size_t r = 0; r < big.seconds.size(); ++r)
      d.push_back(big.seconds[r] - small.seconds[r]);
    return Median(d);
  };
  auto median = [&](const std::string& name) { return Median(by_name.at(name)->seconds); };

  std::printf("Whole-process runs of pairloom, %d interleaved rounds, medians.\n", rounds);
  std::printf("net = run on %ld members - the same run on %ld members, within each round\n", kFull,
              kSmall);
  std::printf(
      "net cat = cat of the %ld-member file - cat of the %ld-member file (to /dev/null)\n\n", kFull,
      kSmall);
  const double net_cat = net("cat", kFull);
  std::printf("%-22s %10s %10s %10s %10s %8s %s\n", "", "32,766 ms", "10 ms", "net ms",
              "net cat ms", "ratio", "goal");
  struct Row {
    const char* what;
    Line line;
    double goal;
  };
  const Row rows[] = {{"lookup", Line::kFile, 1.10}, {"lookup", Line::kPipe, 1.10},
                      {"lookup", Line::kPty, 1.10},  {"scoring", Line::kFile, 1.2},
                      {"scoring", Line::kPipe, 1.5}, {"scoring", Line::kPty, 1.5}};
  for (const Row& row : rows) {
    const std::string what = std::string(row.what) + " " + LineName(row.line);
    const double n = net(what, kFull);
    const double ratio = n / net_cat;
    std::printf("%-22s %10.3f %10.3f %10.3f %10.3f %8.2f <= %.2f %s\n", what.c_str(),
                1e3 * median(what + " " + std::to_string(kFull)),
                1e3 * median(what + " " + std::to_string(kSmall)), 1e3 * n, 1e3 * net_cat, ratio,
                row.goal, ratio <= row.goal ? "met" : "MISSED");
  }
  std::printf("\nScoring pass to a file by member count (net, medians):\n");
  std::printf("%8s %12s %12s %8s %18s\n", "members", "door ms", "cat ms", "ratio",
              "door us/1000 mem.");
  for (long members : kCurve) {
    const double d = net("scoring file", members);
    const double c = net("cat", members);
    std::printf("%8ld %12.3f %12.3f %8.2f %18.1f\n", members, 1e3 * d, 1e3 * c, d / c,
                1e6 * d / (static_cast<double>(members - kSmall) / 1000.0));
  }
  return 0;
}
