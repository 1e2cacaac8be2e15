// The scoring pass of a board in a league: 32 766 members here and 32 766
// members of other boards in league.dat, next to the same pass over the
// member file alone, in the same run, the two taking turns. Prints the
// cost per member of each and their ratio (the league's pass should cost
// no more per member), once with the processor's caches written over
// before each pass ("cold", as a door started for a caller meets the
// files) and once without ("warm": the member file alone then stays in
// the level-3 cache from pass to pass, the two files together do not).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/median_reporter.h"
#include "doorkit/ascii_case.h"
#include "doorkit/door_session.h"
#include "matching/match_list.h"
#include "members/door_state.h"
#include "members/league_settings.h"
#include "members/member_file.h"
#include "members/remote_member.h"

namespace {

constexpr long kMembers = 32766;

FtnAddress At(std::uint16_t node) {
  FtnAddress a;
  a.Zone = 21;
  a.Net = 1;
  a.Node = node;
  return a;
}

LeagueSettings BenchLeague() {
  LeagueSettings league;
  league.BoardName = "Dragon's Lair";
  league.Address = At(100);
  league.Outbound = "/var/spool/binkd/outbound";
  league.Inbound = "/var/spool/binkd/inbound";
  league.Boards = {{At(101), "Lonely Hearts", 8}, {At(102), "Night Owl", 9}};
  return league;
}

// "league.dat" holding the members of people.dat once more, as members of
// the two other boards: the same genders (upper-cased; any other letter
// made M, as import allows only M and F) and answers, no phone.
void WriteLeagueFile() {
  const int in = ::open(kMemberFileName, O_RDONLY);
  const int out = ::open(kRemoteMemberFileName, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) {
    std::perror("league.dat");
    std::exit(1);
  }
  std::vector<RemoteMemberRecord> records;
  PersonRecord person;
  for (long r = 1; r <= kMembers; ++r) {
    if (::pread(in, &person, sizeof person, r * static_cast<off_t>(sizeof person)) !=
        static_cast<ssize_t>(sizeof person)) {
      std::perror("people.dat");
      std::exit(1);
    }
    RemoteMemberRecord remote{};
    remote.Person = person;
    remote.Person.Phone = CountedString<40>{};
    remote.Person.Reserved = 0;
    const char gender = AsciiUpper(person.Gender);
    remote.Person.Gender = gender == 'F' ? 'F' : 'M';
    const bool owl = r % 2 == 0;
    remote.BoardName.Assign(owl ? "Night Owl" : "Lonely Hearts");
    SetBoardAddress(remote, At(owl ? 102 : 101));
    SetRemoteNo(remote, static_cast<std::uint16_t>(r));
    records.push_back(remote);
  }
  const std::size_t bytes = records.size() * sizeof(RemoteMemberRecord);
  if (::write(out, records.data(), bytes) != static_cast<ssize_t>(bytes)) {
    std::perror("league.dat");
    std::exit(1);
  }
  ::close(in);
  ::close(out);
}

// Memory well beyond the processor's caches (96 MiB), written over before
// every pass: each pass then meets the files' pages where a door started
// for a caller meets them, in the page cache but not in the processor's
// caches. Without it the member file alone (10.5 MB) would stay in the
// level-3 cache from one pass to the next, and the two files together (22
// MB) would not, which measures the cache rather than the door.
void EvictCaches() {
  static std::vector<unsigned char> memory(96u << 20);
  static unsigned char round = 0;
  ++round;
  for (std::size_t i = 0; i < memory.size(); i += 64) memory[i] = round;
  benchmark::DoNotOptimize(memory.data());
}

// The folder "alone": a member file of the caller alone, and the same
// league.dat, for a pass that reads league.dat and next to nothing else.
constexpr const char* kAloneFolder = "alone";

void WriteAloneFolder() {
  std::vector<char> two(2 * kPersonRecordSize);
  const int in = ::open(kMemberFileName, O_RDONLY);
  if (::mkdir(kAloneFolder, 0755) != 0 || in < 0 ||
      ::pread(in, two.data(), two.size(), 0) != static_cast<ssize_t>(two.size()) ||
      ::link(kRemoteMemberFileName,
             (std::string(kAloneFolder) + "/" + kRemoteMemberFileName).c_str()) != 0) {
    std::perror(kAloneFolder);
    std::exit(1);
  }
  ::close(in);
  const int out = ::open((std::string(kAloneFolder) + "/" + kMemberFileName).c_str(),
                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || ::write(out, two.data(), two.size()) != static_cast<ssize_t>(two.size())) {
    std::perror(kAloneFolder);
    std::exit(1);
  }
  ::close(out);
}

// `cold`: the caches are written over before each pass (EvictCaches).
void ScoringPass(benchmark::State& state, bool league, bool cold) {
  NullPlatform platform;
  InstallPlatform(&platform);
  DoorSession = DoorSessionRecord{};
  ResetDoorState();
  CallerRecord = BenchCaller();
  CallerRecordNo = 1;
  if (league) League = BenchLeague();
  for (auto _ : state) {
    if (cold) {
      state.PauseTiming();
      EvictCaches();
      state.ResumeTiming();
    }
    ShowMatches('F');
  }
  benchmark::DoNotOptimize(platform.Sent());
  const long members = league ? 2 * kMembers : kMembers;
  state.counters["members"] = static_cast<double>(members);
  state.SetItemsProcessed(state.iterations() * members);
  ResetDoorState();
  InstallPlatform(nullptr);
}

// The pass over league.dat with a member file of the caller alone: what
// reading and scoring a member of another board costs, with the one file
// no larger than the member file of the passes above.
void BM_LeagueAloneWarm(benchmark::State& state) {
  if (::chdir(kAloneFolder) != 0) state.SkipWithError("no folder alone");
  ScoringPass(state, true, false);
  if (::chdir("..") != 0) std::exit(1);
}

void BM_LocalPassCold(benchmark::State& state) { ScoringPass(state, false, true); }
void BM_LeaguePassCold(benchmark::State& state) { ScoringPass(state, true, true); }
void BM_LocalPassWarm(benchmark::State& state) { ScoringPass(state, false, false); }
void BM_LeaguePassWarm(benchmark::State& state) { ScoringPass(state, true, false); }

constexpr int kRepetitions = 20;
BENCHMARK(BM_LocalPassCold)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_LeaguePassCold)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_LocalPassWarm)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_LeaguePassWarm)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_LeagueAloneWarm)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

}  // namespace

int main(int argc, char** argv) {
  // The two passes take turns, so that a machine busy with other work
  // slows both alike.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  ScratchFolder folder;
  WriteMemberFile(kMembers);
  WriteLeagueFile();
  WriteAloneFolder();
  std::printf("people.dat: %ld members; league.dat: %ld members of two other boards; in %s\n",
              kMembers, kMembers, folder.Path().c_str());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  for (const char* caches : {"Cold", "Warm"}) {
    const double local = reporter.Median(std::string("BM_LocalPass") + caches);
    const double both = reporter.Median(std::string("BM_LeaguePass") + caches);
    if (local <= 0 || both <= 0) continue;
    const double local_each = local * 1e6 / kMembers;  // ns per member (medians in ms)
    const double both_each = both * 1e6 / (2 * kMembers);
    std::printf(
        "%s caches, per member: people.dat alone %.1f ns, people.dat and league.dat "
        "%.1f ns; ratio %.2f\n",
        caches, local_each, both_each, both_each / local_each);
  }
  const double local = reporter.Median("BM_LocalPassWarm");
  const double alone = reporter.Median("BM_LeagueAloneWarm");
  if (local > 0 && alone > 0) {
    std::printf(
        "Warm caches, per member: league.dat alone %.1f ns; ratio to people.dat alone "
        "%.2f\n",
        alone * 1e6 / kMembers, alone / local);
  }
  benchmark::Shutdown();
  return 0;
}
