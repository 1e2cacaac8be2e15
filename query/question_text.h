// The questionnaire text that `pairquery` compiles into the question file
// "query.dat", and that it prints back when dumping that file.
//
// Text format
// -----------
//   * A question block is a question line followed by exactly four choice
//     lines, choice 1 first. Choices are answered by number and members are
//     scored by the distance between their answer numbers, so list them
//     along a scale: neighbouring choices should be closest in meaning.
//   * Blocks are separated by one or more blank lines. A line that is empty
//     or holds only spaces and tabs counts as blank.
//   * A line whose first character is '#' is a comment. Comments may stand
//     between blocks (and before the first or after the last one), not
//     inside a block.
//   * Lines end in LF or CR LF; the last line needs no line end.
//   * A question or choice line holds at most 80 characters (bytes). The
//     text is stored byte for byte: leading and trailing spaces are kept.
//
// Example:
//
//   # Mornings
//   When do you usually get up?
//   Up before six
//   Up by eight
//   Up by ten
//   Sleep till noon
//
//   How do you take your coffee?
//   ...
//
// Question n of the text (counting from 1) becomes record n of the file;
// record 0 is written as zero bytes. The door asks only the first
// MaxQuestion questions; later ones are stored with a warning.
//
// Dumping a file prints every question block in this format with LF line
// ends, blocks separated by a single blank line and no comments, so that
// dumping a compiled text gives the same text in that normalised form.
#pragma once

#include <cstddef>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "matching/question_record.h"

namespace pairquery {

inline constexpr std::size_t kRecordSize = sizeof(QuestionRecord);
inline constexpr std::size_t kMaxLineLength = 80;

// A diagnostic about the input text. Line 0 means the text as a whole.
struct TextMessage {
  int line = 0;
  std::string text;
};

struct ParsedQuestions {
  std::vector<QuestionRecord> questions;  // questions[0] is question 1
  std::vector<TextMessage> errors;        // in line order
  std::vector<TextMessage> warnings;
  bool Ok() const { return errors.empty(); }
};

// Parses questionnaire text. When there are errors, `questions` is not to
// be used.
ParsedQuestions ParseQuestionText(std::string_view text);

// "FILE:LINE: TEXT", or "FILE: TEXT" for line 0.
std::string FormatMessage(std::string_view file, const TextMessage& message);

// The text form of questions (questions[0] is question 1), LF line ends.
std::string FormatQuestionText(std::span<const QuestionRecord> questions);

// Lines of the given questions that would not read back as the same
// question when their text form is compiled again (an empty line, a line
// starting with '#', a line holding CR or LF, ...), one message each.
std::vector<std::string> FindUnprintableLines(std::span<const QuestionRecord> questions);

// Reads a whole file. On failure returns false and sets *error to a
// message naming the file and the system error.
bool ReadWholeFile(const std::string& path, std::string* contents, std::string* error);

// Writes record 0 (zero bytes) and then the questions as records 1.. to
// `path`. The file is written under a temporary name in the same folder,
// synced and then renamed over `path`, so `path` is either left as it was
// or holds the complete new file. On failure nothing new is left behind.
bool WriteQuestionFile(const std::string& path, std::span<const QuestionRecord> questions,
                       std::string* error);

struct LoadedQuestions {
  std::vector<QuestionRecord> questions;  // records 1.., record 0 skipped
  std::size_t trailing_bytes = 0;         // partial record at the end
};

// Reads the whole records of a question file, skipping record 0. A partial
// record at the end is ignored and its size reported in trailing_bytes.
bool ReadQuestionFile(const std::string& path, LoadedQuestions* loaded, std::string* error);

// The two commands. Messages go to `err`, the dump text to `out`. They
// return the exit status: 0 done, 1 failed.
int CompileCommand(const std::string& input, const std::string& output, std::FILE* out,
                   std::FILE* err);
int DumpCommand(const std::string& input, std::FILE* out, std::FILE* err);

// The whole command line (args without the program name); 2 on a usage
// error.
int RunPairquery(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace pairquery
