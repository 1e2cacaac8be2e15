// Reading the drop files of real boards: the layout from the file's name
// (and, for DOOR.SYS, its port line), the caller's name, the gender, width
// and time left, whatever the line ends.
#include "doorkit/drop_file.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tests/support/door_test_support.h"

namespace {

// Returns the bytes of a file a board wrote, by default from the "enigma" folder. The check is an
// EXPECT because an ASSERT cannot be used in a function that returns a value. It is needed because
// an empty file parses without an error, so a missing fixture would otherwise show only as odd
// field values.
std::string Fixture(const std::string& name, const std::string& board = "enigma") {
  const std::string bytes = FixtureBytes("dropfiles/" + board + "/" + name);
  EXPECT_FALSE(bytes.empty()) << "missing fixture " << name;
  return bytes;
}

std::string Wwiv(const std::string& name) { return Fixture(name, "wwiv"); }

// The last line gets a line end as well. Cases that need a file ending in mid-line append that
// text to the result.
std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// `line_no` counts from 1 and must not be 0. A number past the end first extends the list with
// empty lines, so a line can be set in a layout that is normally shorter.
std::vector<std::string> With(std::vector<std::string> lines, std::size_t line_no,
                              std::string text) {
  if (lines.size() < line_no) lines.resize(line_no);
  lines[line_no - 1] = std::move(text);
  return lines;
}

// Shortens a layout to test missing lines. A count above the size would add empty lines, which is
// not the same as a file that ends early.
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

// One drop file with the layout, name and time limit expected from it. The limit is in seconds, so
// layouts that store minutes are written as a product with 60.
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
    // Holds for damaged files too: an empty file or a time of "lots" falls back to a default
    // without an error.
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
      // A blank stands in for the gender, and GenderUnknown tells it apart from a letter that was
      // read.
      EXPECT_EQ(file.DoorInfo.UserGender, ' ');
      EXPECT_EQ(file.DoorInfo.ScreenWidth, 80);
      EXPECT_FALSE(file.AnsiEnabled);
      EXPECT_EQ(file.LogPath, "");
    }
  }
}

TEST(DropFileTest, OnlyCHAINTXTNumberLinesMustHoldNumbers) {
  // In CHAIN.TXT a word, or a number with a letter right behind it such as "1h", gives error 106.
  // A DOOR.SYS starting with "COMX" is read by the CHAIN.TXT rules, so its text falls on number
  // lines and gives 106 too. The other layouts accept text on the lines tried here.
  const struct {
    const char* what;
    std::string base_name;
    std::string bytes;
    int error;
  } cases[] = {
      {"CHAIN.TXT line 5", "CHAIN.TXT", Join(With(ChainTxt(), 5, "ten")), 106},
      {"CHAIN.TXT line 16", "door.sys", Join(With(ChainTxt(), 16, "1h")), 106},
      {"a DOOR.SYS whose port line lacks the colon is still a DOOR.SYS", "DOOR.SYS",
       Join(With(DoorSys(), 1, "COM1")), 0},
      {"a DOOR.SYS whose port line is no port is a CHAIN.TXT", "DOOR.SYS",
       Join(With(DoorSys(), 1, "COMX")), 106},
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

// What WWIV writes: CHAIN.TXT with LF line ends (one CR LF), the gfiles
// folder without its slash, the sysop's gender N; DOOR.SYS with "COM1".
TEST(DropFileTest, ReadsWhatWwivWrites) {
  const DropFile chain = ParseDropFile("chain.txt", Wwiv("chain.txt"));
  EXPECT_EQ(chain.Format, kChain);
  EXPECT_EQ(chain.ErrorCode, 0);
  EXPECT_EQ(chain.DoorInfo.UserName.Text(), "NIGHT OWL");
  EXPECT_EQ(chain.DoorInfo.UserGender, 'F');
  EXPECT_FALSE(chain.DoorInfo.GenderUnknown);
  EXPECT_EQ(chain.DoorInfo.ScreenWidth, 80);
  EXPECT_DOUBLE_EQ(chain.DoorInfo.TimeLimit, 592);
  // This is AnsiTerminal, not the AnsiEnabled checked for CHAIN.TXT in the table test above.
  EXPECT_TRUE(chain.AnsiTerminal);
  // The slash before the file name is added by the parser, since the folder line in this file has
  // none.
  EXPECT_EQ(chain.LogPath, "/bbs/wwiv/gfiles/inst-001.log");

  const DropFile sysop = ParseDropFile("chain.txt", Wwiv("chain-sysop.txt"));
  EXPECT_EQ(sysop.ErrorCode, 0);
  EXPECT_EQ(sysop.DoorInfo.UserName.Text(), "SYSOP SAM");
  // The letter is kept as written, while GenderUnknown reports that it is neither M nor F. Code
  // that needs a gender has to look at the flag and not only at the letter.
  EXPECT_EQ(sysop.DoorInfo.UserGender, 'N');
  EXPECT_TRUE(sysop.DoorInfo.GenderUnknown);
  EXPECT_DOUBLE_EQ(sysop.DoorInfo.TimeLimit, 14506);
  EXPECT_EQ(sysop.LogPath, "/bbs/wwiv/gfiles/inst-002.log");

  const DropFile door = ParseDropFile("door.sys", Wwiv("door.sys"));
  // The port line has no colon here, and the file must still not be taken for a CHAIN.TXT.
  EXPECT_EQ(door.Format, kDoor);
  EXPECT_EQ(door.ErrorCode, 0);
  EXPECT_EQ(door.DoorInfo.UserName.Text(), "SYSOP SAM");
  EXPECT_TRUE(door.DoorInfo.GenderUnknown);
  // The limit is in seconds: 14400 is four hours.
  EXPECT_DOUBLE_EQ(door.DoorInfo.TimeLimit, 14400);
  EXPECT_TRUE(door.AnsiTerminal);
}

TEST(DropFileTest, PortLineWithOrWithoutColon) {
  // A port is COM in either case, then at least one digit, then at most one colon; blanks or tabs
  // may follow, but no other text. "COM1::" and "COM1 x" therefore fall back to the CHAIN.TXT
  // layout.
  const std::vector<std::pair<std::string, DropFileFormat>> cases = {
      {"COM1:", kDoor}, {"COM1", kDoor},    {"com2", kDoor},  {"COM0:  ", kDoor},
      {"COM12\t", kDoor}, {"COM", kChain}, {"COM:", kChain}, {"COM1::", kChain},
      {"COM1 x", kChain}, {"COMX", kChain}, {"1", kChain},
  };
  for (const auto& [port, format] : cases) {
    SCOPED_TRACE(port);
    // The other 51 lines are those of a good DOOR.SYS, so the first line alone decides the result.
    EXPECT_EQ(DropFileFormatOf("DOOR.SYS", Join(With(DoorSys(), 1, port))), format);
  }
}

TEST(DropFileTest, LogFolderAndFileAreJoined) {
  // A slash is added only when both parts have text and the folder does not already end in '/' or
  // a backslash. The result is cut to 80 characters: 75 letters, the slash and "door.log" make 84,
  // so ".log" is lost and "/door" remains.
  const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
      {"/bbs/gfiles", "inst-001.log", "/bbs/gfiles/inst-001.log"},
      {"/bbs/gfiles/", "inst-001.log", "/bbs/gfiles/inst-001.log"},
      {"C:\\BBS\\LOGS\\", "DOOR.LOG", "C:\\BBS\\LOGS\\DOOR.LOG"},
      {"", "door.log", "door.log"},
      {"logs", "", "logs"},
      {"", "", ""},
      {std::string(75, 'd'), "door.log", std::string(75, 'd') + "/door"},
  };
  for (const auto& [folder, name, path] : cases) {
    SCOPED_TRACE(folder + " + " + name);
    EXPECT_EQ(ParseDropFile("CHAIN.TXT", Join(With(With(ChainTxt(), 17, folder), 19, name))).LogPath,
              path);
  }
}

TEST(DropFileTest, GenderOtherThanMOrFIsAsked) {
  // Only the first character counts, in either case, so "male" is known through its 'm'. An empty
  // line, a blank, a digit or another letter leaves the gender unknown.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"F", false}, {"M", false}, {"f", false}, {"male", false}, {"N", true},
      {"X", true},  {"", true},   {" ", true},  {"1", true},
  };
  for (const auto& [gender, unknown] : cases) {
    SCOPED_TRACE(gender);
    const DropFile file = ParseDropFile("CHAIN.TXT", Join(With(ChainTxt(), 6, gender)));
    EXPECT_EQ(file.DoorInfo.GenderUnknown, unknown);
    // (An empty line gives its line end, as every one-character line does.)
    EXPECT_EQ(file.DoorInfo.UserGender, gender.empty() ? '\r' : gender[0]);
  }
}

TEST(DropFileTest, TheCallersTerminalKnowsAnsi) {
  const std::vector<std::tuple<const char*, std::string, std::string, bool>> cases = {
      {"CHAIN.TXT line 14 is 1", "CHAIN.TXT", Join(ChainTxt()), true},
      {"CHAIN.TXT line 14 is 0", "CHAIN.TXT", Join(With(ChainTxt(), 14, "0")), false},
      {"DOOR32.SYS emulation 1 (ANSI)", "door32.sys", Join(Door32()), true},
      {"DOOR32.SYS emulation 0 (ASCII)", "door32.sys", Join(With(Door32(), 10, "0")), false},
      {"DOOR32.SYS emulation 2 (AVATAR)", "door32.sys", Join(With(Door32(), 10, "2")), true},
      {"DOOR32.SYS without line 10", "door32.sys", Join(First(Door32(), 9)), false},
      {"DOOR.SYS GR", "DOOR.SYS", Join(With(DoorSys(), 20, "GR")), true},
      {"DOOR.SYS gr, blanks", "DOOR.SYS", Join(With(DoorSys(), 20, " gr ")), true},
      {"DOOR.SYS RIP", "DOOR.SYS", Join(With(DoorSys(), 20, "RIP")), true},
      {"DOOR.SYS NG", "DOOR.SYS", Join(With(DoorSys(), 20, "NG")), false},
      {"DOOR.SYS 7E", "DOOR.SYS", Join(With(DoorSys(), 20, "7E")), false},
      {"DOOR.SYS GRX", "DOOR.SYS", Join(With(DoorSys(), 20, "GRX")), false},
      {"DORINFO graphics 1", "DORINFO1.DEF", Join(DorInfo()), true},
      {"DORINFO graphics 0", "DORINFO1.DEF", Join(With(DorInfo(), 10, "0")), false},
      {"DORINFO graphics -1", "DORINFO1.DEF", Join(With(DorInfo(), 10, "-1")), true},
      {"ENiGMA door32.sys", "door32.sys", Fixture("male/door32.sys"), true},
      {"ENiGMA DOOR.SYS", "DOOR.SYS", Fixture("male/DOOR.SYS"), true},
      {"ENiGMA DORINFO1.DEF", "DORINFO1.DEF", Fixture("male/DORINFO1.DEF"), true},
  };
  for (const auto& [what, base_name, bytes, ansi] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(ParseDropFile(base_name, bytes).AnsiTerminal, ansi);
  }
}

TEST(DropFileTest, NameWithControlCharactersIsNoName) {
  // The whole line is checked before it is cut: the escape after 30 letters spoils the name
  // although only 25 would be kept. A bad handle or alias does not fall back to the real name, and
  // a bad last name also drops the good first name. Two literals are split after \x08 and \x03
  // because the b or A that follows would be read as part of the escape.
  const std::vector<std::tuple<const char*, std::string, std::string>> cases = {
      {"CHAIN.TXT, a tab", "CHAIN.TXT", Join(With(ChainTxt(), 2, "Jane\tDoe"))},
      {"CHAIN.TXT, an escape past the 25 kept", "CHAIN.TXT",
       Join(With(ChainTxt(), 2, std::string(30, 'J') + "\x1b[0m"))},
      {"CHAIN.TXT, DEL", "CHAIN.TXT", Join(With(ChainTxt(), 2, "Jane\x7f"))},
      {"DOOR32.SYS handle", "door32.sys", Join(With(Door32(), 7, "\x01\x02Bobby"))},
      {"DOOR32.SYS real name, empty handle", "door32.sys",
       Join(With(With(Door32(), 7, ""), 6, "Rob\x1b"))},
      {"DOOR.SYS alias", "DOOR.SYS", Join(With(DoorSys(), 36, "Bob\x08" "by"))},
      {"DORINFO last name", "DORINFO1.DEF", Join(With(DorInfo(), 8, "RE\x03" "AL"))},
  };
  for (const auto& [what, base_name, bytes] : cases) {
    SCOPED_TRACE(what);
    const DropFile file = ParseDropFile(base_name, bytes);
    // Control characters in one line spoil the name but do not make the file binary; the next test
    // shows that two such lines do.
    EXPECT_FALSE(file.NotText);
    EXPECT_EQ(file.DoorInfo.UserName.Text(), "");
  }
}

TEST(DropFileTest, BinaryDataIsNotText) {
  std::string garbage;
  // As 73 is odd, the bytes run through all 256 values before repeating, in the same order on each
  // run. The Ctrl-Z that ends the file comes at i = 105 (105 * 73 + 41 = 7706, which leaves 26),
  // and a NUL comes before it at i = 31 (2304 leaves 0). A changed formula must keep such bytes
  // ahead of the first Ctrl-Z, as bytes after it are not read.
  for (int i = 0; i < 2048; ++i) garbage += static_cast<char>((i * 73 + 41) % 256);
  // One NUL, or control characters in two lines, is enough to make a file binary, while tabs and
  // bytes above 127 are text. The length 10 passed for "Test\0Board" is needed: without it the
  // string would end at the NUL and the case would test plain text.
  const std::vector<std::tuple<const char*, std::string, std::string, bool>> cases = {
      {"binary garbage as DOOR32.SYS", "DOOR32.SYS", garbage, true},
      {"binary garbage as CHAIN.TXT", "CHAIN.TXT", garbage, true},
      {"a NUL byte", "door32.sys", Join(With(Door32(), 4, std::string("Test\0Board", 10))), true},
      {"control characters in two lines", "door32.sys",
       Join(With(With(Door32(), 4, "Test\x01"), 7, "Bob\x02")), true},
      {"a NUL after the Ctrl-Z is not read", "door32.sys",
       Join(Door32()) + "\x1a" + std::string(8, '\0'), false},
      {"tabs in every line are text", "door32.sys",
       Join(std::vector<std::string>(11, "\t1\t")), false},
      {"code page 437 is text", "door32.sys", Join(With(Door32(), 4, "\xb0\xb1\xb2\xdb")), false},
      {"WWIV chain.txt", "chain.txt", Wwiv("chain.txt"), false},
  };
  for (const auto& [what, base_name, bytes, not_text] : cases) {
    SCOPED_TRACE(what);
    EXPECT_EQ(ParseDropFile(base_name, bytes).NotText, not_text);
  }
}

}  // namespace
