/*
 * Turns the [screen] section into a clear mode, and the mode into the bytes to send.
 * ReadScreenSettings checks every key of the section and reads its words through ParseClearMode;
 * ClearScreenBytes asks about the terminal only in automatic mode.
 */
#include "doorkit/screen_clear.h"

#include <string>

bool ParseClearMode(std::string_view text, ClearMode& mode) {
  if (SameSettingName(text, "formfeed")) {
    mode = ClearMode::kFormFeed;
  } else if (SameSettingName(text, "ansi")) {
    mode = ClearMode::kAnsi;
  } else if (SameSettingName(text, "auto")) {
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
  // Gathered in a local, so that an error further down the section leaves the caller's mode alone.
  ClearMode chosen = ClearMode::kFormFeed;
  bool seen = false;
  if (const SettingsSection* screen = settings.Section("screen")) {
    for (const Setting& setting : screen->settings) {
      const std::string at = "line " + std::to_string(setting.line) + ": ";
      if (!SameSettingName(setting.key, "clear")) {
        error = at + "unknown key \"" + setting.key + "\" in [screen]";
        return false;
      }
      ClearMode value = ClearMode::kFormFeed;
      // Repeated clear keys are parsed too, so a bad word is an error even where its value would
      // not count.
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
