// The door's settings file, pairloom.ini in the door's folder, and any other
// file of settings in the same plain INI form:
//
//   ; a comment
//   [screen]
//   clear = ansi        # a comment after whitespace
//
// "[name]" opens a section; "key = value" sets a key in the section above
// it; blank lines are skipped. A ';' or '#' at the start of a line or after
// a blank (space or tab) starts a comment that runs to the end of the line;
// elsewhere it is part of the text ("a;b" stays "a;b"). Section names, keys
// and values are trimmed of blanks; values are taken as they stand, inner
// blanks and quotes included. Lines end at CR LF, CR or LF; a UTF-8 byte
// order mark at the start is skipped. Section names and keys are looked up
// with ASCII case ignored; the first section of a name, and the first key
// of a name in it, count.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr const char* kSettingsFileName = "pairloom.ini";

struct Setting {
  std::string key;
  std::string value;
  int line = 0;
};

struct SettingsSection {
  std::string name;
  int line = 0;
  std::vector<Setting> settings;
};

struct SettingsFile {
  std::vector<SettingsSection> sections;
  // The first section of that name (ASCII case ignored), or nullptr.
  const SettingsSection* Section(std::string_view name) const;
  // The value of `key` (ASCII case ignored) in that section, or nullptr.
  const std::string* Value(std::string_view section, std::string_view key) const;
};

// Parses the text of a settings file into `out`, which holds nothing of an
// earlier parse and nothing at all after a failure. A key
// before any section, a line that is neither a section nor a key, an
// unclosed '[', text after the ']', an empty section name and an empty key
// are errors: false, with `error` = "line N: <problem>".
bool ParseSettings(std::string_view text, SettingsFile& out, std::string& error);

// Section names, keys and the words of values compare this way: equal
// with ASCII case ignored.
bool SameSettingName(std::string_view a, std::string_view b);

enum class SettingsStatus { kLoaded, kMissing, kUnreadable, kBad };

// Reads `path` through the file seam and parses it. kMissing when there is
// no such file (`out` empty); kUnreadable when it cannot be opened or read,
// with `error` = "<path>: <the system's reason>" (or "<path>: not a plain
// file" for a folder's or a device's name); kBad when it does not parse,
// with `error` = "<path>: line N: <problem>" (or "<path>: larger than
// 1048576 bytes").
SettingsStatus LoadSettings(const std::string& path, SettingsFile& out, std::string& error);
