// Reading a text file the way the door's files are written: a line ends at
// CR, an LF right after the CR belongs to the line end (an LF anywhere else
// is an ordinary character), and a Ctrl-Z (26) ends the file like its
// physical end. Read failures end the program with the run-time error
// report.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "doorkit/text_lines.h"

class TextFileReader {
 public:
  static constexpr int kEndOfFile = -1;
  static constexpr int kCtrlZ = ::kCtrlZ;

  explicit TextFileReader(int fd) : fd_(fd) {}
  // Reads text already in memory, under the same rules.
  explicit TextFileReader(std::string_view text)
      : data_(text.data()), end_(text.size()), physical_end_(true) {}
  TextFileReader(const TextFileReader&) = delete;
  TextFileReader& operator=(const TextFileReader&) = delete;

  // The next byte (0..255), or kEndOfFile at the physical end. A Ctrl-Z is
  // returned as itself and is never consumed.
  int Peek();
  // Consumes and returns the next byte; at a Ctrl-Z or the physical end
  // nothing is consumed.
  int Get();
  // True at the physical end or with a Ctrl-Z next.
  bool AtEnd();
  // Skips the rest of the current line, including its line end.
  void SkipLine();
  // The first `max` characters of the current line (fewer if the line is
  // shorter); the rest of the line and its line end are skipped.
  std::string ReadLine(std::size_t max);

 private:
  bool Fill();

  int fd_ = -1;
  char buffer_[512];
  const char* data_ = buffer_;
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool physical_end_ = false;
};
