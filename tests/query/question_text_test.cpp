// Tests of the questionnaire compiler: text -> query.dat -> text, the
// rejected inputs, the file layout, and the pairquery program itself.
#include "query/question_text.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

namespace {

namespace fs = std::filesystem;
using pairquery::kRecordSize;

// A file that can't be opened gives an empty string and no error, so callers find out through
// their checks on content or size.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// ASSERT_TRUE returns from the function it stands in, which must therefore return void. A failure
// here marks the test as failed, but the calling test goes on to its next line.
void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

std::vector<std::string> ListDir(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified; sorting lets the tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// The question blocks of a text, read the simple way: comments dropped,
// CR LF taken as LF, runs of non-blank lines grouped.
std::vector<std::vector<std::string>> Blocks(const std::string& text) {
  std::vector<std::vector<std::string>> blocks;
  std::istringstream in(text);
  std::string line;
  bool in_block = false;
  while (std::getline(in, line)) {
    // Takes off one CR, so that the empty line of a CR LF file counts as blank and no CR gets into
    // the block's text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) {
      // Blank lines are what ends a block. A comment line leaves in_block as it is, so a comment
      // between two lines of a block is dropped without splitting it, while the compiler rejects
      // such a text.
      in_block = false;
    } else if (line[0] != '#') {
      // A new block is opened at its first text line, so several blank lines in a row don't
      // produce empty blocks.
      if (!in_block) blocks.emplace_back();
      in_block = true;
      blocks.back().push_back(line);
    }
  }
  return blocks;
}

// Gives the form a dump is expected to have: LF line ends, one blank line between blocks and none
// after the last. It is built from Blocks and not from the code under test, so the two can
// disagree.
std::string Normalised(const std::string& text) {
  std::string out;
  for (const auto& block : Blocks(text)) {
    if (!out.empty()) out += '\n';
    for (const auto& line : block) out += line + '\n';
  }
  return out;
}

// The status and the output of one in-process command.
struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs a command that takes an output and an error stream, with both streams held in memory, and
// returns what it wrote along with its status.
template <typename Command>
Outcome Capture(Command command) {
  Outcome run;
  char* out_buf = nullptr;
  char* err_buf = nullptr;
  std::size_t out_size = 0;
  std::size_t err_size = 0;
  FILE* out = open_memstream(&out_buf, &out_size);
  FILE* err = open_memstream(&err_buf, &err_size);
  run.status = command(out, err);
  // The streams must be closed before the buffers are used: open_memstream brings the pointer and
  // the size up to date only on a flush or a close. The buffers then belong to the caller, hence
  // the two frees below.
  std::fclose(out);
  std::fclose(err);
  // Copied by size, so a NUL byte in the output would be kept and not cut the text short.
  run.out.assign(out_buf, out_size);
  run.err.assign(err_buf, err_size);
  std::free(out_buf);
  std::free(err_buf);
  return run;
}

// Gives each test its own temporary folder, removed with all it holds when the test ends, and
// wraps the two commands so that their output can be checked.
class QueryTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "query_text_test.XXXXXX").string();
    // mkdtemp replaces the X's in the string itself, so afterwards pattern holds the real folder
    // name.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // The overload with an error code doesn't throw, so a failed removal doesn't fail the test.
    fs::remove_all(root_, ec);
  }

  // A fresh empty folder under the test's own folder.
  fs::path NewDir(const std::string& name) {
    const fs::path dir = root_ / name;
    fs::create_directory(dir);
    return dir;
  }

  Outcome Compile(const fs::path& input, const fs::path& output) {
    return Capture([&](FILE* out, FILE* err) {
      return pairquery::CompileCommand(input.string(), output.string(), out, err);
    });
  }
  Outcome Dump(const fs::path& input) {
    return Capture(
        [&](FILE* out, FILE* err) { return pairquery::DumpCommand(input.string(), out, err); });
  }

  fs::path root_;
};

std::string SampleText() {
  const std::string text = ReadFile(SAMPLE_QUESTIONS_PATH);
  // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
  EXPECT_FALSE(text.empty()) << SAMPLE_QUESTIONS_PATH;
  return text;
}

// n well-formed question blocks, "Question i" with choices "i.1".."i.4".
std::string Questions(int n) {
  std::string text;
  for (int i = 1; i <= n; ++i) {
    // The blank line goes between blocks only, which makes the text equal to its own dump. With it
    // each question takes six lines, so question i starts on line (i - 1) * 6 + 1.
    if (i > 1) text += '\n';
    text += "Question " + std::to_string(i) + "\n";
    for (int k = 1; k <= 4; ++k) {
      text += std::to_string(i) + "." + std::to_string(k) + "\n";
    }
  }
  return text;
}

TEST_F(QueryTextTest, SampleCompilesToTheRecordLayoutAndDumpsBack) {
  const std::string sample = SampleText();
  const auto blocks = Blocks(sample);
  // Fatal on a mismatch, as the checks further down index blocks up to 46 and would read past the
  // end.
  ASSERT_EQ(blocks.size(), 47u);
  for (const auto& block : blocks) {
    ASSERT_EQ(block.size(), 5u) << block[0];
    // Checks that the sample stays within the format: lines of at most 80 characters, in printable
    // ASCII.
    for (const auto& line : block) {
      EXPECT_LE(line.size(), 80u) << line;
      EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) {
        return c >= ' ' && c <= '~';
      })) << line;
    }
  }

  const fs::path dir = NewDir("sample");
  WriteFile(dir / "questions.txt", sample);
  const Outcome compiled = Compile(dir / "questions.txt", dir / "query.dat");
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  EXPECT_EQ(compiled.err, "");  // 47 questions: no warning
  EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"query.dat", "questions.txt"}));

  const std::string bytes = ReadFile(dir / "query.dat");
  // 47 questions and the zero-filled record 0 make 48 records.
  ASSERT_EQ(bytes.size(), 48 * kRecordSize);
  EXPECT_EQ(bytes.substr(0, kRecordSize), std::string(kRecordSize, '\0'));
  // Question n's record starts at n * 405: the question at +0, choice k at
  // +81 * k, each a length byte and then the text.
  auto field = [&](std::size_t record, std::size_t slot) {
    const std::size_t at = record * kRecordSize + slot * 81;
    // Plain char may be signed, so a length byte of 128 or more would turn into a huge size
    // without this cast.
    const auto length = static_cast<std::uint8_t>(bytes[at]);
    return bytes.substr(at + 1, length);
  };
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[405]), blocks[0][0].size());
  EXPECT_EQ(field(1, 0), blocks[0][0]);
  EXPECT_EQ(static_cast<std::uint8_t>(bytes[405 + 81]), blocks[0][1].size());
  EXPECT_EQ(field(1, 1), blocks[0][1]);
  EXPECT_EQ(field(2, 0), blocks[1][0]);
  // The last slot of the file: it starts at 47 * 405 + 4 * 81 = 19359 and its 81 bytes end at
  // 19440, which is 48 * 405.
  EXPECT_EQ(field(47, 4), blocks[46][4]);

  const Outcome dumped = Dump(dir / "query.dat");
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.err, "");
  // The sample may hold comments and extra blank lines, which the file doesn't store, so the dump
  // is compared with the normalised text.
  EXPECT_EQ(dumped.out, Normalised(sample));

  // The dump compiles to the very same file.
  WriteFile(dir / "again.txt", dumped.out);
  ASSERT_EQ(Compile(dir / "again.txt", dir / "again.dat").status, 0);
  EXPECT_EQ(ReadFile(dir / "again.dat"), bytes);
}

TEST_F(QueryTextTest, CommentsBlankLinesAndCrLfAreNormalisedTextIsKept) {
  // Exactly the longest line that fits. It is followed by CR LF below, so it also shows that the
  // CR isn't counted.
  const std::string line80(80, 'z');
  const std::string text =
      "# heading\r\n"
      "\r\n"
      "  \t\r\n"
      "First question?\r\n"
      "  indented choice\r\n"
      "choice with trailing spaces  \r\n" +
      line80 +
      "\r\n"
      "last\r\n"
      "\n\n\n"
      "# between\n"
      "# blocks\n"
      "\n"
      "Second question?\n"
      "a\n"
      "b\n"
      "c\n"
      "d";  // no line end at the end of the file
  // Spaces at the start and the end of a line are part of the text and must survive, while a line
  // of nothing but spaces and tabs counts as blank. The last line gains the line end it lacked.
  const std::string expected =
      "First question?\n"
      "  indented choice\n"
      "choice with trailing spaces  \n" +
      line80 +
      "\n"
      "last\n"
      "\n"
      "Second question?\n"
      "a\n"
      "b\n"
      "c\n"
      "d\n";

  const fs::path dir = NewDir("normalise");
  WriteFile(dir / "in.txt", text);
  const Outcome compiled = Compile(dir / "in.txt", dir / "query.dat");
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  // Record 0 and two questions.
  EXPECT_EQ(ReadFile(dir / "query.dat").size(), 3 * kRecordSize);
  const Outcome dumped = Dump(dir / "query.dat");
  ASSERT_EQ(dumped.status, 0) << dumped.err;
  EXPECT_EQ(dumped.out, expected);
}

TEST_F(QueryTextTest, RejectedInputNamesTheLineAndWritesNothing) {
  struct Case {
    const char* name;
    std::string text;
    int line;  // 0: no line number
    std::string message;
  };
  // One character over the limit.
  const std::string long_line(81, 'x');
  const std::vector<Case> cases = {
      {"three_choices", "Q1\na\nb\nc\nd\n\n\nQ2\na\nb\nc\n", 8,
       "question block has 3 choices, needs 4"},
      {"five_choices", "# head\n\nQ1\na\nb\nc\nd\ne\n\nQ2\na\nb\nc\nd\n", 3,
       "question block has 5 choices, needs 4"},
      {"question_alone", "Q1\na\nb\nc\nd\n\nQ2\n", 7, "question block has 0 choices, needs 4"},
      {"long_line", "Q1\na\nb\n" + long_line + "\nd\n", 4,
       "line is 81 characters long, at most 80 fit"},
      {"long_line_crlf", "Q1\r\na\r\nb\r\nc\r\n" + long_line + "\r\n", 5,
       "line is 81 characters long, at most 80 fit"},
      {"comment_in_block", "Q1\na\n# note\nb\nc\nd\n", 3, "comment inside a question block"},
      {"empty", "", 0, "no questions found"},
      {"only_comments_and_blanks", "# nothing yet\n\n\r\n# still nothing\n", 0,
       "no questions found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path dir = NewDir(c.name);
    const fs::path input = dir / "in.txt";
    WriteFile(input, c.text);
    // An output from an earlier run, so the test sees that a rejected text neither replaces nor
    // removes it.
    WriteFile(dir / "query.dat", "previous file");

    const Outcome run = Compile(input, dir / "query.dat");
    EXPECT_EQ(run.status, 1);
    // Gives "path:8: " for an error with a line and "path: " for one about the whole text.
    const std::string where =
        input.string() + (c.line > 0 ? ":" + std::to_string(c.line) : "") + ": ";
    EXPECT_NE(run.err.find(where + c.message), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile(dir / "query.dat"), "previous file");
    // Also catches a temporary file left in the folder.
    EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"in.txt", "query.dat"}));
  }
}

TEST_F(QueryTextTest, EveryErrorOfTheTextIsReportedInLineOrder) {
  // Line 9 is too long and also ends the block of line 6 one choice short.
  const std::string text =
      "Q1\na\nb\nc\n\nQ2\na\nb\n" + std::string(90, 'y') + "\n\nQ3\na\nb\nc\nd\ne\n";
  const pairquery::ParsedQuestions parsed = pairquery::ParseQuestionText(text);
  std::vector<int> lines;
  for (const auto& e : parsed.errors) lines.push_back(e.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 6, 9, 11}));
  // Fatal, since the next checks index the errors.
  ASSERT_EQ(parsed.errors.size(), 4u);
  EXPECT_EQ(parsed.errors[1].text, "question block has 3 choices, needs 4");
  EXPECT_EQ(parsed.errors[2].text, "line is 90 characters long, at most 80 fit");
}

TEST_F(QueryTextTest, QuestionsPastTheDoorLimitAreStoredWithAWarning) {
  const fs::path dir = NewDir("many");
  // One more than the 47 of the warning. The extra question is a warning and not an error, so the
  // status stays 0 and all 48 are stored.
  const std::string text = Questions(48);
  WriteFile(dir / "in.txt", text);
  const Outcome compiled = Compile(dir / "in.txt", dir / "query.dat");
  ASSERT_EQ(compiled.status, 0) << compiled.err;
  // Question 48 starts on line 47 * 6 + 1.
  const std::string where = (dir / "in.txt").string() + ":283: warning: ";
  EXPECT_NE(compiled.err.find(where), std::string::npos) << compiled.err;
  EXPECT_NE(compiled.err.find("first 47"), std::string::npos) << compiled.err;
  // Record 0 and 48 questions: the one past the limit is not cut off.
  EXPECT_EQ(ReadFile(dir / "query.dat").size(), 49 * kRecordSize);

  const Outcome dumped = Dump(dir / "query.dat");
  EXPECT_EQ(dumped.status, 0);
  EXPECT_EQ(dumped.out, text);
  // The dump prints every question too, and its warning goes to the error stream, apart from the
  // text.
  EXPECT_NE(dumped.err.find("48 questions"), std::string::npos) << dumped.err;
}

TEST_F(QueryTextTest, WriteFailureLeavesNoTemporaryFile) {
  const fs::path dir = NewDir("io");
  WriteFile(dir / "in.txt", Questions(2));

  // The output is a folder: the temporary file is written, the rename fails.
  fs::create_directory(dir / "query.dat");
  Outcome run = Compile(dir / "in.txt", dir / "query.dat");
  EXPECT_EQ(run.status, 1);
  // Renaming a file onto a folder fails with EISDIR. That is the last step of the write, so the
  // temporary file already exists and has to be removed.
  EXPECT_NE(run.err.find(std::strerror(EISDIR)), std::string::npos) << run.err;
  EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"in.txt", "query.dat"}));

  // Here the folder for the output doesn't exist, so the write fails with ENOENT.
  run = Compile(dir / "in.txt", dir / "missing" / "query.dat");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find(std::strerror(ENOENT)), std::string::npos) << run.err;

  // The input can't be opened, so the message names the input, and the listing below shows that no
  // out.dat was made.
  run = Compile(dir / "absent.txt", dir / "out.dat");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find((dir / "absent.txt").string() + ": cannot open: " + std::strerror(ENOENT)),
            std::string::npos)
      << run.err;
  EXPECT_EQ(ListDir(dir), (std::vector<std::string>{"in.txt", "query.dat"}));
}

// A question file made by hand: record 0, then the given records, then
// `tail` extra bytes.
std::string MakeFile(const std::vector<QuestionRecord>& records, std::size_t tail) {
  std::string bytes(kRecordSize, '\0');
  for (const auto& r : records) {
    // Copies the object's bytes as they are, which relies on QuestionRecord having the very layout
    // of a record in the file, kRecordSize bytes long.
    bytes.append(reinterpret_cast<const char*>(&r), kRecordSize);
  }
  bytes.append(tail, 'T');
  return bytes;
}

// Builds a record from a question and its choices; c must hold at least four strings, as the loop
// reads c[0] to c[3].
QuestionRecord Record(const std::string& q, const std::vector<std::string>& c) {
  QuestionRecord r{};
  r.QuestionText.Assign(q);
  for (int k = 0; k < 4; ++k) r.Choices[k].Assign(c[k]);
  return r;
}

TEST_F(QueryTextTest, DumpClampsLengthAndIgnoresAPartialRecord) {
  QuestionRecord damaged = Record("", {"a", "b", "c", "d"});
  // The characters and the length are set by hand, to get a length that doesn't fit the field.
  // Taken at its word, 200 would run 120 bytes past the question's 80 characters and into the
  // choices; the dump must stop at 80.
  std::memset(damaged.QuestionText.Chars, 'x', 80);
  damaged.QuestionText.Length = 200;
  const fs::path dir = NewDir("damaged");
  // The 100 extra bytes are less than one record of 405, so they make no third question but must
  // be mentioned in a warning.
  WriteFile(dir / "query.dat", MakeFile({damaged, Record("Q2", {"1", "2", "3", "4"})}, 100));

  const Outcome run = Dump(dir / "query.dat");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, std::string(80, 'x') + "\na\nb\nc\nd\n\nQ2\n1\n2\n3\n4\n");
  EXPECT_NE(run.err.find("warning"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("100 bytes"), std::string::npos) << run.err;
}

TEST_F(QueryTextTest, DumpWarnsAboutLinesThatWouldNotCompileBack) {
  const fs::path dir = NewDir("odd");
  WriteFile(
      dir / "query.dat",
      MakeFile({Record("Fine", {"1", "2", "3", "4"}), Record("#tag", {"1", "2", "", "4"})}, 0));
  const Outcome run = Dump(dir / "query.dat");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.err.find("question 2: the question starts with '#'"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("question 2: choice 3 is blank"), std::string::npos) << run.err;
  // The sound first question must not be mentioned, so the warnings belong to the records that
  // cause them.
  EXPECT_EQ(run.err.find("question 1"), std::string::npos) << run.err;
}

// Runs the pairquery program in `dir`, standard input at its end.
Outcome RunPairquery(const fs::path& dir, const std::vector<std::string>& args) {
  const fs::path back = fs::current_path();
  // The current folder belongs to the whole process and is inherited by the child, which is how
  // query.dat without a path ends up in dir. It is put back afterwards for the tests that follow.
  fs::current_path(dir);
  const ProgramResult result = RunProgram(PAIRQUERY_PATH, args);
  fs::current_path(back);
  Outcome run;
  // This is -1 when the program was ended by a signal, or killed after running out of time.
  run.status = result.Status;
  run.out = result.Output;
  run.err = result.Errors;
  return run;
}

TEST_F(QueryTextTest, ProgramExitStatuses) {
  const fs::path work = NewDir("work");
  // The comment directly above the first question is allowed, as it stands before the block and
  // not inside it.
  WriteFile(work / "questions.txt", "# two\n" + Questions(2));
  WriteFile(work / "bad.txt", "Q1\na\nb\nc\n");

  Outcome run = RunPairquery(work, {});
  // Status 2 stands for a wrong command line: no command, an unknown one, or too few or too many
  // arguments. Status 1 is for a command that ran and failed.
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("usage: pairquery compile"), std::string::npos);
  EXPECT_EQ(RunPairquery(work, {"frobnicate"}).status, 2);
  EXPECT_EQ(RunPairquery(work, {"compile"}).status, 2);
  EXPECT_EQ(RunPairquery(work, {"dump", "a", "b"}).status, 2);

  // With no OUTPUT / INPUT both commands use query.dat in the current folder.
  run = RunPairquery(work, {"compile", "questions.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(work / "query.dat").size(), 3 * kRecordSize);
  run = RunPairquery(work, {"dump"});
  EXPECT_EQ(run.status, 0) << run.err;
  // The dump equals the questions without the leading comment, which isn't stored.
  EXPECT_EQ(run.out, Questions(2));

  run = RunPairquery(work, {"compile", "bad.txt", "other.dat"});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("bad.txt:1: question block has 3 choices, needs 4"), std::string::npos)
      << run.err;
  // A rejected text must not create an output that wasn't there before.
  EXPECT_FALSE(fs::exists(work / "other.dat"));
  EXPECT_EQ(RunPairquery(work, {"dump", "missing.dat"}).status, 1);
}

}  // namespace
