// Reading the drop files of real boards: the layout from the file's name
// (and, for DOOR.SYS, its port line), the caller's name, the gender, width
// and time left, whatever the line ends.
#include "doorkit/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/door_test_support.h"

namespace {

std::string Fixture(const std::string& name) {
  const std::string bytes = FixtureBytes("dropfiles/enigma/" + name);
  EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
  return bytes;
}

std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

std::vector<std::string> With(std::vector<std::string> lines, std::size_t line_no,
                              std::string text) {
  if (lines.size() < line_no) lines.resize(line_no);
  lines[line_no - 1] = std::move(text);
  return lines;
}

std::vector<std::string> First(std::vector<std::string> lines, std::size_t count) {
  lines.resize(count);
  return lines;
}

// The 11 lines of a DOOR32.SYS as a board writes them.
std::vector<std::string> Door32() {
  return {"2", "5", "38400", "Test Board", "12", "Robert Real", "Bobby", "30", "45", "1", "1"};
}

// A DOOR.SYS of 52 lines: port, real name (10), seconds (18), minutes
// (19), alias (36).
std::vector<std::string> DoorSys() {
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM1:";
  lines[9] = "Robert Real";
  lines[17] = "1200";
  lines[18] = "20";
  lines[35] = "Bobby";
  return lines;
}

// The 13 lines of a DORINFO1.DEF: first name (7), last name (8), minutes
// (12).
std::vector<std::string> DorInfo() {
  return {"Test Board", "Sys", "Op", "COM1", "38400 BAUD,N,8,1", "0", "ROBERT", "REAL", "Town",
          "1",          "30",  "45", "-1"};
}

// A CHAIN.TXT of 19 lines.
std::vector<std::string> ChainTxt() {
  return {"1",        "Jane Doe", "555-1234", "PASSWORD", "10",      "F", "2400.0",
          "12/22/26", "72",       "30",       "20",       "0",       "1", "1",
          "0",        "1800",     "logs/",    "",         "door.log"};
}

constexpr auto kChain = DropFileFormat::kChainTxt;
constexpr auto kDoor32 = DropFileFormat::kDoor32Sys;
constexpr auto kDoor = DropFileFormat::kDoorSys;
constexpr auto kDorInfo = DropFileFormat::kDorInfo;

struct DropFileCase {
  const char* what;
  std::string base_name;
  std::string bytes;
  DropFileFormat format;
  std::string name;
  double time_limit;
};

TEST(DropFileTest, ReadsEachLayout) {
  const std::string thirty(30, 'N');
  const std::string long_line(5000, 'x');
  const std::vector<DropFileCase> cases = {
      // What a real board wrote.
      {"ENiGMA door32.sys, female", "door32.sys", Fixture("female/door32.sys"), kDoor32,
       "Night Owl", 546 * 60},
      {"ENiGMA door32.sys, male", "door32.sys", Fixture("male/door32.sys"), kDoor32, "Iron Duke",
       546 * 60},
      {"ENiGMA DOOR.SYS, female", "DOOR.SYS", Fixture("female/DOOR.SYS"), kDoor, "Night Owl",
       15360},
      {"ENiGMA DOOR.SYS, male", "DOOR.SYS", Fixture("male/DOOR.SYS"), kDoor, "Iron Duke", 15360},
      {"ENiGMA DORINFO1.DEF, female: the repeated last name is left out", "DORINFO1.DEF",
       Fixture("female/DORINFO1.DEF"), kDorInfo, "Night", 546 * 60},
      {"ENiGMA DORINFO1.DEF, male", "DORINFO1.DEF", Fixture("male/DORINFO1.DEF"), kDorInfo, "Iron",
       546 * 60},

      // DOOR32.SYS.
      {"DOOR32.SYS, CR LF", "DOOR32.SYS", Join(Door32()), kDoor32, "Bobby", 45 * 60},
      {"DOOR32.SYS, LF alone", "DOOR32.SYS", Join(Door32(), "\n"), kDoor32, "Bobby", 45 * 60},
      {"DOOR32.SYS, CR alone", "DOOR32.SYS", Join(Door32(), "\r"), kDoor32, "Bobby", 45 * 60},
      {"DOOR32.SYS, no line end after the last line", "DOOR32.SYS", Join(First(Door32(), 8)) + "45",
       kDoor32, "Bobby", 45 * 60},
      {"a name in mixed case: Door32.Sys", "Door32.Sys", Join(Door32()), kDoor32, "Bobby", 45 * 60},
      {"an empty handle: the real name", "door32.sys", Join(With(Door32(), 7, "")), kDoor32,
       "Robert Real", 45 * 60},
      {"handle and real name empty", "door32.sys", Join(With(With(Door32(), 7, ""), 6, "")),
       kDoor32, "", 45 * 60},
      {"a name of 30 characters is cut to 25", "door32.sys", Join(With(Door32(), 7, thirty)),
       kDoor32, thirty.substr(0, 25), 45 * 60},
      {"code page 437 bytes pass unchanged", "door32.sys",
       Join(With(Door32(), 7, "J\x81rgen \xe1")), kDoor32, "J\x81rgen \xe1", 45 * 60},
      {"a long line before the name", "door32.sys", Join(With(Door32(), 4, long_line)), kDoor32,
       "Bobby", 45 * 60},
      {"a Ctrl-Z ends the file: no time left, one hour", "door32.sys",
       Join(First(Door32(), 7)) + "\x1a" + "30\r\n45\r\n", kDoor32, "Bobby", 3600},
      {"a Ctrl-Z inside the name line", "door32.sys",
       Join(First(Door32(), 6)) + "Bob\x1a" + "by\r\n", kDoor32, "Bob", 3600},
      {"missing lines: no name, one hour", "door32.sys", Join(First(Door32(), 3)), kDoor32, "",
       3600},
      {"an empty file", "door32.sys", "", kDoor32, "", 3600},
      {"time left 0: one hour", "door32.sys", Join(With(Door32(), 9, "0")), kDoor32, "Bobby", 3600},
      {"time left negative: one hour", "door32.sys", Join(With(Door32(), 9, "-5")), kDoor32,
       "Bobby", 3600},
      {"time left no number: one hour, no error", "door32.sys", Join(With(Door32(), 9, "lots")),
       kDoor32, "Bobby", 3600},
      {"time left with blanks and a word", "door32.sys", Join(With(Door32(), 9, "  30 min")),
       kDoor32, "Bobby", 30 * 60},

      // DOOR.SYS.
      {"DOOR.SYS: the alias", "DOOR.SYS", Join(DoorSys()), kDoor, "Bobby", 1200},
      {"door.sys, LF alone", "door.sys", Join(DoorSys(), "\n"), kDoor, "Bobby", 1200},
      {"the local port COM0:", "DOOR.SYS", Join(With(DoorSys(), 1, "COM0:")), kDoor, "Bobby", 1200},
      {"the 31-line short form", "DOOR.SYS", Join(First(DoorSys(), 31)), kDoor, "Robert Real",
       1200},
      {"an empty alias: line 10", "DOOR.SYS", Join(With(DoorSys(), 36, "")), kDoor, "Robert Real",
       1200},
      {"no seconds: the minutes of line 19", "DOOR.SYS", Join(With(DoorSys(), 18, "")), kDoor,
       "Bobby", 20 * 60},
      {"the file ends after line 17: one hour", "DOOR.SYS", Join(First(DoorSys(), 17)), kDoor,
       "Robert Real", 3600},
      {"seconds 0: one hour", "DOOR.SYS", Join(With(DoorSys(), 18, "0")), kDoor, "Bobby", 3600},
      {"a 19-line door.sys is a CHAIN.TXT", "door.sys", Join(ChainTxt()), kChain, "Jane Doe", 1800},

      // DORINFOx.DEF.
      {"DORINFO1.DEF: first and last name", "DORINFO1.DEF", Join(DorInfo()), kDorInfo,
       "ROBERT REAL", 45 * 60},
      {"an empty last name is left out", "DORINFO1.DEF", Join(With(DorInfo(), 8, "")), kDorInfo,
       "ROBERT", 45 * 60},
      {"an empty first name: the last name alone", "DORINFO1.DEF", Join(With(DorInfo(), 7, "")),
       kDorInfo, "REAL", 45 * 60},
      {"DORINFO0.DEF, LF alone", "DORINFO0.DEF", Join(DorInfo(), "\n"), kDorInfo, "ROBERT REAL",
       45 * 60},
      {"dorinfoa.def in lower case", "dorinfoa.def", Join(DorInfo()), kDorInfo, "ROBERT REAL",
       45 * 60},
      {"a long first name: the whole name is cut to 25", "DORINFO1.DEF",
       Join(With(DorInfo(), 7, std::string(24, 'A'))), kDorInfo, std::string(24, 'A') + " ",
       45 * 60},
      {"DORINFO10.DEF is no DORINFO file", "DORINFO10.DEF", Join(ChainTxt()), kChain, "Jane Doe",
       1800},

      // CHAIN.TXT and every other name.
      {"CHAIN.TXT", "CHAIN.TXT", Join(ChainTxt()), kChain, "Jane Doe", 1800},
      {"CHAIN.TXT, LF alone", "chain.txt", Join(ChainTxt(), "\n"), kChain, "Jane Doe", 1800},
      {"any other name", "caller.dat", Join(ChainTxt(), "\r"), kChain, "Jane Doe", 1800},
      {"a CHAIN.TXT time limit of 0 stays 0", "CHAIN.TXT", Join(With(ChainTxt(), 16, "0")), kChain,
       "Jane Doe", 0},
  };
  for (const DropFileCase& c : cases) {
    SCOPED_TRACE(c.what);
    const DropFile file = ParseDropFile(c.base_name, c.bytes);
    EXPECT_EQ(file.Format, c.format);
    EXPECT_EQ(file.ErrorCode, 0);
    EXPECT_EQ(file.DoorInfo.UserName.Text(), c.name);
    EXPECT_DOUBLE_EQ(file.DoorInfo.TimeLimit, c.time_limit);
    if (c.format == kChain) {
      EXPECT_FALSE(file.DoorInfo.GenderUnknown);
      EXPECT_EQ(file.DoorInfo.UserGender, 'F');
      EXPECT_EQ(file.DoorInfo.ScreenWidth, 72);
      EXPECT_TRUE(file.AnsiEnabled);
      EXPECT_EQ(file.LogPath, "logs/door.log");
    } else {
      // No other layout carries a gender, a width or a log file.
      EXPECT_TRUE(file.DoorInfo.GenderUnknown);
      EXPECT_EQ(file.DoorInfo.UserGender, ' ');
      EXPECT_EQ(file.DoorInfo.ScreenWidth, 80);
      EXPECT_FALSE(file.AnsiEnabled);
      EXPECT_EQ(file.LogPath, "");
    }
  }
}

TEST(DropFileTest, OnlyCHAINTXTNumberLinesMustHoldNumbers) {
  const struct {
    const char* what;
    std::string base_name;
    std::string bytes;
    int error;
  } cases[] = {
      {"CHAIN.TXT line 5", "CHAIN.TXT", Join(With(ChainTxt(), 5, "ten")), 106},
      {"CHAIN.TXT line 16", "door.sys", Join(With(ChainTxt(), 16, "1h")), 106},
      {"a DOOR.SYS whose port line lacks the colon is a CHAIN.TXT", "DOOR.SYS",
       Join(With(DoorSys(), 1, "COM1")), 106},
      {"a line after 19 is not read", "door.sys", Join(ChainTxt()) + "x\r\n", 0},
      {"DOOR32.SYS line 1", "DOOR32.SYS", Join(With(Door32(), 1, "telnet")), 0},
      {"DOOR.SYS line 2", "DOOR.SYS", Join(With(DoorSys(), 2, "fast")), 0},
      {"DORINFO1.DEF line 11", "DORINFO1.DEF", Join(With(DorInfo(), 11, "high")), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseDropFile(c.base_name, c.bytes).ErrorCode, c.error);
  }
}

}  // namespace
