// The scoring pass of the match list over a full member file (32 766
// members), with the door's output going nowhere, next to plain sequential
// reads of the same file. Prints the ratio of the medians at the end.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_files.h"
#include "bench/median_reporter.h"
#include "doorkit/door_session.h"
#include "doorkit/platform.h"
#include "matching/match_list.h"
#include "members/door_state.h"
#include "members/member_file.h"

namespace {

constexpr long kMembers = 32766;

off_t MemberFileSize() {
  return static_cast<off_t>(kMembers + 1) * static_cast<off_t>(kPersonRecordSize);
}

void BM_ScoringPass(benchmark::State& state) {
  NullPlatform platform;
  InstallPlatform(&platform);
  DoorSession = DoorSessionRecord{};
  ResetDoorState();
  CallerRecord = BenchCaller();
  CallerRecordNo = 1;
  for (auto _ : state) {
    ShowMatches('F');
  }
  benchmark::DoNotOptimize(platform.Sent());
  state.SetBytesProcessed(state.iterations() * MemberFileSize());
  InstallPlatform(nullptr);
}

// A plain sequential read as cat does it: 128 KiB at a time into memory
// that begins on a page.
void BM_PlainRead128KiB(benchmark::State& state) {
  alignas(4096) static char block[128 * 1024];
  for (auto _ : state) {
    const int fd = ::open(kMemberFileName, O_RDONLY);
    std::size_t total = 0;
    for (ssize_t n; (n = ::read(fd, block, sizeof block)) > 0;)
      total += static_cast<std::size_t>(n);
    ::close(fd);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(block[0]);
  }
  state.SetBytesProcessed(state.iterations() * MemberFileSize());
}

// The member file's earlier way of reading, for comparison: record-aligned
// 64 KiB blocks, each read under a shared lock on its records (two fcntl
// calls per block).
void BM_LockedRecordBlocks(benchmark::State& state) {
  constexpr std::size_t kBlock = (65536 / kPersonRecordSize) * kPersonRecordSize;
  static char block[kBlock];
  for (auto _ : state) {
    const int fd = ::open(kMemberFileName, O_RDWR);
    std::size_t total = 0;
    for (off_t at = 0;; at += static_cast<off_t>(kBlock)) {
      struct flock lock = {};
      lock.l_type = F_RDLCK;
      lock.l_whence = SEEK_SET;
      lock.l_start = at;
      lock.l_len = static_cast<off_t>(kBlock);
      ::fcntl(fd, F_OFD_SETLK, &lock);
      const ssize_t n = ::pread(fd, block, kBlock, at);
      lock.l_type = F_UNLCK;
      ::fcntl(fd, F_OFD_SETLK, &lock);
      if (n <= 0) break;
      total += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(total);
    benchmark::DoNotOptimize(block[0]);
  }
  state.SetBytesProcessed(state.iterations() * MemberFileSize());
}

void BM_FreadRecords(benchmark::State& state) {
  PersonRecord record;
  for (auto _ : state) {
    std::FILE* file = std::fopen(kMemberFileName, "rb");
    long records = 0;
    while (std::fread(&record, sizeof record, 1, file) == 1) ++records;
    std::fclose(file);
    benchmark::DoNotOptimize(records);
    benchmark::DoNotOptimize(record.Gender);
  }
  state.SetBytesProcessed(state.iterations() * MemberFileSize());
}

// For comparison: the member file's own one-record-per-read access over
// the same records, with nothing done with them.
void BM_MemberFileRecordReads(benchmark::State& state) {
  PersonRecord record{};
  for (auto _ : state) {
    MemberFile file;
    file.Seek(1);
    const long last = file.RecordCount() - 1;
    for (long r = 1; r <= last; ++r) file.Read(record);
    file.Close();
    benchmark::DoNotOptimize(record.Gender);
  }
  state.SetBytesProcessed(state.iterations() * MemberFileSize());
}

constexpr int kRepetitions = 10;
BENCHMARK(BM_ScoringPass)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_PlainRead128KiB)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_LockedRecordBlocks)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_FreadRecords)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);
BENCHMARK(BM_MemberFileRecordReads)->Unit(benchmark::kMillisecond)->Repetitions(kRepetitions);

// The median of `name` against the median of `base`, from one run.
void PrintRatio(const MedianReporter& reporter, const char* name, const char* base) {
  const double a = reporter.Median(name);
  const double b = reporter.Median(base);
  if (a <= 0 || b <= 0) return;
  std::printf("%-26s / %-26s = %.2f  (%.3f ms / %.3f ms, medians)\n", name, base, a / b, a, b);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  ScratchFolder folder;
  WriteMemberFile(kMembers);
  std::printf("people.dat: %ld members, %lld bytes, in %s\n", kMembers,
              static_cast<long long>(MemberFileSize()), folder.Path().c_str());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  PrintRatio(reporter, "BM_ScoringPass", "BM_PlainRead128KiB");
  PrintRatio(reporter, "BM_ScoringPass", "BM_LockedRecordBlocks");
  PrintRatio(reporter, "BM_LockedRecordBlocks", "BM_PlainRead128KiB");
  PrintRatio(reporter, "BM_ScoringPass", "BM_FreadRecords");
  PrintRatio(reporter, "BM_MemberFileRecordReads", "BM_PlainRead128KiB");
  benchmark::Shutdown();
  return 0;
}
