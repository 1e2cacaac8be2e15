#include "doorkit/screen_clear.h"

#include <string>

namespace {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char x = (a[i] >= 'A' && a[i] <= 'Z') ? static_cast<char>(a[i] + 32) : a[i];
    if (x != b[i]) return false;
  }
  return true;
}

}  // namespace

bool ParseClearMode(std::string_view text, ClearMode& mode) {
  if (SameName(text, "formfeed")) {
    mode = ClearMode::kFormFeed;
  } else if (SameName(text, "ansi")) {
    mode = ClearMode::kAnsi;
  } else if (SameName(text, "auto")) {
    mode = ClearMode::kAuto;
  } else {
    return false;
  }
  return true;
}

std::string_view ClearScreenBytes(ClearMode mode, bool ansi_terminal) {
  switch (mode) {
    case ClearMode::kAnsi: return kAnsiClear;
    case ClearMode::kAuto: return ansi_terminal ? kAnsiClear : kFormFeedClear;
    case ClearMode::kFormFeed: break;
  }
  return kFormFeedClear;
}

bool ReadScreenSettings(const SettingsFile& settings, ClearMode& mode, std::string& error) {
  ClearMode chosen = ClearMode::kFormFeed;
  bool seen = false;
  if (const SettingsSection* screen = settings.Section("screen")) {
    for (const Setting& setting : screen->settings) {
      const std::string at = "line " + std::to_string(setting.line) + ": ";
      if (!SameName(setting.key, "clear")) {
        error = at + "unknown key \"" + setting.key + "\" in [screen]";
        return false;
      }
      ClearMode value = ClearMode::kFormFeed;
      if (!ParseClearMode(setting.value, value)) {
        error = at + "clear must be formfeed, ansi or auto, not \"" + setting.value + "\"";
        return false;
      }
      // The first clear counts, as every first key does.
      if (!seen) chosen = value;
      seen = true;
    }
  }
  mode = chosen;
  return true;
}
