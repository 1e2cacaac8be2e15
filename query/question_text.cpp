/*
 * Compiles questionnaire text into the binary question file and prints such a file back as text.
 * RunPairquery picks the command. Compiling goes from ReadWholeFile through ParseQuestionText to
 * WriteQuestionFile, which is reached only when the parse is good; dumping goes from
 * ReadQuestionFile through FindUnprintableLines to FormatQuestionText. Both directions share one
 * layout, in which record 0 is a filler and question n lies in record n. Failures travel up as a
 * false result with a message, and the commands turn them into exit codes.
 */
#include "query/question_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "doorkit/file_system.h"

namespace pairquery {

// Records are copied to and from the file's bytes with memcpy, which is defined only for trivially
// copyable types.
static_assert(std::is_trivially_copyable_v<QuestionRecord>);
// The record's size in memory is its size in the file, so a change to the struct that alters it
// must not compile.
static_assert(kRecordSize == 405);
// Ties the parser's length check to the field: a question line that passes it fits whole.
static_assert(decltype(QuestionRecord::QuestionText)::kCapacity == kMaxLineLength);

namespace {

bool IsBlank(std::string_view line) {
  // An empty line counts as blank too. A carriage return does not, so ParseQuestionText strips it
  // before asking.
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string SystemError(const std::string& path, const char* what, int err) {
  return path + ": " + what + ": " + std::strerror(err);
}

// The lines of a question block being read, with their line numbers.
struct Block {
  // Means something only while the block is open; errors about the block as a whole are reported
  // at this line.
  int first_line = 0;
  std::vector<std::string_view> lines;
  bool Open() const { return !lines.empty(); }
};

// Writes all of `data` to `fd`; false with errno set on failure.
bool WriteAll(int fd, const char* data, std::size_t size) {
  // One write may take fewer bytes than asked, so the loop goes on from where the last one
  // stopped.
  while (size > 0) {
    const ssize_t n = CurrentFileSystem().Write(fd, data, size);
    if (n < 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string DirectoryOf(const std::string& path) {
  // "query.dat" gives ".", "/query.dat" gives "/" and "data/query.dat" gives "data".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteStream(std::FILE* out, std::string_view text) {
  if (!text.empty() && std::fwrite(text.data(), 1, text.size(), out) != text.size()) {
    return false;
  }
  // Buffered text may fail only when it is flushed, so success is known only after this.
  return std::fflush(out) == 0;
}

void Print(std::FILE* err, const std::string& line) { std::fprintf(err, "%s\n", line.c_str()); }

constexpr const char* kUsage =
    "usage: pairquery compile INPUT.txt [OUTPUT]\n"
    "           compile a questionnaire text into OUTPUT (default query.dat)\n"
    "       pairquery dump [INPUT]\n"
    "           print the questions of INPUT (default query.dat) as text\n"
    "\n"
    "The text holds question blocks separated by blank lines: a question\n"
    "line followed by exactly four choice lines, each at most 80 characters.\n"
    "Lines starting with '#' between blocks are comments.\n";

}  // namespace

// Goes through the text line by line, gathering lines into a block that a blank line or the end of
// the text closes. Errors do not stop it, so one run reports every mistake it finds.
ParsedQuestions ParseQuestionText(std::string_view text) {
  ParsedQuestions result;
  Block block;
  int block_count = 0;

  auto close_block = [&] {
    // Several blank lines in a row, or blank lines at the start, close nothing and count no block.
    if (!block.Open()) return;
    ++block_count;
    // The first line is the question, so a good block has five lines, and a question standing
    // alone has 0 choices.
    const std::size_t choices = block.lines.size() - 1;
    if (choices != 4) {
      std::string message = "question block has " + std::to_string(choices) +
                            (choices == 1 ? " choice" : " choices") + ", needs 4";
      if (choices > 4) message += " (is a blank line missing before a question?)";
      result.errors.push_back({block.first_line, std::move(message)});
    } else {
      QuestionRecord record{};
      record.QuestionText.Assign(block.lines[0]);
      for (int k = 0; k < 4; ++k) record.Choices[k].Assign(block.lines[k + 1]);
      result.questions.push_back(record);
    }
    // Blocks with errors count as well, so the number matches the question's place in the text.
    // Testing for equality gives the warning once, not for each further block.
    if (block_count == MaxQuestion + 1) {
      result.warnings.push_back(
          {block.first_line, "question " + std::to_string(MaxQuestion + 1) +
                                 " starts here; the door asks only the first " +
                                 std::to_string(MaxQuestion) +
                                 " questions, the rest are stored but never shown"});
    }
    block = Block{};
  };

  int line_number = 0;
  std::size_t pos = 0;
  // A newline at the very end starts no extra line, and a last line without one is still read.
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    std::string_view line =
        end == std::string_view::npos ? text.substr(pos) : text.substr(pos, end - pos);
    pos = end == std::string_view::npos ? text.size() : end + 1;
    ++line_number;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    if (IsBlank(line)) {
      close_block();
      continue;
    }
    // Only a '#' in the first column counts; with a space before it the line is ordinary text.
    // Inside a block the line is reported but not added, so it does not upset the choice count.
    if (line.front() == '#') {
      if (block.Open()) {
        result.errors.push_back(
            {line_number, "comment inside a question block; comments go between blocks"});
      }
      continue;
    }
    // The overlong line still joins its block below, so it does not cause a second error about a
    // missing choice.
    if (line.size() > kMaxLineLength) {
      result.errors.push_back({line_number, "line is " + std::to_string(line.size()) +
                                                " characters long, at most " +
                                                std::to_string(kMaxLineLength) + " fit"});
    }
    // Must come before the line is added, since adding it opens the block.
    if (!block.Open()) block.first_line = line_number;
    block.lines.push_back(line);
  }
  // The last block need not have a blank line after it.
  close_block();

  if (block_count == 0) {
    result.errors.push_back({0, "no questions found"});
  }
  // Block errors are found when a block ends; keep the list in line order.
  std::stable_sort(result.errors.begin(), result.errors.end(),
                   [](const TextMessage& a, const TextMessage& b) { return a.line < b.line; });
  return result;
}

std::string FormatMessage(std::string_view file, const TextMessage& message) {
  std::string s(file);
  if (message.line > 0) {
    s += ':';
    s += std::to_string(message.line);
  }
  s += ": ";
  s += message.text;
  return s;
}

std::string FormatQuestionText(std::span<const QuestionRecord> questions) {
  std::string text;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    // The blank line goes between questions only; it is what ParseQuestionText splits blocks on.
    if (i > 0) text += '\n';
    text += questions[i].QuestionText.View();
    text += '\n';
    for (const auto& choice : questions[i].Choices) {
      text += choice.View();
      text += '\n';
    }
  }
  return text;
}

// Looks for stored texts that ParseQuestionText would read differently: a line break would split
// the line, a blank line would end the block, and a leading '#' would be taken for a comment.
std::vector<std::string> FindUnprintableLines(std::span<const QuestionRecord> questions) {
  std::vector<std::string> problems;
  for (std::size_t i = 0; i < questions.size(); ++i) {
    // 0 is the question itself, 1 to 4 are its choices.
    for (int k = 0; k < 5; ++k) {
      const std::string_view line =
          k == 0 ? questions[i].QuestionText.View() : questions[i].Choices[k - 1].View();
      const char* what = nullptr;
      if (line.find_first_of("\r\n") != std::string_view::npos) {
        what = "holds a line break";
      } else if (IsBlank(line)) {
        // Testing for blank first also catches the empty line, on which front() below would be
        // undefined.
        what = "is blank";
      } else if (line.front() == '#') {
        what = "starts with '#'";
      }
      if (what == nullptr) continue;
      const std::string part = k == 0 ? "the question" : "choice " + std::to_string(k);
      problems.push_back("question " + std::to_string(i + 1) + ": " + part + " " + what +
                         "; the text will not compile back unchanged");
    }
  }
  return problems;
}

bool ReadWholeFile(const std::string& path, std::string* contents, std::string* error) {
  FileSystem& fs = CurrentFileSystem();
  const int fd = fs.Open(path, O_RDONLY, 0);
  if (fd < 0) {
    *error = SystemError(path, "cannot open", errno);
    return false;
  }
  std::string data;
  char buffer[65536];
  for (;;) {
    const ssize_t n = fs.Read(fd, buffer, sizeof buffer);
    // The message is built before the close, which may change errno. The caller's contents are set
    // only after a complete read.
    if (n < 0) {
      *error = SystemError(path, "cannot read", errno);
      fs.Close(fd);
      return false;
    }
    if (n == 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
  }
  fs.Close(fd);
  *contents = std::move(data);
  return true;
}

bool WriteQuestionFile(const std::string& path, std::span<const QuestionRecord> questions,
                       std::string* error) {
  // One record more than there are questions: record 0 stays zero and question 1 starts at byte
  // 405. Two questions make 1215 bytes.
  std::string bytes((questions.size() + 1) * kRecordSize, '\0');
  for (std::size_t i = 0; i < questions.size(); ++i) {
    std::memcpy(bytes.data() + (i + 1) * kRecordSize, &questions[i], kRecordSize);
  }

  // The new file is built beside the old one, because a rename works only within one file system.
  // The process id keeps two runs apart, and O_EXCL refuses a name that already exists.
  const std::string temp = path + ".tmp" + std::to_string(::getpid());
  FileSystem& fs = CurrentFileSystem();
  const int fd = fs.Open(temp, O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) {
    *error = SystemError(temp, "cannot create", errno);
    return false;
  }
  auto fail = [&](const std::string& name, const char* what) {
    // Saved first, since Unlink may change errno before the message is built.
    const int err = errno;
    fs.Unlink(temp);
    *error = SystemError(name, what, err);
    return false;
  };
  if (!WriteAll(fd, bytes.data(), bytes.size())) {
    // The close may overwrite the write's error, and fail reads errno, so the value is kept and
    // put back.
    const int err = errno;
    fs.Close(fd);
    errno = err;
    return fail(temp, "cannot write");
  }
  // The data must reach the disk before the rename; otherwise a crash could leave the final name
  // on an incomplete file.
  if (fs.Sync(fd) != 0) {
    const int err = errno;
    fs.Close(fd);
    errno = err;
    return fail(temp, "cannot sync");
  }
  // A close can still report a failed write, so it is checked while the old file is in place.
  if (fs.Close(fd) != 0) return fail(temp, "cannot close");
  if (fs.Rename(temp, path) != 0) {
    return fail(path, "cannot replace");
  }
  // Make the rename itself durable. The new file is complete and in place
  // by now, so a folder that cannot be synced is no reason to fail.
  const int dir = fs.Open(DirectoryOf(path), O_RDONLY | O_DIRECTORY, 0);
  if (dir >= 0) {
    fs.Sync(dir);
    fs.Close(dir);
  }
  return true;
}

bool ReadQuestionFile(const std::string& path, LoadedQuestions* loaded, std::string* error) {
  std::string bytes;
  if (!ReadWholeFile(path, &bytes, error)) return false;
  // A file of 1300 bytes holds 3 whole records and 85 trailing bytes, which gives 2 questions, as
  // record 0 is skipped. A file with one record or none gives no questions.
  const std::size_t records = bytes.size() / kRecordSize;
  LoadedQuestions result;
  result.trailing_bytes = bytes.size() % kRecordSize;
  for (std::size_t n = 1; n < records; ++n) {
    QuestionRecord record;
    std::memcpy(&record, bytes.data() + n * kRecordSize, kRecordSize);
    result.questions.push_back(record);
  }
  *loaded = std::move(result);
  return true;
}

int CompileCommand(const std::string& input, const std::string& output, std::FILE* out,
                   std::FILE* err) {
  std::string text;
  std::string error;
  if (!ReadWholeFile(input, &text, &error)) {
    Print(err, "pairquery: " + error);
    return 1;
  }
  const ParsedQuestions parsed = ParseQuestionText(text);
  // All errors are shown before giving up, and the output file has not been touched at this point.
  // Warnings are printed only for a text without errors, and do not stop the compile.
  for (const auto& message : parsed.errors) {
    Print(err, FormatMessage(input, message));
  }
  if (!parsed.Ok()) {
    Print(err, "pairquery: " + input + ": not compiled, " + output + " left unchanged");
    return 1;
  }
  for (const auto& message : parsed.warnings) {
    Print(err, FormatMessage(input, {message.line, "warning: " + message.text}));
  }
  if (!WriteQuestionFile(output, parsed.questions, &error)) {
    Print(err, "pairquery: " + error);
    return 1;
  }
  std::fprintf(out, "%s: %zu questions written\n", output.c_str(), parsed.questions.size());
  std::fflush(out);
  return 0;
}

int DumpCommand(const std::string& input, std::FILE* out, std::FILE* err) {
  LoadedQuestions loaded;
  std::string error;
  if (!ReadQuestionFile(input, &loaded, &error)) {
    Print(err, "pairquery: " + error);
    return 1;
  }
  // Warnings go to the error stream and leave the exit code at 0, so the text on the output stream
  // can be redirected to a file and compiled again.
  if (loaded.trailing_bytes != 0) {
    Print(err, input + ": warning: size is not a multiple of " + std::to_string(kRecordSize) +
                   " bytes; the last " + std::to_string(loaded.trailing_bytes) +
                   " bytes (a partial record) are ignored");
  }
  if (loaded.questions.empty()) {
    Print(err, input + ": warning: the file holds no questions");
  } else if (loaded.questions.size() > static_cast<std::size_t>(MaxQuestion)) {
    Print(err, input + ": warning: " + std::to_string(loaded.questions.size()) +
                   " questions; the door asks only the first " + std::to_string(MaxQuestion));
  }
  for (const auto& problem : FindUnprintableLines(loaded.questions)) {
    Print(err, input + ": warning: " + problem);
  }
  if (!WriteStream(out, FormatQuestionText(loaded.questions))) {
    Print(err, SystemError("pairquery: standard output", "cannot write", errno));
    return 1;
  }
  return 0;
}

// Returns 0 for success, 1 when a command fails on its input or output, and 2 for a wrong command
// line. Help counts only as the sole argument and goes to the output stream; after a mistake the
// usage goes to the error stream.
int RunPairquery(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::fputs(kUsage, out);
    std::fflush(out);
    return 0;
  }
  if (!args.empty() && args[0] == "compile" && (args.size() == 2 || args.size() == 3)) {
    return CompileCommand(args[1], args.size() == 3 ? args[2] : kQuestionFileName, out, err);
  }
  if (!args.empty() && args[0] == "dump" && args.size() <= 2) {
    return DumpCommand(args.size() == 2 ? args[1] : kQuestionFileName, out, err);
  }
  // Reached only when no command matched: a known word here must have the wrong number of
  // arguments, and an empty command line gets the usage alone.
  if (!args.empty() && args[0] != "compile" && args[0] != "dump") {
    std::fprintf(err, "pairquery: unknown command '%s'\n", args[0].c_str());
  } else if (!args.empty()) {
    std::fprintf(err, "pairquery: wrong number of arguments for '%s'\n", args[0].c_str());
  }
  std::fputs(kUsage, err);
  return 2;
}

}  // namespace pairquery
