// Several nodes at once over one member file of 32,766 members, with the
// real pairloom:
//
// - one door alone running scoring passes (the caller lists the females
//   and leaves the list, `passes` times, then quits), to a file;
// - sixteen such doors started together, while four other doors run
//   sessions one after another that find their member and save it (the
//   lookup, then the save's exclusive lock), for as long as the sixteen
//   run.
//
// Every door must end with exit status 0 (a lock not had within 10 s ends a
// door with error 5), every pass must show its 32,766 dots, every saving
// session must reach "Saving!". Passes per second with sixteen at once are
// set against those of the door alone; the longest saving session tells how
// long a save waited at most. Three runs of each; medians.
//
// Usage: nodes_bench [passes]   (per door; 40 when not given)
#include <fcntl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "tests/support/transcript.h"

namespace {

constexpr long kMembers = 32766;
constexpr int kDoors = 16;
constexpr int kSavers = 4;
constexpr int kRuns = 3;

double Now() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "nodes_bench: %s\n", what.c_str());
  std::exit(1);
}

// Starts pairloom on `drop_file` with `keys` typed ahead (then end of
// input) and its output in `output_file`.
pid_t StartDoor(const std::string& drop_file, const std::string& keys,
                const std::string& output_file) {
  int in[2];
  if (::pipe(in) != 0) Fail("pipe");
  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    ::dup2(in[0], STDIN_FILENO);
    const int fd = ::open(output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, STDOUT_FILENO);
    ::close(in[0]), ::close(in[1]), ::close(fd);
    ::execl(PAIRLOOM_PATH, "pairloom", drop_file.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  if (::write(in[1], keys.data(), keys.size()) != static_cast<ssize_t>(keys.size())) Fail("keys");
  ::close(in[1]);
  return pid;
}

std::string Slurp(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Passes in the output whose dots are all there.
int WholePasses(const std::string& output) {
  const std::string head = "Scoring, please wait...\r\n";
  int passes = 0;
  for (std::size_t at = 0; (at = output.find(head, at)) != std::string::npos;) {
    at += head.size();
    long dots = 0;
    while (at < output.size() && output[at] == '.') ++dots, ++at;
    if (dots == kMembers) ++passes;
  }
  return passes;
}

bool ExitedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

struct Run {
  double seconds = 0;       // from the first start to the end of the last scoring door
  double longest_door = 0;  // the longest scoring door
  double longest_save = 0;  // the longest saving session
  int saving_sessions = 0;
};

// `doors` scoring doors at once, and with `savers` the saving sessions
// beside them.
Run RunTogether(int doors, int savers, int passes) {
  std::string keys = " ";
  for (int p = 0; p < passes; ++p) keys += "20\r";
  keys += "q";
  Run run;
  std::map<pid_t, double> scoring, saving;  // pid -> start
  std::map<pid_t, int> saver_of;
  const double start = Now();
  for (int d = 0; d < doors; ++d) {
    scoring[StartDoor("door.sys", keys, "out-" + std::to_string(d) + ".txt")] = Now();
  }
  auto start_saver = [&](int s) {
    const pid_t pid = StartDoor("saver-" + std::to_string(s) + "/door.sys", " q",
                                "saver-" + std::to_string(s) + "/out.txt");
    saving[pid] = Now();
    saver_of[pid] = s;
  };
  for (int s = 0; s < savers; ++s) start_saver(s);
  while (!scoring.empty() || !saving.empty()) {
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0) Fail("waitpid");
    const double now = Now();
    if (scoring.count(pid) != 0) {
      if (!ExitedWell(status)) Fail("a scoring door ended with status " + std::to_string(status));
      run.longest_door = std::max(run.longest_door, now - scoring[pid]);
      scoring.erase(pid);
      if (scoring.empty()) run.seconds = now - start;
    } else if (saving.count(pid) != 0) {
      if (!ExitedWell(status)) Fail("a saving door ended with status " + std::to_string(status));
      const int s = saver_of[pid];
      if (Slurp("saver-" + std::to_string(s) + "/out.txt").find(transcript::Saving()) ==
          std::string::npos)
        Fail("a saving session did not reach its save");
      run.longest_save = std::max(run.longest_save, now - saving[pid]);
      ++run.saving_sessions;
      saving.erase(pid);
      saver_of.erase(pid);
      if (!scoring.empty()) start_saver(s);
    }
  }
  for (int d = 0; d < doors; ++d) {
    if (WholePasses(Slurp("out-" + std::to_string(d) + ".txt")) != passes)
      Fail("a scoring door did not show every pass whole");
  }
  return run;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
  const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
  ScratchFolder scratch;
  WriteMemberFile(kMembers);
  WriteQuestionFile();
  WriteBenchParameterFile();
  for (int s = 0; s < kSavers; ++s) {
    std::filesystem::create_directory("saver-" + std::to_string(s));
    WriteBenchParameterFile("saver-" + std::to_string(s) + "/door.sys",
                            "Member " + std::to_string(2 + s));
  }
  RunTogether(1, 0, 1);  // warm-up: the page cache

  std::vector<double> alone, together, door_longest, save_longest, sessions;
  for (int r = 0; r < kRuns; ++r) {
    const Run one = RunTogether(1, 0, passes);
    alone.push_back(passes / one.seconds);
    const Run many = RunTogether(kDoors, kSavers, passes);
    together.push_back(kDoors * passes / many.seconds);
    door_longest.push_back(many.longest_door);
    save_longest.push_back(many.longest_save);
    sessions.push_back(many.saving_sessions);
  }
  const double rate1 = Median(alone), rate16 = Median(together);
  const double worst_save = *std::max_element(save_longest.begin(), save_longest.end());
  std::printf(
      "Several nodes: %d scoring doors at once over %ld members, %d passes each, while %d\n"
      "doors save their members session after session; %d runs, medians (%ld cores)\n\n",
      kDoors, kMembers, passes, kSavers, kRuns, cores);
  std::printf("%-46s %10.1f passes/s\n", "one door alone", rate1);
  std::printf("%-46s %10.1f passes/s\n", "sixteen doors at once", rate16);
  std::printf("%-46s %10.2f x   (goal >= 8 with %ld cores: %s)\n", "sixteen at once / one alone",
              rate16 / rate1, cores, rate16 / rate1 >= 8 ? "met" : "MISSED");
  std::printf("%-46s %10.0f\n", "saving sessions beside them, per run", Median(sessions));
  std::printf("%-46s %10.1f ms (every run: at most %.1f ms; lock wait bound 10 s)\n",
              "longest saving session", 1e3 * Median(save_longest), 1e3 * worst_save);
  std::printf("%-46s %10.1f ms\n", "longest scoring door", 1e3 * Median(door_longest));
  std::printf("every door ended with status 0, every pass showed its %ld dots\n", kMembers);
  return 0;
}
