// Data files for the benchmarks: a member file of any size, a question
// file, a door parameter file, and a scratch folder to hold them.
#pragma once

#include <string>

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
void WriteParameterFile();
void WriteParameterFile(const std::string& path, const std::string& name);

// Writes the mailbox file `name` of `bytes` bytes (at least): message
// blocks of a few lines each, or with `one_line` a single line without a
// CR.
void WriteMailbox(const std::string& name, long bytes, bool one_line = false);

// Dots after "Scoring, please wait..." in the first list of `output`; -1
// without that line.
long FirstScoringDots(const std::string& output);
