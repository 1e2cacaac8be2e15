// The line editor against a model of it. The first byte picks the maximum
// length (-5 to 94, around the buffer's 80), upper-casing (bit 7 of the
// second byte) and whether a second line follows the first (bit 6); the
// rest is a key stream as the session target has it (fuzz/fuzz_platform.h),
// clock steps, hangups and all. The model reads the same stream through a
// platform of its own and must agree on every byte of the line, the echo
// and whether the session was aborted: at most the maximum (and the
// buffer's) length, printable characters only, aborted exactly when more
// than 300 s of the unwrapped clock passed between the line's start (or its
// last Ctrl-A) and a key, or when the line went; and a line read once the
// session is aborted yields nothing that was typed before.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "doorkit/counted_string.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "fuzz/fuzz_platform.h"

namespace {

struct Line {
  std::string text;
  std::string echo;
  bool aborted = false;
  bool silent = false;  // a write failed: nothing more is sent
};

// The echo of one key. A write to a line that is gone fails, and the
// session is aborted from then on.
void Echo(Line& line, const FuzzPlatform& keys, std::string_view bytes) {
  if (line.silent) return;
  line.echo += bytes;
  if (keys.Gone()) line.aborted = line.silent = true;
}

// One line as the rules have it, read from `keys` after `aborted`.
Line ModelLine(FuzzPlatform& keys, int max_length, bool upper_case, bool aborted) {
  Line line;
  if (aborted) {
    line.aborted = true;
    return line;
  }
  const int limit = std::min(max_length, 80);
  double start = keys.Elapsed();
  for (;;) {
    unsigned char k = 0;
    if (!keys.ReadByte(k)) {
      line.aborted = true;  // the line is gone: it ends as with Enter
      return line;
    }
    if (k == 1) start = keys.Elapsed();
    if (upper_case && k >= 'a' && k <= 'z') k = static_cast<unsigned char>(k - 32);
    if (k >= 32 && k <= 126) {
      if (static_cast<int>(line.text.size()) < limit) {
        line.text += static_cast<char>(k);
        Echo(line, keys, std::string(1, static_cast<char>(k)));
      }
    } else if (k == 8) {
      if (!line.text.empty()) {
        line.text.pop_back();
        Echo(line, keys, "\b \b");
      }
    } else if (k == 24) {
      for (; !line.text.empty(); line.text.pop_back()) Echo(line, keys, "\b \b");
    }
    if (keys.Elapsed() - start > 300) line.aborted = true;
    if (k == 13 || k == 14 || line.aborted) return line;
  }
}

[[noreturn]] void Differs(const char* what, const std::string& door, const std::string& model) {
  std::fprintf(stderr, "\nline editor: %s differs: door \"%s\", model \"%s\"\n", what,
               door.c_str(), model.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int max_length = data[0] % 100 - 5;
  const bool upper_case = (data[1] & 0x80) != 0;
  const bool second_line = (data[1] & 0x40) != 0;
  const std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);

  FuzzPlatform model_keys(stream);
  const Line first = ModelLine(model_keys, max_length, upper_case, false);
  const Line second = second_line ? ModelLine(model_keys, max_length, upper_case, first.aborted)
                                  : Line{};

  FuzzPlatform platform(stream);
  Platform* previous = InstallPlatform(&platform);
  DoorSession = DoorSessionRecord{};
  DoorSession.StartTime = ClockSeconds();
  CountedString<80> buffer;
  ReadLine(buffer, static_cast<std::int16_t>(max_length), upper_case);
  const std::string first_text = buffer.Text();
  const bool first_aborted = DoorSession.Aborted;
  const std::size_t first_echo = platform.Sent().size();
  if (second_line) ReadLine(buffer, static_cast<std::int16_t>(max_length), upper_case);
  InstallPlatform(previous);

  if (first_text != first.text) Differs("the line", first_text, first.text);
  if (first_aborted != first.aborted) {
    Differs("Aborted after the line", first_aborted ? "set" : "clear",
            first.aborted ? "set" : "clear");
  }
  if (platform.Sent().substr(0, first_echo) != first.echo) {
    Differs("the echo", platform.Sent().substr(0, first_echo), first.echo);
  }
  if (second_line) {
    if (buffer.Text() != second.text) Differs("the second line", buffer.Text(), second.text);
    if (DoorSession.Aborted != second.aborted) {
      Differs("Aborted after the second line", DoorSession.Aborted ? "set" : "clear",
              second.aborted ? "set" : "clear");
    }
    if (platform.Sent().substr(first_echo) != second.echo) {
      Differs("the second echo", platform.Sent().substr(first_echo), second.echo);
    }
  }
  return 0;
}
