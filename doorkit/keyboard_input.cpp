#include "doorkit/keyboard_input.h"

#include <algorithm>

#include "doorkit/ascii_case.h"
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/platform.h"
#include "doorkit/time_limits.h"

namespace {

constexpr char kBackspace = 8;
constexpr char kDelete = 127;
constexpr char kCtrlA = 1;
constexpr char kCtrlN = 14;
constexpr char kCtrlX = 24;
constexpr unsigned char kEscape = 27;
constexpr double kLineTimeLimit = 300.0;
constexpr std::string_view kErase = "\b \b";

// An escape sequence arrives in one piece from a terminal; over a slow
// line its bytes may come a little apart. A byte that does not come within
// this time, or a sequence longer than this, ends it.
constexpr double kSequenceByteWait = 0.2;
constexpr int kMaxSequence = 16;  // bytes, the ESC included

using Wait = Platform::Wait;

enum class CursorKey { kNone, kUp, kDown, kRight, kLeft };

// A telnet client sends Enter as CR NUL or CR LF: the byte after a CR is
// dropped when it is a NUL or an LF, however the two arrive.
bool EndsTelnetEnter(unsigned char byte) { return byte == 0 || byte == '\n'; }

// True when `byte` is the rest of a telnet Enter; keeps track of CRs.
bool DroppedAfterCarriageReturn(unsigned char byte) {
  const bool dropped = DoorSession.AfterCarriageReturn && EndsTelnetEnter(byte);
  DoorSession.AfterCarriageReturn = byte == '\r';
  return dropped;
}

// The next byte of the line that may be a key (a byte held back first),
// waiting until `deadline`.
Wait NextByte(unsigned char& byte, double deadline) {
  if (DoorSession.HeldByte >= 0) {
    byte = static_cast<unsigned char>(DoorSession.HeldByte);
    DoorSession.HeldByte = -1;
    return Wait::kByte;
  }
  Platform& line = CurrentPlatform();
  for (;;) {
    const Wait got = line.WaitForByte(byte, deadline);
    if (got != Wait::kByte || !DroppedAfterCarriageReturn(byte)) return got;
  }
}

CursorKey CursorKeyOf(unsigned char final_byte) {
  switch (final_byte) {
    case 'A': return CursorKey::kUp;
    case 'B': return CursorKey::kDown;
    case 'C': return CursorKey::kRight;
    case 'D': return CursorKey::kLeft;
    default: return CursorKey::kNone;
  }
}

// Called after an ESC: reads the rest of a CSI (ESC [) or SS3 (ESC O)
// sequence, parameter and intermediate bytes up to the final byte. True
// when a sequence followed (`cursor` tells a cursor key); false when the
// ESC is a key of its own, alone or before a byte that begins no sequence
// (that byte is held as the next). A byte that cannot be part of a
// sequence ends it and is held as the next key.
bool SwallowSequence(CursorKey& cursor) {
  cursor = CursorKey::kNone;
  unsigned char byte = 0;
  if (NextByte(byte, ElapsedSeconds() + kSequenceByteWait) != Wait::kByte) return false;
  if (byte != '[' && byte != 'O') {
    DoorSession.HeldByte = byte;
    return false;
  }
  for (int length = 2; length < kMaxSequence; ++length) {
    if (NextByte(byte, ElapsedSeconds() + kSequenceByteWait) != Wait::kByte) return true;
    if (byte < 0x20 || byte > 0x7E) {
      DoorSession.HeldByte = byte;
      return true;
    }
    if (byte >= 0x40) {
      cursor = CursorKeyOf(byte);
      return true;
    }
  }
  return true;
}

char KeyFor(CursorKey key, const CursorKeys& keys) {
  switch (key) {
    case CursorKey::kUp: return keys.Up;
    case CursorKey::kDown: return keys.Down;
    case CursorKey::kRight: return keys.Right;
    case CursorKey::kLeft: return keys.Left;
    default: return 0;
  }
}

// The next key, waiting until `deadline`; escape sequences are swallowed
// on the way, cursor keys become the keys of `cursor_keys`.
Wait NextKey(char& key, double deadline, const CursorKeys& cursor_keys) {
  if (DoorSession.HeldKey >= 0) {
    key = static_cast<char>(DoorSession.HeldKey);
    DoorSession.HeldKey = -1;
    return Wait::kByte;
  }
  for (;;) {
    unsigned char byte = 0;
    const Wait got = NextByte(byte, deadline);
    if (got != Wait::kByte) return got;
    CursorKey cursor = CursorKey::kNone;
    if (byte != kEscape || !SwallowSequence(cursor)) {
      key = static_cast<char>(byte);
      return Wait::kByte;
    }
    const char stands_for = KeyFor(cursor, cursor_keys);
    if (stands_for != 0) {
      key = stands_for;
      return Wait::kByte;
    }
  }
}

// Waits for a key until `line_deadline` or the session's limit, whichever
// comes first. When the line is gone, or a limit has passed (now or
// before), the key is CR. The session's limit is acted on here: "Time
// expired." and the wind-down, as at the main menu.
void WaitForKey(char& key, double line_deadline, const CursorKeys& cursor_keys = {}) {
  while (!DoorSession.LineGone && !DoorSession.LimitPassed) {
    const double deadline = std::min(line_deadline, SessionDeadline());
    const Wait got = NextKey(key, deadline, cursor_keys);
    if (got == Wait::kByte) return;
    if (got == Wait::kGone) {
      MarkLineGone();
      break;
    }
    if (ElapsedSeconds() >= line_deadline) break;  // the caller of the wait tests its limit
    if (ElapsedSeconds() >= SessionDeadline()) CheckTimeLimit();
  }
  key = kEnter;
}

void LimitPassed() {
  DoorSession.Aborted = true;
  DoorSession.LimitPassed = true;
}

}  // namespace

void ReadKey(char& key) { WaitForKey(key, Platform::kNoDeadline); }

bool NoKeyWaiting() {
  // Once the line is gone or a limit has passed, every wait ends at once
  // with CR, and nothing more is read from the line.
  if (DoorSession.LineGone || DoorSession.LimitPassed) return false;
  if (DoorSession.HeldKey >= 0) return false;
  Platform& line = CurrentPlatform();
  for (;;) {
    if (DoorSession.HeldByte < 0) {
      if (!line.ByteWaiting()) return true;
      // Read it to see what it is: the rest of an Enter is no key, and an
      // ESC may begin a sequence, which is none either.
      unsigned char byte = 0;
      if (!line.ReadByte(byte)) {
        MarkLineGone();
        return false;
      }
      if (DroppedAfterCarriageReturn(byte)) continue;
      DoorSession.HeldByte = byte;
    }
    if (DoorSession.HeldByte != kEscape) return false;
    DoorSession.HeldByte = -1;
    CursorKey cursor = CursorKey::kNone;
    if (!SwallowSequence(cursor)) {
      DoorSession.HeldKey = kEscape;
      return false;
    }
  }
}

void DiscardTypeAhead() {
  while (!DoorSession.Aborted && !NoKeyWaiting()) {
    char key = 0;
    ReadKey(key);
  }
}

bool AskYesNo() {
  if (DoorSession.Aborted) return false;
  char key = 0;
  do {
    ReadKey(key);
    key = AsciiUpper(key);
  } while (key != 'Y' && key != 'N' && key != kEnter);
  if (key == 'Y') {
    WriteLine("Yes");
    return true;
  }
  WriteLine("No");
  return false;
}

void ReadHotkey(char& key, std::string_view allowed, CursorKeys cursor) {
  if (allowed.size() > 80) allowed = allowed.substr(0, 80);
  do {
    WaitForKey(key, Platform::kNoDeadline, cursor);
    key = AsciiUpper(key);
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
  // The line's time is measured on the elapsed-time clock, so the limit
  // holds across midnight too.
  double line_start = ElapsedSeconds();
  std::int16_t p = 1;
  char k = 0;
  do {
    // A line left alone ends when its limit passes, with CR for its key.
    WaitForKey(k, line_start + kLineTimeLimit + kClockTick);
    if (k == kCtrlA) line_start = ElapsedSeconds();
    if (upper_case) k = AsciiUpper(k);
    const unsigned char code = static_cast<unsigned char>(k);
    if (code >= 32 && code <= 126) {
      if (p <= max_length) {
        chars[p - 1] = k;
        ++p;
        WriteText(std::string_view(&k, 1));
      }
    } else if (k == kBackspace || k == kDelete) {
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
    if (ElapsedSeconds() - line_start > kLineTimeLimit) LimitPassed();
  } while (k != kEnter && k != kCtrlN && !DoorSession.Aborted);
  length = static_cast<std::uint8_t>(p - 1);
}

void PausePrompt() {
  WriteText("[PAUSE]");
  char key = 0;
  ReadKey(key);
  for (int i = 0; i < 7; ++i) WriteText(kErase);
}
