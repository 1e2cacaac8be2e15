/*
 * Loads INI text into sections that hold their settings in file order, and looks them up by name.
 * LoadSettings reads the file under a size limit and hands the text to ParseSettings, which
 * empties the result before ParseLines and again if that fails. Repeated sections and keys are all
 * stored; the lookups search from the front, which is what makes the first one count.
 */
#include "doorkit/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "doorkit/ascii_case.h"
#include "doorkit/file_system.h"
#include "doorkit/text_file_open.h"
#include "doorkit/text_lines.h"

namespace {

// A settings file is a few lines; anything this large is some other file.
constexpr std::size_t kMaxSettingsBytes = 1 << 20;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text and is valid only as long as that text.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The line without its comment: from a ';' or '#' that starts the line or
// follows a blank.
std::string_view WithoutComment(std::string_view line) {
  for (std::size_t i = 0; i < line.size(); ++i) {
    if ((line[i] == ';' || line[i] == '#') && (i == 0 || IsBlank(line[i - 1]))) {
      return line.substr(0, i);
    }
  }
  return line;
}

// Returns false every time, so that ParseLines can record an error and leave in one statement.
bool Fail(int line, std::string_view problem, std::string& error) {
  error = "line " + std::to_string(line) + ": " + std::string(problem);
  return false;
}

bool ParseLines(std::string_view text, SettingsFile& out, std::string& error) {
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Left in place, the mark would hide a '[' at the start of the first line, and the section would
  // not be recognised.
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
    text.remove_prefix(kByteOrderMark.size());
  }
  int number = 0;
  for (const std::string_view raw : SplitLines(text)) {
    // Counted before empty lines are skipped, so that reported numbers match the lines of the
    // file.
    ++number;
    // The comment goes first, so that the blanks before it are trimmed as well: "clear = ansi  #
    // x" becomes "clear = ansi".
    const std::string_view line = Trim(WithoutComment(raw));
    if (line.empty()) continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      if (close == std::string_view::npos) return Fail(number, "'[' without ']'", error);
      // The line is already trimmed: for "[screen]" the bracket is at 7 and the size is 8, so
      // anything longer has text behind it.
      if (close + 1 != line.size()) return Fail(number, "text after ']'", error);
      const std::string_view name = Trim(line.substr(1, close - 1));
      if (name.empty()) return Fail(number, "empty section name", error);
      out.sections.push_back(SettingsSection{std::string(name), number, {}});
      continue;
    }
    // Only the first '=' divides the line: "a = b=c" gives the value "b=c". An empty value is
    // accepted.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return Fail(number, "neither \"[section]\" nor \"key = value\"", error);
    }
    const std::string_view key = Trim(line.substr(0, equals));
    if (key.empty()) return Fail(number, "no key before '='", error);
    if (out.sections.empty()) return Fail(number, "key before any [section]", error);
    out.sections.back().settings.push_back(
        Setting{std::string(key), std::string(Trim(line.substr(equals + 1))), number});
  }
  return true;
}

}  // namespace

bool SameSettingName(std::string_view a, std::string_view b) { return AsciiSameIgnoringCase(a, b); }

// The pointer leads into `sections`, so it must not be used after that vector changes.
const SettingsSection* SettingsFile::Section(std::string_view name) const {
  for (const SettingsSection& section : sections) {
    if (SameSettingName(section.name, name)) return &section;
  }
  return nullptr;
}

const std::string* SettingsFile::Value(std::string_view section, std::string_view key) const {
  const SettingsSection* found = Section(section);
  if (found == nullptr) return nullptr;
  for (const Setting& setting : found->settings) {
    if (SameSettingName(setting.key, key)) return &setting.value;
  }
  return nullptr;
}

bool ParseSettings(std::string_view text, SettingsFile& out, std::string& error) {
  out = SettingsFile{};
  error.clear();
  if (ParseLines(text, out, error)) return true;
  out = SettingsFile{};
  return false;
}

SettingsStatus LoadSettings(const std::string& path, SettingsFile& out, std::string& error) {
  out = SettingsFile{};
  error.clear();
  FileSystem& fs = CurrentFileSystem();
  // (Without waiting for a writer, should the name be a FIFO.)
  const int fd = TryOpenTextFile(path, O_RDONLY | O_NONBLOCK);
  if (fd < 0) {
    // Saved at once, because building the message may change errno.
    const int err = errno;
    error = path + ": " + std::strerror(err);
    return err == ENOENT ? SettingsStatus::kMissing : SettingsStatus::kUnreadable;
  }
  struct stat st;
  // The non-blocking open also succeeds on a FIFO without a writer; this check turns it away
  // before the first read.
  if (fs.Stat(fd, st) != 0 || !S_ISREG(st.st_mode)) {
    fs.Close(fd);
    error = path + ": not a plain file";
    return SettingsStatus::kUnreadable;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    // Tested before each read, so the text outgrows the limit by at most one buffer of 4096 bytes;
    // a file of exactly 1048576 bytes still passes.
    if (text.size() > kMaxSettingsBytes) {
      fs.Close(fd);
      error = path + ": larger than " + std::to_string(kMaxSettingsBytes) + " bytes";
      return SettingsStatus::kBad;
    }
    const ssize_t n = fs.Read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      fs.Close(fd);
      error = path + ": " + std::strerror(err);
      return SettingsStatus::kUnreadable;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  fs.Close(fd);
  std::string problem;
  if (!ParseSettings(text, out, problem)) {
    error = path + ": " + problem;
    return SettingsStatus::kBad;
  }
  return SettingsStatus::kLoaded;
}
