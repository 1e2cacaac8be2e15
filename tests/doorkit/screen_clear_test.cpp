// Clearing the caller's screen: the form feed the door has always sent, the
// ANSI sequence the sysop can choose, and the choice left to the drop file.
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/screen_clear.h"
#include "tests/support/door_test_support.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>


namespace {

// Checks screen clearing at three levels: the bytes chosen for a mode and terminal, the bytes
// ClearScreen sends for the current session, and the mode read from the settings text. The last
// passes through ParseSettings, which accepts the syntax, and then ReadScreenSettings, which
// judges keys and values.
TEST(ScreenClearTest, BytesForEachModeAndTerminal) {
  EXPECT_EQ(kAnsiClear, "\x1b[H\x1b[2J");
  EXPECT_EQ(kFormFeedClear, "\f");
  EXPECT_EQ(ClearScreenBytes(ClearMode::kFormFeed, false), "\f");
  EXPECT_EQ(ClearScreenBytes(ClearMode::kFormFeed, true), "\f");
  EXPECT_EQ(ClearScreenBytes(ClearMode::kAnsi, false), "\x1b[H\x1b[2J");
  EXPECT_EQ(ClearScreenBytes(ClearMode::kAnsi, true), "\x1b[H\x1b[2J");
  // Auto is the one mode where the terminal flag changes the result.
  EXPECT_EQ(ClearScreenBytes(ClearMode::kAuto, false), "\f");
  EXPECT_EQ(ClearScreenBytes(ClearMode::kAuto, true), "\x1b[H\x1b[2J");
}

TEST(ScreenClearTest, ClearScreenSendsTheSessionsChoiceEvenWhenAborted) {
  const std::vector<std::tuple<ClearMode, bool, std::string>> cases = {
      {ClearMode::kFormFeed, true, "\f"},
      {ClearMode::kAnsi, false, "\x1b[H\x1b[2J"},
      {ClearMode::kAuto, true, "\x1b[H\x1b[2J"},
      {ClearMode::kAuto, false, "\f"},
  };
  for (const auto& [mode, ansi, bytes] : cases) {
    ScriptedPlatform platform;
    // The reset comes before the session fields are set, so that the case's own values are in
    // force when the screen is cleared.
    ResetDoorKit(platform);
    DoorSession.Clear = mode;
    DoorSession.AnsiTerminal = ansi;
    ClearScreen();
    DoorSession.Aborted = true;
    ClearScreen();
    // One clear before the abort and one after it: both must arrive, so form feed gives two form
    // feeds.
    EXPECT_EQ(platform.Output(), bytes + bytes);
  }
}

TEST(ScreenClearTest, ScreenSettings) {
  const std::vector<std::tuple<std::string, bool, ClearMode, std::string>> cases = {
      {"", true, ClearMode::kFormFeed, ""},
      {"[league]\nclear = ansi\n", true, ClearMode::kFormFeed, ""},
      {"[screen]\n", true, ClearMode::kFormFeed, ""},
      {"[screen]\nclear = formfeed\n", true, ClearMode::kFormFeed, ""},
      {"[screen]\nclear = ansi\n", true, ClearMode::kAnsi, ""},
      {"[Screen]\nCLEAR = Auto ; from the drop file\n", true, ClearMode::kAuto, ""},
      {"[screen]\nclear = ansi\nclear = auto\n", true, ClearMode::kAnsi, ""},
      {"[screen]\nclear = fancy\n", false, ClearMode::kAuto,
       "line 2: clear must be formfeed, ansi or auto, not \"fancy\""},
      {"[screen]\nclear =\n", false, ClearMode::kAuto,
       "line 2: clear must be formfeed, ansi or auto, not \"\""},
      {"[screen]\nclear = ansi\n\nclaer = auto\n", false, ClearMode::kAuto,
       "line 4: unknown key \"claer\" in [screen]"},
  };
  for (const auto& [text, ok, expected, problem] : cases) {
    SCOPED_TRACE(text);
    SettingsFile settings;
    std::string error;
    ASSERT_TRUE(ParseSettings(text, settings, error)) << error;
    // Starting from a mode other than the form feed default shows that a missing setting really
    // writes the default.
    ClearMode mode = ClearMode::kAuto;  // left as it is on a failure
    EXPECT_EQ(ReadScreenSettings(settings, mode, error), ok);
    EXPECT_EQ(mode, expected);
    if (!ok) {
      EXPECT_EQ(error, problem);
    }
  }
}

}  // namespace
