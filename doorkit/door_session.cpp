#include "doorkit/door_session.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "doorkit/number_text.h"
#include "doorkit/platform.h"
#include "doorkit/runtime_error.h"
#include "doorkit/text_file_reader.h"

DoorSessionRecord DoorSession;

namespace {

constexpr std::size_t kMaxText = 80;

// Reads the door parameter file line by line. Numbers are read the way a
// text file's numbers are: blanks and line ends before the value are
// skipped, the value runs to the next character of 32 or below, and the
// rest of its line is skipped after it.
class ParameterReader {
 public:
  explicit ParameterReader(int fd) : in_(fd) {}

  std::string Text(std::size_t max) { return in_.ReadLine(max); }

  char Character() {
    const int c = in_.Peek();
    in_.SkipLine();
    return c == TextFileReader::kEndOfFile ? static_cast<char>(TextFileReader::kCtrlZ)
                                           : static_cast<char>(c);
  }

  long Integer() {
    const std::string token = Token();
    long value = 0;
    if (!token.empty()) {
      std::int32_t parsed = 0;
      std::size_t fail_position = 0;
      if (!ConvertInteger(token, parsed, fail_position)) RunError(kInvalidNumericFormat);
      value = parsed;
    }
    in_.SkipLine();
    return value;
  }

  double Real() {
    const std::string token = Token();
    double value = 0;
    if (!token.empty()) {
      if (!IsRealNumber(token)) RunError(kInvalidNumericFormat);
      value = std::strtod(token.c_str(), nullptr);
    }
    in_.SkipLine();
    return value;
  }

  bool Flag() { return Integer() == 1; }

 private:
  std::string Token() {
    while (!in_.AtEnd() && in_.Peek() <= ' ') in_.Get();
    std::string token;
    while (!in_.AtEnd() && in_.Peek() > ' ') token.push_back(static_cast<char>(in_.Get()));
    return token;
  }

  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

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

  TextFileReader in_;
};

// Opens the log file for appending (cut at a Ctrl-Z near its end),
// creating it when it cannot be opened.
int OpenLogFile(const std::string& path) {
  const int fd = TryOpenForAppend(path);
  if (fd >= 0) return fd;
  return CheckedOpen(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

}  // namespace

void OpenDoorSession(const std::vector<std::string>& args) {
  DoorSession = DoorSessionRecord{};
  // The caller's line is set up before any file is opened.
  CurrentPlatform();
  int fd = -1;
  if (args.size() != 1 || (fd = TryOpenTextFile(args[0], O_RDONLY)) < 0) {
    SendToCaller("Parameter file not found.\r\n");
    CurrentPlatform().Flush();
    std::exit(0);
  }

  DoorInfoRecord& info = DoorSession.DoorInfo;
  ParameterReader in(fd);
  in.Integer();                                                       // 1
  info.UserName.Assign(in.Text(25));                                  // 2
  in.Text(14);                                                        // 3
  in.Text(8);                                                         // 4
  in.Integer();                                                       // 5
  info.UserGender = in.Character();                                   // 6
  in.Real();                                                          // 7
  in.Text(10);                                                        // 8
  info.ScreenWidth = static_cast<std::uint8_t>(in.Integer() & 0xFF);  // 9
  in.Integer();                                                       // 10
  in.Integer();                                                       // 11
  in.Flag();                                                          // 12
  in.Flag();                                                          // 13
  DoorSession.AnsiEnabled = in.Flag();                                // 14
  in.Flag();                                                          // 15
  info.TimeLimit = in.Real();                                         // 16
  const std::string log_folder = in.Text(kMaxText);                   // 17
  in.Text(kMaxText);                                                  // 18
  const std::string log_name = in.Text(kMaxText);                     // 19
  CheckedClose(fd);

  DoorSession.LogPath.Assign(log_folder + log_name);
  // A board that names no log file gets none.
  if (!DoorSession.LogPath.Empty()) DoorSession.LogFile = OpenLogFile(DoorSession.LogPath.Text());

  DoorSession.StartTime = ClockSeconds();
}

void CloseDoorSession() {
  if (DoorSession.LogFile < 0) return;
  CheckedClose(DoorSession.LogFile);
  DoorSession.LogFile = -1;
}

double ClockSeconds() {
  const TimeOfDay t = CurrentPlatform().Now();
  return t.Hours * 3600.0 + t.Minutes * 60.0 + t.Seconds + t.Hundredths / 100.0;
}

void MarkLineGone() {
  DoorSession.LineGone = true;
  DoorSession.Aborted = true;
}

void SendToCaller(std::string_view bytes) {
  if (DoorSession.LineGone) return;
  if (!CurrentPlatform().WriteBytes(bytes)) MarkLineGone();
}

void WriteText(std::string_view text) {
  if (text.size() > kMaxText) text = text.substr(0, kMaxText);
  if (DoorSession.Aborted) return;
  SendToCaller(text);
}

void WriteLine(std::string_view text) {
  if (text.size() > kMaxText) text = text.substr(0, kMaxText);
  std::string line(text);
  line += "\r\n";
  WriteText(line);
}

void NewLine() { WriteText("\r\n"); }

void ClearScreen() { SendToCaller("\f"); }
