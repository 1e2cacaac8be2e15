/*
 * Builds the input files for the benchmarks in the current directory, which a ScratchFolder has
 * normally moved to a temporary place first. Content comes from counters and a generator with a
 * fixed start, so runs can be compared with each other. Files are written through WriteAll from
 * large buffers, and a failed system call ends the whole program through Fail.
 */
#include "bench/bench_files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "matching/question_record.h"

namespace {

// perror reads errno, so call this straight after the call that failed.
[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

void WriteAll(int fd, const void* data, std::size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop goes on from where it stopped.
    const ssize_t n = ::write(fd, at, size);
    if (n <= 0) Fail("write");
    at += n;
    size -= static_cast<std::size_t>(n);
  }
}

int Create(const char* name) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail(name);
  return fd;
}

// A small linear congruential generator: the same file on every run.
struct Random {
  std::uint32_t state = 12345;
  std::uint32_t Next(std::uint32_t below) {
    state = state * 1103515245u + 12345u;
    // The upper half is used because the low bits of such a generator repeat after short cycles.
    // `below` must not be 0; the result runs from 0 to below - 1.
    return (state >> 16) % below;
  }
};

}  // namespace

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pairloom-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) Fail("mkdtemp");
  path_ = pattern;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // The old directory is restored before the folder is removed. Errors go into a code because a
  // destructor must not throw.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

PersonRecord BenchCaller() {
  PersonRecord caller{};
  caller.Name.Assign("Jane Doe");
  caller.Gender = 'F';
  // A fresh generator on each call, so every call returns the same answers.
  Random random;
  for (int q = 1; q <= 47; ++q) caller.Answer(q) = static_cast<std::uint8_t>(1 + random.Next(4));
  return caller;
}

void WriteMemberFile(long members, bool caller_last) {
  const int fd = Create("people.dat");
  constexpr long kBlock = 256;
  static PersonRecord block[kBlock];
  for (PersonRecord& r : block) r = PersonRecord{};
  block[0].Reserved = 1;  // the header
  Random random;
  const char genders[] = "FMFMFMFMFMfmx";
  // The header has taken slot 0 of the first block.
  long in_block = 1;
  for (long r = 1; r <= members; ++r) {
    PersonRecord& m = block[in_block];
    // Slots are used again for each block, so the previous member is wiped first.
    m = PersonRecord{};
    if (r == (caller_last ? members : 1)) {
      m = BenchCaller();
    } else {
      m.Name.Assign("Member " + std::to_string(r));
      // The - 1 leaves out the closing null character, so 13 letters are drawn from, 10 of them F
      // or M.
      m.Gender = genders[random.Next(sizeof genders - 1)];
      for (int q = 1; q <= 47; ++q) m.Answer(q) = static_cast<std::uint8_t>(random.Next(5));
      m.Description.Assign("A member of the benchmark file.");
    }
    if (++in_block == kBlock) {
      WriteAll(fd, block, sizeof block);
      in_block = 0;
    }
  }
  // Writes the part block that is left: for 10 members that is 11 records with the header. When
  // the last block was just full, the size is 0 and nothing is written.
  WriteAll(fd, block, static_cast<std::size_t>(in_block) * sizeof(PersonRecord));
  ::close(fd);
}

void WriteQuestionFile() {
  const int fd = Create(kQuestionFileName);
  QuestionRecord record{};
  WriteAll(fd, &record, sizeof record);
  for (int n = 1; n <= MaxQuestion; ++n) {
    record = QuestionRecord{};
    record.QuestionText.Assign("Benchmark question " + std::to_string(n) + "?");
    for (int k = 1; k <= 4; ++k) record.Choices[k - 1].Assign("Choice " + std::to_string(k));
    WriteAll(fd, &record, sizeof record);
  }
  ::close(fd);
}

void WriteBenchParameterFile() { WriteBenchParameterFile("door.sys", "Jane Doe"); }

void WriteBenchParameterFile(const std::string& path, const std::string& name) {
  const char* lines[] = {"1",        name.c_str(), "555-1234", "PASSWORD", "10", "F", "2400.0",
                         "12/22/26", "80",         "30",       "20",       "0",  "1", "0",
                         "0",        "3600",       "",         "",         ""};
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  const int fd = Create(path.c_str());
  WriteAll(fd, text.data(), text.size());
  ::close(fd);
}

void WriteMailbox(const std::string& name, long bytes, bool one_line) {
  const int fd = Create(name.c_str());
  std::string chunk;
  const std::string hyphens(79, '-');
  for (long written = 0, n = 0; written < bytes; ++n) {
    if (one_line) {
      chunk.append(65536, 'x');
    } else {
      chunk += hyphens + "\r\nMessage from Sender " + std::to_string(n % 97) + "\r\n";
      chunk += "          A note of the benchmark, number " + std::to_string(n) + ".\r\n";
      chunk += "          Its second line, to look like a message.\r\n" + hyphens + "\r\n";
    }
    // Writes go out in pieces of 64 KB or more, or earlier once `bytes` is reached. Pieces are not
    // cut, so the file can be larger: a one-line mailbox of 100,000 bytes comes to 131,072.
    if (chunk.size() >= 65536 || written + static_cast<long>(chunk.size()) >= bytes) {
      WriteAll(fd, chunk.data(), chunk.size());
      written += static_cast<long>(chunk.size());
      chunk.clear();
    }
  }
  ::close(fd);
}

long FirstScoringDots(const std::string& output) {
  const std::string head = "Scoring, please wait...\r\n";
  std::size_t at = output.find(head);
  if (at == std::string::npos) return -1;
  // A list without dots gives 0, apart from the -1 above. door_bench expects one dot for each
  // member.
  at += head.size();
  long dots = 0;
  while (at < output.size() && output[at] == '.') ++dots, ++at;
  return dots;
}
