// The door session: reading the parameter file, the log file, the clock,
// and the console output rules.
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "tests/support/door_test_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>


namespace {

// The 19 lines of a good parameter file; tests change single lines.
std::vector<std::string> GoodLines() {
  return {"1",  "Jane Doe", "555-1234", "PASSWORD", "10", "F",    "2400.0", "12/22/26", "80", "30",
          "20", "0",        "1",        "0",        "0",  "3600", "",       "",         ""};
}

// The last line gets a line end too, and an empty string becomes an empty line, so a shortened
// list still reads as whole lines.
std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// `line_no` counts from 1 and must name an existing line, as the list is not extended here. The
// list is taken by value, so calls can be nested to change several lines.
std::vector<std::string> With(std::vector<std::string> lines, int line_no, std::string text) {
  lines[static_cast<std::size_t>(line_no - 1)] = std::move(text);
  return lines;
}

// `count` should not exceed 19: a larger one would add empty lines instead of failing.
std::vector<std::string> FirstLines(int count) {
  std::vector<std::string> lines = GoodLines();
  lines.resize(static_cast<std::size_t>(count));
  return lines;
}

// Lines `first` to 19 of the good file.
std::vector<std::string> LinesFrom(int first) {
  // The named copy matters: two calls of GoodLines() would give iterators into two different
  // vectors.
  const std::vector<std::string> lines = GoodLines();
  return {lines.begin() + (first - 1), lines.end()};
}

// gtest builds a new fixture object for each test, so folder and platform start fresh. DoorSession
// outlives a single opening, so tests that open several sessions clear it themselves between
// cases.
class DoorSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FailIfProgramEndsDuringATest();
    ResetDoorKit(platform_);
  }

  // The session is opened by the bare name "door.sys", which relies on the work folder being the
  // current directory. Calling this again replaces the parameter file of the case before.
  void Open(const std::string& parameter_file_bytes) {
    folder_.Write("door.sys", parameter_file_bytes);
    OpenDoorSession({"door.sys"});
  }

  WorkFolder folder_;
  ScriptedPlatform platform_;
};

// One parameter file as raw bytes, with the values the session must hold after opening it.
struct ParameterCase {
  const char* what;
  std::string bytes;
  std::string user_name;
  int gender;
  int screen_width;
  double time_limit;
  bool ansi;
  std::string log_path;
};

TEST_F(DoorSessionTest, ReadsTheParameterFileLineByLine) {
  const std::string thirty(30, 'N');
  const std::string long_text(100, 'p');
  const std::vector<ParameterCase> cases = {
      {"a good file", Join(GoodLines()), "Jane Doe", 'F', 80, 3600, false, ""},
      {"a name of 30 characters is cut to 25", Join(With(GoodLines(), 2, thirty)),
       thirty.substr(0, 25), 'F', 80, 3600, false, ""},
      {"the gender letter is the first character, as written", Join(With(GoodLines(), 6, "female")),
       "Jane Doe", 'f', 80, 3600, false, ""},
      {"the screen width keeps the low 8 bits", Join(With(GoodLines(), 9, "336")), "Jane Doe", 'F',
       80, 3600, false, ""},
      {"a negative width keeps the low 8 bits", Join(With(GoodLines(), 9, "-1")), "Jane Doe", 'F',
       255, 3600, false, ""},
      {"blanks and tabs before an integer are skipped", Join(With(GoodLines(), 9, " \t 72")),
       "Jane Doe", 'F', 72, 3600, false, ""},
      {"a number, a space and a word read as the number", Join(With(GoodLines(), 16, "60 word")),
       "Jane Doe", 'F', 80, 60, false, ""},
      {"a real number with fraction", Join(With(GoodLines(), 16, "90.75")), "Jane Doe", 'F', 80,
       90.75, false, ""},
      {"a real number with exponent", Join(With(GoodLines(), 16, "2.5E2")), "Jane Doe", 'F', 80,
       250, false, ""},
      {"a negative time limit", Join(With(GoodLines(), 16, "-30")), "Jane Doe", 'F', 80, -30, false,
       ""},
      {"flag 1 is on", Join(With(GoodLines(), 14, "1")), "Jane Doe", 'F', 80, 3600, true, ""},
      {"flag 2 is off", Join(With(GoodLines(), 14, "2")), "Jane Doe", 'F', 80, 3600, false, ""},
      {"lines 17 and 19 make the log path, line 18 is left out",
       Join(With(With(With(GoodLines(), 17, "logs/"), 18, "other"), 19, "door.log")), "Jane Doe",
       'F', 80, 3600, false, "logs/door.log"},
      {"the log path is cut to 80", Join(With(With(GoodLines(), 17, long_text), 19, "x.log")),
       "Jane Doe", 'F', 80, 3600, false, long_text.substr(0, 80)},
      {"an empty integer line takes its value from the next line",
       Join({"1",  "Jane Doe", "555", "PW", "10", "F", "2400", "12/22/26", "80", "30",
             "20", "0",        "1",   "0",  "0",  "",  "1200", "",         "",   ""}),
       "Jane Doe", 'F', 80, 1200, false, ""},
      {"CR alone ends a line", Join(GoodLines(), "\r"), "Jane Doe", 'F', 80, 3600, false, ""},
      {"LF alone ends a line", Join(GoodLines(), "\n"), "Jane Doe", 'F', 80, 3600, false, ""},
      {"CR LF, CR and LF mixed", Join(FirstLines(5), "\n") + Join(LinesFrom(6), "\r"), "Jane Doe",
       'F', 80, 3600, false, ""},
      {"an LF right after a CR belongs to the line end, a second LF ends an empty line",
       Join(FirstLines(2)) + "\n" + Join(LinesFrom(4)), "Jane Doe", 'F', 80, 3600, false, ""},
      {"a file that ends before line 16 gives limit 0 and no log path", Join(FirstLines(10)),
       "Jane Doe", 'F', 80, 0, false, ""},
      {"a file that ends before line 6 gives gender 26", Join(FirstLines(3)), "Jane Doe", 26, 0, 0,
       false, ""},
      {"Ctrl-Z ends the file within a line",
       Join(FirstLines(1)) +
           "Jane\x1a"
           "Doe\r\n" +
           Join(GoodLines()),
       "Jane", 26, 0, 0, false, ""},
      {"Ctrl-Z ends the file before line 14",
       Join(FirstLines(13)) + "\x1a"
                              "1\r\n0\r\n3600\r\n",
       "Jane Doe", 'F', 80, 0, false, ""},
      {"lines after 19 are not read", Join(GoodLines()) + "not a number\r\n", "Jane Doe", 'F', 80,
       3600, false, ""},
  };
  // The case whose log path is "logs/door.log" creates its log file in this folder, so the folder
  // has to be there before the loop.
  std::filesystem::create_directory("logs");
  for (const ParameterCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this, a value left by the case before could make a field look as if it had been
    // read.
    DoorSession = DoorSessionRecord{};
    Open(c.bytes);
    const DoorInfoRecord& info = DoorSession.DoorInfo;
    EXPECT_EQ(info.UserName.Text(), c.user_name);
    // The cast keeps the comparison between plain byte values, whether or not char is signed on
    // the platform.
    EXPECT_EQ(static_cast<unsigned char>(info.UserGender), c.gender);
    EXPECT_EQ(info.ScreenWidth, c.screen_width);
    EXPECT_DOUBLE_EQ(info.TimeLimit, c.time_limit);
    EXPECT_EQ(DoorSession.AnsiEnabled, c.ansi);
    EXPECT_EQ(DoorSession.LogPath.Text(), c.log_path);
  }
  // Checked once after the loop, so it covers the openings of all the cases together.
  EXPECT_EQ(platform_.Output(), "") << "opening the session shows nothing";
}

TEST_F(DoorSessionTest, OpeningClearsAbortedAndStartsTheClock) {
  // Set first so that the check below proves the opening clears the flag, and not merely that it
  // was false from the start.
  DoorSession.Aborted = true;
  // Half a second past 18:30, that is 64800 + 1800 + 0.5 = 66600.5 seconds since midnight, the
  // start time expected below.
  platform_.SetClock(18 * 3600 + 30 * 60 + 0.5);
  Open(Join(GoodLines()));
  EXPECT_FALSE(DoorSession.Aborted);
  EXPECT_DOUBLE_EQ(DoorSession.StartTime, 66600.5);
}

TEST_F(DoorSessionTest, EmptyLogPathOpensNoLogFile) {
  Open(Join(GoodLines()));
  // -1 stands for no open log; an open one has a descriptor of 0 or more.
  EXPECT_EQ(DoorSession.LogFile, -1);
  std::vector<std::string> names;
  // Listing the whole folder also catches a log created under some unexpected name, which a check
  // for one name would miss.
  for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"door.sys"});
}

TEST_F(DoorSessionTest, MissingLogFileIsCreatedEmptyInItsFolder) {
  std::filesystem::create_directory("logs");
  Open(Join(With(With(GoodLines(), 17, "logs/"), 19, "door.log")));
  EXPECT_GE(DoorSession.LogFile, 0);
  EXPECT_TRUE(folder_.Exists("logs/door.log"));
  EXPECT_EQ(folder_.Slurp("logs/door.log"), "");
}

// Boards on Linux write the folder without its trailing '/'.
TEST_F(DoorSessionTest, LogFolderWithoutSeparatorIsJoinedWithASlash) {
  std::filesystem::create_directory("logs");
  Open(Join(With(With(GoodLines(), 17, "logs"), 19, "door.log")));
  EXPECT_EQ(DoorSession.LogPath.Text(), "logs/door.log");
  EXPECT_TRUE(folder_.Exists("logs/door.log"));
  // This is the name that joining the two lines without a separator would give.
  EXPECT_FALSE(folder_.Exists("logsdoor.log"));
}

// In a 200-byte log the last 128 bytes are those at 72 to 199. A Ctrl-Z at 100 leaves 100 bytes,
// one at 72 leaves 72, and one at 71 or 40 changes nothing. A log shorter than 128 bytes is
// searched from its start.
TEST_F(DoorSessionTest, ExistingLogIsCutAtTheFirstCtrlZOfItsLast128Bytes) {
  const std::string early_z = std::string(40, 'a') + '\x1a' + std::string(159, 'b');  // 200 bytes
  std::string late_z = std::string(200, 'c');
  late_z[100] = '\x1a';  // 100 bytes from the end: within the last 128
  late_z[150] = '\x1a';
  std::string boundary = std::string(200, 'd');
  boundary[72] = '\x1a';  // exactly the first of the last 128 bytes
  std::string outside = std::string(200, 'e');
  outside[71] = '\x1a';  // just before them
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"no Ctrl-Z", "old line\r\n", "old line\r\n"},
      {"a Ctrl-Z before the last 128 bytes", early_z, early_z},
      {"two within the last 128 bytes", late_z, late_z.substr(0, 100)},
      {"at the first of the last 128 bytes", boundary, boundary.substr(0, 72)},
      {"just before the last 128 bytes", outside, outside},
      {"a short file",
       "ab\x1a"
       "cd\x1a",
       "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DoorSession = DoorSessionRecord{};
    folder_.Write("door.log", c.before);
    Open(Join(With(GoodLines(), 19, "door.log")));
    EXPECT_EQ(folder_.Slurp("door.log"), c.after);
  }
}

TEST_F(DoorSessionTest, ClockSecondsCountsHundredthsSinceMidnight) {
  const struct {
    double clock;
    double seconds;
  } cases[] = {{0, 0}, {18 * 3600 + 30 * 60 + 0.5, 66600.5}, {86399.99, 86399.99}};
  // The tolerance is there because a value such as 86399.99, the last hundredth before midnight,
  // has no exact binary form.
  for (const auto& c : cases) {
    platform_.SetClock(c.clock);
    EXPECT_NEAR(ClockSeconds(), c.seconds, 1e-9);
  }
}

// The line end counts towards the 80: 78 characters leave room for CR LF, 79 for the CR only, and
// 80 for neither.
TEST_F(DoorSessionTest, OutputConsidersAtMost80Characters) {
  const struct {
    const char* what;
    // Both functions take a string_view, so one table can drive them through this pointer.
    void (*write)(std::string_view);
    std::size_t length;
    std::string expected_end;
    std::size_t expected_size;
  } cases[] = {
      {"WriteText of 100", WriteText, 100, "x", 80},
      {"WriteText of 80", WriteText, 80, "x", 80},
      {"WriteLine of 78 ends with CR LF", WriteLine, 78, "x\r\n", 80},
      {"WriteLine of 79 ends with CR alone", WriteLine, 79, "x\r", 80},
      {"WriteLine of 80 has no line end", WriteLine, 80, "x", 80},
      {"WriteLine of 100 sends its first 80", WriteLine, 100, "x", 80},
      {"WriteLine of 0 is a line end", WriteLine, 0, "\r\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform_.ClearOutput();
    c.write(std::string(c.length, 'x'));
    const std::string& out = platform_.Output();
    EXPECT_EQ(out.size(), c.expected_size);
    // This has to stop the test: with output shorter than the expected end, the unsigned
    // subtraction below would wrap to a huge position and substr would throw.
    ASSERT_GE(out.size(), c.expected_end.size());
    EXPECT_EQ(out.substr(out.size() - c.expected_end.size()), c.expected_end);
  }
}

TEST_F(DoorSessionTest, AbortedSilencesAllOutputButTheFormFeed) {
  WriteText("a");
  WriteLine("b");
  NewLine();
  ClearScreen();
  // In order: "a" without a line end, "b" with CR LF, the CR LF of NewLine, and the form feed of
  // ClearScreen.
  EXPECT_EQ(platform_.Output(), "ab\r\n\r\n\f");

  // Drops what the first half wrote, so the last check sees only output sent after Aborted was
  // set.
  platform_.ClearOutput();
  DoorSession.Aborted = true;
  WriteText("a");
  WriteLine("b");
  NewLine();
  ClearScreen();
  EXPECT_EQ(platform_.Output(), "\f");
}

}  // namespace
