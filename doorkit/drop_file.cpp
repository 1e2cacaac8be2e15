#include "doorkit/drop_file.h"

#include <cstdlib>
#include <vector>

#include "doorkit/ascii_case.h"
#include "doorkit/number_text.h"
#include "doorkit/run_error.h"
#include "doorkit/text_lines.h"

namespace {

constexpr std::size_t kMaxText = 80;
// Reading a name line whole, to look at every byte of it.
constexpr std::size_t kMaxLine = static_cast<std::size_t>(-1);

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "COM" (any case), at least one digit, an optional ':' and nothing but
// blanks after it ("COM1:" from most boards, "COM1" from others).
bool IsPortLine(std::string_view line) {
  if (line.size() < 4 || !AsciiSameIgnoringCase(line.substr(0, 3), "COM")) return false;
  std::size_t i = 3;
  while (i < line.size() && IsDigit(line[i])) ++i;
  if (i == 3) return false;
  if (i < line.size() && line[i] == ':') ++i;
  for (; i < line.size(); ++i) {
    if (line[i] != ' ' && line[i] != '\t') return false;
  }
  return true;
}

// A control character: bytes 0 to 31 and 127. Line ends never stand inside
// a line; a tab counts.
bool IsControl(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

bool HoldsControl(std::string_view text) {
  for (char c : text) {
    if (IsControl(c)) return true;
  }
  return false;
}

// Binary data, not lines of text: a NUL byte, or control characters other
// than tabs in more than one line (a single such line, the name line of a
// board that puts colour codes into it, say, is the name's problem).
bool IsText(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return false;
  int control_lines = 0;
  for (const std::string_view line : SplitLines(text)) {
    for (char c : line) {
      if (c != '\t' && IsControl(c)) {
        ++control_lines;
        break;
      }
    }
  }
  return control_lines <= 1;
}

std::string_view FirstLine(std::string_view bytes) {
  const std::string_view text = TextBeforeCtrlZ(bytes);
  std::size_t end = 0;
  while (end < text.size() && !IsLineEnd(text[end])) ++end;
  return text.substr(0, end);
}

// CHAIN.TXT is read as a stream, the way its numbers were always read:
// blanks and line ends before a number are skipped, the number runs to
// the next character of 32 or below, and the rest of its line is skipped.
class ChainTxtReader {
 public:
  explicit ChainTxtReader(std::string_view bytes) : text_(TextBeforeCtrlZ(bytes)) {}

  std::string Text(std::size_t max) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && pos_ - start < max && !IsLineEnd(text_[pos_])) ++pos_;
    std::string line(text_.substr(start, pos_ - start));
    SkipLine();
    return line;
  }

  // The first character of the line; a Ctrl-Z when the file has ended.
  char Character() {
    const char c = pos_ < text_.size() ? text_[pos_] : kCtrlZ;
    SkipLine();
    return c;
  }

  long Integer() {
    const std::string token = Token();
    long value = 0;
    if (!token.empty()) {
      std::int32_t parsed = 0;
      std::size_t fail_position = 0;
      if (ConvertInteger(token, parsed, fail_position)) {
        value = parsed;
      } else {
        Fail();
      }
    }
    SkipLine();
    return value;
  }

  double Real() {
    const std::string token = Token();
    double value = 0;
    if (!token.empty()) {
      if (IsRealNumber(token)) {
        value = std::strtod(token.c_str(), nullptr);
      } else {
        Fail();
      }
    }
    SkipLine();
    return value;
  }

  bool Flag() { return Integer() == 1; }

  bool Failed() const { return failed_; }

 private:
  // After a number line that holds no number nothing more is read.
  void Fail() {
    failed_ = true;
    pos_ = text_.size();
  }

  void SkipLine() {
    while (pos_ < text_.size() && !IsLineEnd(text_[pos_])) ++pos_;
    if (pos_ >= text_.size()) return;
    if (text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n') ++pos_;
    ++pos_;
  }

  std::string Token() {
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) <= ' ') ++pos_;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && static_cast<unsigned char>(text_[pos_]) > ' ') ++pos_;
    return std::string(text_.substr(start, pos_ - start));
  }

  // [+-] digits [. digits] [e [+-] digits], or [+-] . digits ...
  static bool IsRealNumber(const std::string& s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t digits = 0;
    while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
      ++i;
      while (i < s.size() && IsDigit(s[i])) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
      ++i;
      if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
      std::size_t exponent_digits = 0;
      while (i < s.size() && IsDigit(s[i])) ++i, ++exponent_digits;
      if (exponent_digits == 0) return false;
    }
    return i == s.size();
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  bool failed_ = false;
};

// The folder of line 17 and the file of line 19: a '/' between them when
// the folder does not already end in a separator.
std::string JoinLogPath(const std::string& folder, const std::string& name) {
  std::string path = folder;
  if (!folder.empty() && !name.empty() && folder.back() != '/' && folder.back() != '\\') {
    path += '/';
  }
  path += name;
  return path.substr(0, kMaxText);
}

// A name that holds a control character (a tab, an escape, binary data)
// counts as no name at all.
void AssignName(DoorInfoRecord& info, std::string_view name) {
  if (HoldsControl(name)) name = {};
  info.UserName.Assign(name);
}

void ReadChainTxt(std::string_view bytes, DropFile& file) {
  DoorInfoRecord& info = file.DoorInfo;
  ChainTxtReader in(bytes);
  in.Integer();                                                       // 1
  AssignName(info, in.Text(kMaxLine));                                // 2
  in.Text(14);                                                        // 3
  in.Text(8);                                                         // 4
  in.Integer();                                                       // 5
  info.UserGender = in.Character();                                   // 6
  // A letter other than M or F (a sysop account's N, say): the door asks.
  info.GenderUnknown = AsciiUpper(info.UserGender) != 'M' && AsciiUpper(info.UserGender) != 'F';
  in.Real();                                                          // 7
  in.Text(10);                                                        // 8
  info.ScreenWidth = static_cast<std::uint8_t>(in.Integer() & 0xFF);  // 9
  in.Integer();                                                       // 10
  in.Integer();                                                       // 11
  in.Flag();                                                          // 12
  in.Flag();                                                          // 13
  file.AnsiEnabled = in.Flag();                                       // 14
  file.AnsiTerminal = file.AnsiEnabled;
  in.Flag();                                                          // 15
  info.TimeLimit = in.Real();                                         // 16
  const std::string log_folder = in.Text(kMaxText);                   // 17
  in.Text(kMaxText);                                                  // 18
  const std::string log_name = in.Text(kMaxText);                     // 19
  if (in.Failed()) {
    file.ErrorCode = kInvalidNumericFormat;
    return;
  }
  file.LogPath = JoinLogPath(log_folder, log_name);
}

// The other layouts, line by line. A number line is read leniently: blanks,
// an optional sign and the digits that follow; anything else reads as 0.
class LineFile {
 public:
  explicit LineFile(std::string_view bytes) : lines_(SplitLines(TextBeforeCtrlZ(bytes))) {}

  std::string_view Line(std::size_t number) const {
    return number >= 1 && number <= lines_.size() ? lines_[number - 1] : std::string_view();
  }

  bool Empty(std::size_t number) const {
    for (char c : Line(number)) {
      if (c != ' ' && c != '\t') return false;
    }
    return true;
  }

  // The first word of the line, trimmed, in upper case.
  std::string Word(std::size_t number) const {
    std::string word;
    for (char c : Line(number)) {
      if (c == ' ' || c == '\t') {
        if (word.empty()) continue;
        break;
      }
      word += AsciiUpper(c);
    }
    return word;
  }

  double Number(std::size_t number) const {
    const std::string_view line = Line(number);
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    double value = 0;
    for (; i < line.size() && IsDigit(line[i]) && value < 1e12; ++i)
      value = value * 10 + (line[i] - '0');
    return negative ? -value : value;
  }

 private:
  std::vector<std::string_view> lines_;
};

std::string_view FirstNonEmpty(const LineFile& in, std::size_t preferred, std::size_t fallback) {
  return in.Line(preferred).empty() ? in.Line(fallback) : in.Line(preferred);
}

void ReadLineFile(std::string_view bytes, DropFile& file) {
  const LineFile in(bytes);
  DoorInfoRecord& info = file.DoorInfo;
  double seconds = 0;
  switch (file.Format) {
    case DropFileFormat::kDoor32Sys:
      AssignName(info, FirstNonEmpty(in, 7, 6));
      seconds = in.Number(9) * 60;
      // Emulation: 0 plain text, 1 ANSI, 2 and up terminals that also know ANSI.
      file.AnsiTerminal = in.Number(10) > 0;
      break;
    case DropFileFormat::kDoorSys:
      AssignName(info, FirstNonEmpty(in, 36, 10));
      seconds = in.Empty(18) ? in.Number(19) * 60 : in.Number(18);
      // Graphics: GR (ANSI), RIP (which knows ANSI too), NG or 7E (plain).
      file.AnsiTerminal = in.Word(20) == "GR" || in.Word(20) == "RIP";
      break;
    case DropFileFormat::kDorInfo: {
      std::string name(in.Line(7));
      const std::string_view last = in.Line(8);
      if (!last.empty() && last != in.Line(7)) {
        if (!name.empty()) name += ' ';
        name += last;
      }
      if (HoldsControl(in.Line(7)) || HoldsControl(last)) name.clear();
      AssignName(info, name);
      seconds = in.Number(12) * 60;
      // Graphics: 0 plain text, any other value ANSI (or a terminal that knows it).
      file.AnsiTerminal = in.Number(10) != 0;
      break;
    }
    case DropFileFormat::kChainTxt: break;
  }
  info.UserGender = ' ';
  info.GenderUnknown = true;
  info.ScreenWidth = kDefaultScreenWidth;
  info.TimeLimit = seconds > 0 ? seconds : kDefaultTimeLimit;
}

}  // namespace

DropFileFormat DropFileFormatOf(std::string_view base_name, std::string_view bytes) {
  if (AsciiSameIgnoringCase(base_name, "DOOR32.SYS")) return DropFileFormat::kDoor32Sys;
  if (AsciiSameIgnoringCase(base_name, "DOOR.SYS") && IsPortLine(FirstLine(bytes))) {
    return DropFileFormat::kDoorSys;
  }
  if (base_name.size() == 12 && AsciiSameIgnoringCase(base_name.substr(0, 7), "DORINFO") &&
      AsciiSameIgnoringCase(base_name.substr(8), ".DEF")) {
    return DropFileFormat::kDorInfo;
  }
  return DropFileFormat::kChainTxt;
}

DropFile ParseDropFile(std::string_view base_name, std::string_view bytes) {
  DropFile file;
  file.Format = DropFileFormatOf(base_name, bytes);
  if (!IsText(TextBeforeCtrlZ(bytes))) {
    file.NotText = true;
    return file;
  }
  if (file.Format == DropFileFormat::kChainTxt) {
    ReadChainTxt(bytes, file);
  } else {
    ReadLineFile(bytes, file);
  }
  return file;
}
