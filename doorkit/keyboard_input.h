// Keyboard input: single keys, yes/no answers, hotkeys from a set, the line
// editor with its 300-second line limit, and the pause prompt.
//
// Every wait for a key also watches the session's time limit (and the line
// editor its line limit) on the platform's elapsed-time clock: when a limit
// passes while the door waits, the wait ends without a key (the session
// limit with CR LF and "Time expired."), the session winds down, and every
// later wait delivers CR at once.
//
// Escape sequences that terminals send for cursor and function keys (ESC,
// then a CSI or SS3 sequence up to its final byte) are no keys: every wait
// swallows them whole. A hotkey prompt may give the cursor keys keys of its
// set to stand for. A lone ESC is the key 27.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/counted_string.h"
#include "doorkit/number_text.h"  // the conversions the prompts' callers use

// Waits for one key from the caller; no echo. Once the caller's line is
// gone, or a time limit has passed, it delivers CR at once.
void ReadKey(char& key);

// True when no key is waiting. Never waits for a key (an escape sequence
// that has begun to arrive is read to its end).
bool NoKeyWaiting();

// Reads and drops every key that is waiting: keys typed ahead for a prompt
// that is no longer there.
void DiscardTypeAhead();

// Y answers yes ("Yes"), N and Enter no ("No"). False at once when Aborted.
bool AskYesNo();

// The keys that the cursor keys stand for at a hotkey prompt; 0 leaves that
// cursor key swallowed like any other escape sequence.
struct CursorKeys {
  char Up = 0;
  char Down = 0;
  char Right = 0;
  char Left = 0;
};

// Waits for a key that occurs in `allowed` (upper-cased first), echoes it
// with CR LF. When the session is aborted the key is the first of `allowed`.
void ReadHotkey(char& key, std::string_view allowed, CursorKeys cursor = {});

// The line editor. Fills `length`/`chars` (a buffer of `capacity` bytes)
// with at most `max_length` printable characters. Backspace (8) and DEL
// (127) erase the last character.
void ReadLineInto(std::uint8_t& length, char* chars, std::size_t capacity, std::int16_t max_length,
                  bool upper_case);

template <std::size_t N>
void ReadLine(CountedString<N>& buffer, std::int16_t max_length, bool upper_case) {
  ReadLineInto(buffer.Length, buffer.Chars, N, max_length, upper_case);
}

// Shows "[PAUSE]", waits for any key, erases the prompt.
void PausePrompt();

inline constexpr char kEnter = 13;
