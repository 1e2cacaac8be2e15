#include "doorkit/keyboard_input.h"

#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/platform.h"

namespace {

constexpr char kBackspace = 8;
constexpr char kCtrlA = 1;
constexpr char kCtrlN = 14;
constexpr char kCtrlX = 24;
constexpr double kLineTimeLimit = 300.0;
constexpr std::string_view kErase = "\b \b";

// A telnet client sends Enter as CR NUL or CR LF: the byte after a CR is
// dropped when it is a NUL or an LF, however the two arrive.
bool EndsTelnetEnter(unsigned char byte) { return byte == 0 || byte == '\n'; }

// The next byte of the line that is a key; false when the line is gone.
bool ReadKeyByte(unsigned char& byte) {
  Platform& line = CurrentPlatform();
  for (;;) {
    if (!line.ReadByte(byte)) return false;
    const bool dropped = DoorSession.AfterCarriageReturn && EndsTelnetEnter(byte);
    DoorSession.AfterCarriageReturn = byte == '\r';
    if (!dropped) return true;
  }
}

}  // namespace

void ReadKey(char& key) {
  if (!DoorSession.LineGone) {
    if (DoorSession.HeldKey >= 0) {
      key = static_cast<char>(DoorSession.HeldKey);
      DoorSession.HeldKey = -1;
      return;
    }
    unsigned char byte = 0;
    if (ReadKeyByte(byte)) {
      key = static_cast<char>(byte);
      return;
    }
    MarkLineGone();
  }
  key = kEnter;
}

bool NoKeyWaiting() {
  if (DoorSession.LineGone) return false;
  if (DoorSession.HeldKey >= 0) return false;
  Platform& line = CurrentPlatform();
  // What waits after a CR may be the rest of the Enter, which is no key:
  // look at it, and keep it when it is a key.
  if (DoorSession.AfterCarriageReturn && line.ByteWaiting()) {
    unsigned char byte = 0;
    if (!line.ReadByte(byte)) {
      MarkLineGone();
      return false;
    }
    DoorSession.AfterCarriageReturn = byte == '\r';
    if (!EndsTelnetEnter(byte)) {
      DoorSession.HeldKey = byte;
      return false;
    }
  }
  return !line.ByteWaiting();
}

bool AskYesNo() {
  if (DoorSession.Aborted) return false;
  char key = 0;
  do {
    ReadKey(key);
    key = UpperKey(key);
  } while (key != 'Y' && key != 'N' && key != kEnter);
  if (key == 'Y') {
    WriteLine("Yes");
    return true;
  }
  WriteLine("No");
  return false;
}

void ReadHotkey(char& key, std::string_view allowed) {
  if (allowed.size() > 80) allowed = allowed.substr(0, 80);
  do {
    ReadKey(key);
    key = UpperKey(key);
  } while (allowed.find(key) == std::string_view::npos && !DoorSession.Aborted);
  if (DoorSession.Aborted && !allowed.empty()) key = allowed.front();
  WriteLine(std::string_view(&key, 1));
}

void ReadLineInto(std::uint8_t& length, char* chars, std::size_t capacity, std::int16_t max_length,
                  bool upper_case) {
  if (DoorSession.Aborted) return;
  // The buffer's owner promises room for max_length; never write past it.
  if (max_length > 0 && static_cast<std::size_t>(max_length) > capacity) {
    max_length = static_cast<std::int16_t>(capacity);
  }
  double line_start = ClockSeconds();
  std::int16_t p = 1;
  char k = 0;
  do {
    ReadKey(k);
    if (k == kCtrlA) line_start = ClockSeconds();
    if (upper_case) k = UpperKey(k);
    const unsigned char code = static_cast<unsigned char>(k);
    if (code >= 32 && code <= 126) {
      if (p <= max_length) {
        chars[p - 1] = k;
        ++p;
        WriteText(std::string_view(&k, 1));
      }
    } else if (k == kBackspace) {
      if (p > 1) {
        WriteText(kErase);
        --p;
      }
    } else if (k == kCtrlX) {
      while (p != 1) {
        --p;
        WriteText(kErase);
      }
    }
    if (ClockSeconds() - line_start > kLineTimeLimit) DoorSession.Aborted = true;
  } while (k != kEnter && k != kCtrlN && !DoorSession.Aborted);
  length = static_cast<std::uint8_t>(p - 1);
}

void PausePrompt() {
  WriteText("[PAUSE]");
  char key = 0;
  ReadKey(key);
  for (int i = 0; i < 7; ++i) WriteText(kErase);
}
