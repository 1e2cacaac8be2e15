/*
 * Shows text to the caller row by row while watching the keyboard. ShowTextFile and ShowText give
 * a TextFileReader to ShowLines, which clears DisplayStopped and passes at most 80 characters of
 * each line to ShowFileLine. That cuts the line into rows, and ShowPiece writes them one character
 * at a time. CheckDisplayKeys sets DisplayStopped on a stop key, and the display loops test it to
 * end early.
 */
#include "doorkit/text_file_display.h"

#include <fcntl.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include "doorkit/checked_file.h"
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "doorkit/text_file_open.h"
#include "doorkit/text_file_reader.h"

bool DisplayStopped = false;

namespace {

constexpr char kCtrlC = 3;
constexpr std::size_t kMaxLine = 80;

bool IsBreak(char c) { return c == ' ' || c == '\b' || c == '\n'; }

std::int16_t DisplayWidth() {
  const std::int16_t width = DoorSession.DoorInfo.ScreenWidth;
  return width < 2 ? 80 : width;
}

bool IsStopKey(char key) {
  return key == ' ' || key == kCtrlC || key == 11 || key == 14 || key == 24;
}

bool IsPauseKey(char key) { return key == 19 || key == 'P' || key == 'p'; }

void CheckDisplayKeys() {
  while (!NoKeyWaiting() && !DoorSession.Aborted && !DisplayStopped) {
    char key = 0;
    ReadKey(key);
    if (IsStopKey(key)) {
      DisplayStopped = true;
    } else if (IsPauseKey(key)) {
      // The next key ends the pause and is thrown away, so even a space resumes here instead of
      // stopping.
      char ignored = 0;
      ReadKey(ignored);
    }
  }
}

void ShowPiece(std::string_view piece) {
  if (!NoKeyWaiting()) CheckDisplayKeys();
  for (std::size_t pos = 0; pos < piece.size() && !DisplayStopped; ++pos) {
    if (!NoKeyWaiting()) CheckDisplayKeys();
    if (piece[pos] == kCtrlC) {
      ++pos;  // the code's second character goes with it
    } else {
      WriteText(piece.substr(pos, 1));
    }
  }
}

void ShowFileLine(std::string line) {
  // Done before the test for an empty line, so that a line holding only this byte shows as an
  // empty one.
  if (!line.empty() && line.back() == 1) line.pop_back();
  CheckDisplayKeys();
  if (line.empty()) {
    NewLine();
    return;
  }
  const std::int16_t width = DisplayWidth();
  // One column stays free: on a screen of 80, a row is full at 79 visible characters.
  const std::int16_t visible_max = static_cast<std::int16_t>(width - 1);
  while (!DisplayStopped && !line.empty()) {
    const std::int16_t length = static_cast<std::int16_t>(line.size());
    // Scan as far as the visible width allows.
    std::int16_t visible = 0;
    std::int16_t i = 0;
    while (i < length && visible < visible_max) {
      const char c = line[static_cast<std::size_t>(i)];
      if (c == '\b') {
        --visible;
      } else if (c == kCtrlC) {
        // Skips the code's second character too. With ^C last in the line, `i` ends one past its
        // length, which the min at the cut corrects.
        ++i;
      } else if (c != '\n') {
        ++visible;
      }
      ++i;
    }
    const std::int16_t scan_end = i;
    // Back off to the last break character when the width was filled.
    std::int16_t steps = 0;
    if (visible >= visible_max && i < length) {
      // Stops with `i` just behind a break character. One that follows ^C belongs to the code and
      // is no place to break.
      while (i > 1 && (!IsBreak(line[static_cast<std::size_t>(i - 1)]) ||
                       line[static_cast<std::size_t>(i - 2)] == kCtrlC)) {
        --i;
        ++steps;
      }
      if (i == 1 && !IsBreak(line[0])) {
        // No break was found, so `steps` now equals scan_end, which is at least width - 1. The
        // test below then restores `i`, so the cut is never empty and the loop moves on.
        i = 0;
        ++steps;
      }
    }
    // A break that lies half the width back or more is given up: the word
    // is cut at the width.
    if (steps >= width / 2) i = scan_end;

    const std::size_t cut = std::min<std::size_t>(static_cast<std::size_t>(i), line.size());
    std::string piece = line.substr(0, cut);
    line.erase(0, cut);
    if (!piece.empty() && piece.back() == ' ') piece.pop_back();
    ShowPiece(piece);
    NewLine();
  }
}

void ShowLines(TextFileReader& in) {
  // Cleared here, or a stop key from an earlier text would suppress this one.
  DisplayStopped = false;
  while (!in.AtEnd() && !DisplayStopped) ShowFileLine(in.ReadLine(kMaxLine));
}

}  // namespace

void ShowTextFile(std::string_view file_name) {
  if (DoorSession.Aborted) return;
  if (file_name.size() > kMaxLine) file_name = file_name.substr(0, kMaxLine);
  const int fd = TryOpenTextFile(std::string(file_name), O_RDONLY);
  if (fd < 0) {
    ShowFileNotFound();
    return;
  }
  TextFileReader in(fd);
  ShowLines(in);
  CheckedClose(fd);
  NewLine();
}

void ShowTextLine(std::string line) { ShowFileLine(std::move(line)); }

void ShowFileNotFound() {
  WriteLine("File not found.");
  NewLine();
}

void ShowText(std::string_view bytes) {
  if (DoorSession.Aborted) return;
  TextFileReader in(bytes);
  ShowLines(in);
  NewLine();
}
