// Keyboard input: single keys, yes/no answers, hotkeys from a set, the line
// editor with its 300-second line limit, and the pause prompt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "doorkit/counted_string.h"
#include "doorkit/number_text.h"  // the conversions the prompts' callers use

// Waits for one key from the caller; no echo, no time limit. Once the
// caller's line is gone it delivers CR at once.
void ReadKey(char& key);

// True when no key is waiting. Never waits.
bool NoKeyWaiting();

// Y answers yes ("Yes"), N and Enter no ("No"). False at once when Aborted.
bool AskYesNo();

// Waits for a key that occurs in `allowed` (upper-cased first), echoes it
// with CR LF. When the session is aborted the key is the first of `allowed`.
void ReadHotkey(char& key, std::string_view allowed);

// The line editor. Fills `length`/`chars` (a buffer of `capacity` bytes)
// with at most `max_length` printable characters.
void ReadLineInto(std::uint8_t& length, char* chars, std::size_t capacity, std::int16_t max_length,
                  bool upper_case);

template <std::size_t N>
void ReadLine(CountedString<N>& buffer, std::int16_t max_length, bool upper_case) {
  ReadLineInto(buffer.Length, buffer.Chars, N, max_length, upper_case);
}

// Shows "[PAUSE]", waits for any key, erases the prompt.
void PausePrompt();

inline constexpr char kEnter = 13;
