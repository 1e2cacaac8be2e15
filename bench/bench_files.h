// Data files for the benchmarks: a member file of any size, a question
// file, a door parameter file, and a scratch folder to hold them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "doorkit/platform.h"
#include "members/person_record.h"

// A fresh folder under the temporary folder, made the current directory;
// removed with its files afterwards.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string previous_;
};

// A caller who leaves the match list at once ("0", Enter), on a line that
// drops everything the door sends.
class NullPlatform final : public Platform {
 public:
  Wait WaitForByte(unsigned char& key, double /*deadline*/) override {
    key = static_cast<unsigned char>(kKeys[next_++ % 2]);
    return Wait::kByte;
  }
  bool ByteWaiting() override { return true; }
  bool WriteBytes(std::string_view bytes) override {
    sent_ += bytes.size();
    return true;
  }
  void Flush() override {}
  TimeOfDay Now() override { return TimeOfDay{12, 0, 0, 0}; }
  double ElapsedSeconds() override { return 0; }
  std::size_t Sent() const { return sent_; }

 private:
  static constexpr const char* kKeys = "0\r";
  std::size_t next_ = 0;
  std::size_t sent_ = 0;
};

// Member 1 of every benchmark file: the caller, all 47 questions answered.
PersonRecord BenchCaller();

// Writes "people.dat": the header, BenchCaller as record 1 (or, with
// `caller_last`, as the last record) and the other members with
// pseudo-random genders (F, M, a few f, m and x) and answers (0 to 4), the
// same for every run. Written a block at a time.
void WriteMemberFile(long members, bool caller_last = false);

// Writes "query.dat" with record 0 and 47 questions.
void WriteQuestionFile();

// Writes "door.sys" for the caller of BenchCaller, or into `path` for the
// caller named `name`.
void WriteBenchParameterFile();
void WriteBenchParameterFile(const std::string& path, const std::string& name);

// Writes the mailbox file `name` of `bytes` bytes (at least): message
// blocks of a few lines each, or with `one_line` a single line without a
// CR.
void WriteMailbox(const std::string& name, long bytes, bool one_line = false);

// Dots after "Scoring, please wait..." in the first list of `output`; -1
// without that line.
long FirstScoringDots(const std::string& output);
