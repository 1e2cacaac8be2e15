// The line editor against a model of it. The first byte picks the maximum
// length (-5 to 94, around the buffer's 80), upper-casing (bit 7 of the
// second byte) and whether a second line follows the first (bit 6); the
// rest is a key stream as the session target has it (fuzz/fuzz_platform.h),
// clock steps, hangups and all. The model reads the same stream through a
// platform of its own and must agree on every byte of the line, the echo
// and whether the session was aborted: at most the maximum (and the
// buffer's) length, printable characters only, aborted exactly when more
// than 300 s of the unwrapped clock passed between the line's start (or its
// last Ctrl-A) and a key (a key that would come later is not waited for),
// or when the line went; and a line read once the session is aborted
// returns at once, reading and sending nothing, with the buffer as it was
// (the screens that read lines then store nothing of it: the session
// target's properties hold them to that).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "doorkit/counted_string.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "doorkit/time_limits.h"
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

using Wait = Platform::Wait;

// The caller's keys as the rules deliver them from the stream: the byte
// after a CR is dropped when it is a NUL or an LF (the rest of a telnet
// Enter); an escape sequence (ESC [ or ESC O, parameter bytes, a final
// byte) is no key, and a byte that breaks it off is the next key; a byte
// more than 0.2 s after the one before it ends the sequence; ESC alone is
// a key. A wait whose deadline passes before the next key ends there.
class ModelKeys {
 public:
  explicit ModelKeys(FuzzPlatform& stream) : stream_(stream) {}

  Wait NextKey(unsigned char& key, double deadline) {
    for (;;) {
      unsigned char byte = 0;
      const Wait got = NextByte(byte, deadline);
      if (got != Wait::kByte) return got;
      if (byte != 27 || !SwallowedSequence()) {
        key = byte;
        return Wait::kByte;
      }
    }
  }

 private:
  Wait NextByte(unsigned char& byte, double deadline) {
    if (held_ >= 0) {
      byte = static_cast<unsigned char>(held_);
      held_ = -1;
      return Wait::kByte;
    }
    for (;;) {
      const Wait got = stream_.WaitForByte(byte, deadline);
      if (got != Wait::kByte) return got;
      const bool dropped = after_cr_ && (byte == 0 || byte == '\n');
      after_cr_ = byte == '\r';
      if (!dropped) return got;
    }
  }

  bool SwallowedSequence() {
    unsigned char byte = 0;
    if (NextByte(byte, stream_.Elapsed() + 0.2) != Wait::kByte) return false;
    if (byte != '[' && byte != 'O') {
      held_ = byte;
      return false;
    }
    for (int length = 2; length < 16; ++length) {
      if (NextByte(byte, stream_.Elapsed() + 0.2) != Wait::kByte) return true;
      if (byte < 0x20 || byte > 0x7E) {
        held_ = byte;
        return true;
      }
      if (byte >= 0x40) return true;
    }
    return true;
  }

  FuzzPlatform& stream_;
  int held_ = -1;
  bool after_cr_ = false;
};

// One line as the rules have it, read from `keys` into a buffer holding
// `before`, after `aborted`.
Line ModelLine(FuzzPlatform& stream, ModelKeys& keys, int max_length, bool upper_case, bool aborted,
               const std::string& before = "") {
  Line line;
  if (aborted) {
    line.text = before;
    line.aborted = true;
    return line;
  }
  const int limit = std::min(max_length, 80);
  double start = stream.Elapsed();
  for (;;) {
    unsigned char k = 0;
    const Wait got = keys.NextKey(k, start + 300 + kClockTick);
    if (got == Wait::kGone) {
      line.aborted = true;  // the line is gone: it ends as with Enter
      return line;
    }
    if (got == Wait::kDeadline) k = 13;  // a line left alone ends at its limit
    if (k == 1) start = stream.Elapsed();
    if (upper_case && k >= 'a' && k <= 'z') k = static_cast<unsigned char>(k - 32);
    if (k >= 32 && k <= 126) {
      if (static_cast<int>(line.text.size()) < limit) {
        line.text += static_cast<char>(k);
        Echo(line, stream, std::string(1, static_cast<char>(k)));
      }
    } else if (k == 8 || k == 127) {
      if (!line.text.empty()) {
        line.text.pop_back();
        Echo(line, stream, "\b \b");
      }
    } else if (k == 24) {
      for (; !line.text.empty(); line.text.pop_back()) Echo(line, stream, "\b \b");
    }
    if (stream.Elapsed() - start > 300) line.aborted = true;
    if (k == 13 || k == 14 || line.aborted) return line;
  }
}

[[noreturn]] void Differs(const char* what, const std::string& door, const std::string& model) {
  std::fprintf(stderr, "\nline editor: %s differs: door \"%s\", model \"%s\"\n", what, door.c_str(),
               model.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int max_length = data[0] % 100 - 5;
  const bool upper_case = (data[1] & 0x80) != 0;
  const bool second_line = (data[1] & 0x40) != 0;
  const std::string_view stream(reinterpret_cast<const char*>(data + 2), size - 2);

  FuzzPlatform model_stream(stream);
  ModelKeys model_keys(model_stream);
  const Line first = ModelLine(model_stream, model_keys, max_length, upper_case, false);
  const Line second = second_line ? ModelLine(model_stream, model_keys, max_length, upper_case,
                                              first.aborted, first.text)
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
