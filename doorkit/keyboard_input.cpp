#include "doorkit/keyboard_input.h"

#include "doorkit/door_session.h"
#include "doorkit/platform.h"

namespace {

constexpr char kBackspace = 8;
constexpr char kCtrlA = 1;
constexpr char kCtrlN = 14;
constexpr char kCtrlX = 24;
constexpr double kLineTimeLimit = 300.0;
constexpr std::string_view kErase = "\b \b";

}  // namespace

void ReadKey(char& key) {
  if (!DoorSession.LineGone) {
    unsigned char byte = 0;
    if (CurrentPlatform().ReadByte(byte)) {
      key = static_cast<char>(byte);
      return;
    }
    MarkLineGone();
  }
  key = kEnter;
}

bool NoKeyWaiting() {
  if (DoorSession.LineGone) return false;
  return !CurrentPlatform().ByteWaiting();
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

bool ConvertInteger(std::string_view text, std::int32_t& value, std::size_t& fail_position) {
  value = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && text[i] == ' ') ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  std::uint32_t magnitude = 0;
  bool hex = false;
  if (i < n && text[i] == '$') {
    hex = true;
    ++i;
  }
  const std::size_t digits_start = i;
  for (; i < n; ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    if (hex) {
      if (magnitude > 0x0FFFFFFFu) break;  // a ninth significant digit
      magnitude = magnitude * 16 + static_cast<std::uint32_t>(digit);
    } else {
      if (magnitude > (2147483647u - static_cast<std::uint32_t>(digit)) / 10) break;
      magnitude = magnitude * 10 + static_cast<std::uint32_t>(digit);
    }
  }
  if (i < n || i == digits_start) {
    fail_position = i + 1;
    return false;
  }
  value = static_cast<std::int32_t>(negative ? 0u - magnitude : magnitude);
  return true;
}

std::int16_t TextToInt(std::string_view text) {
  if (text.size() > 80) text = text.substr(0, 80);
  std::int32_t value = 0;
  std::size_t fail_position = 0;
  if (!ConvertInteger(text, value, fail_position)) {
    ConvertInteger(text.substr(0, fail_position - 1), value, fail_position);
  }
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

std::string IntToText(std::int32_t value) { return std::to_string(value); }
