/*
 * Checks how a board's league settings are read from settings text, and how network addresses are
 * parsed and written. A test builds its text from lines, usually the good file with one line
 * changed. Read then parses that text and hands the result to the league reader, which answers
 * with a status and either filled settings or an error message. Since messages quote line numbers,
 * the position of each line in the good file matters: inserting one there shifts the numbers
 * expected further down.
 */
#include "members/league_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/settings_file.h"

namespace {

// A league of three boards; the lines are numbered as in the file.
const char* const kGoodLines[] = {
    "; the league",                              // 1
    "[board]",                                   // 2
    "name = Dragon's Lair        ; this board",  // 3
    "address = 21:1/100",                        // 4
    "[mailer]",                                  // 5
    "outbound = /var/spool/binkd/outbound",      // 6
    "inbound = /var/spool/binkd/inbound",        // 7
    "[boards]",                                  // 8
    "21:1/101 = Lonely Hearts",                  // 9
    "21:1/102 = Night Owl",                      // 10
};

// Every element ends in CR LF, so element i becomes line i + 1, unless an element itself holds a
// newline and so makes two lines.
std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> GoodLines() { return {std::begin(kGoodLines), std::end(kGoodLines)}; }

// The good file with line `n` (1-based) replaced; an empty replacement
// leaves the line blank, so later lines keep their numbers.
std::string With(int n, const std::string& replacement) {
  std::vector<std::string> lines = GoodLines();
  lines[static_cast<std::size_t>(n - 1)] = replacement;
  return Text(lines);
}

std::string WithAdded(const std::string& line) {
  std::vector<std::string> lines = GoodLines();
  lines.push_back(line);
  return Text(lines);
}

LeagueStatus Read(const std::string& text, LeagueSettings& out, std::string& error) {
  SettingsFile settings;
  // Kept apart from `error`: every text used here must get through the parser, so that a refusal
  // can only come from the league reader. EXPECT is used because ASSERT does not work in a
  // function that returns a value.
  std::string parse_error;
  EXPECT_TRUE(ParseSettings(text, settings, parse_error)) << parse_error;
  return ReadLeagueSettings(settings, out, error);
}

TEST(LeagueSettingsTest, AGoodLeagueIsReadWhole) {
  LeagueSettings league;
  std::string error;
  ASSERT_EQ(Read(Text(GoodLines()), league, error), LeagueStatus::kConfigured) << error;
  EXPECT_EQ(league.BoardName, "Dragon's Lair");
  EXPECT_EQ(FormatFtnAddress(league.Address), "21:1/100");
  EXPECT_EQ(league.Outbound, "/var/spool/binkd/outbound");
  EXPECT_EQ(league.Inbound, "/var/spool/binkd/inbound");
  // An ASSERT, since the checks below index the first two boards.
  ASSERT_EQ(league.Boards.size(), 2u);
  EXPECT_EQ(FormatFtnAddress(league.Boards[0].Address), "21:1/101");
  EXPECT_EQ(league.Boards[0].Name, "Lonely Hearts");
  EXPECT_EQ(league.Boards[0].Line, 9);
  EXPECT_EQ(league.Boards[1].Name, "Night Owl");
  EXPECT_EQ(league.Boards[1].Line, 10);
  FtnAddress owl;
  ASSERT_TRUE(ParseFtnAddress("21:1/102", owl));
  ASSERT_NE(league.BoardAt(owl), nullptr);
  EXPECT_EQ(league.BoardAt(owl)->Name, "Night Owl");
  EXPECT_EQ(league.BoardAt(league.Address), nullptr) << "this board is not one of the others";
}

TEST(LeagueSettingsTest, KeysAndSectionsIgnoreAsciiCaseAndNamesKeepTheirBytes) {
  LeagueSettings league;
  std::string error;
  std::vector<std::string> lines = GoodLines();
  lines[1] = "[BOARD]";
  lines[2] = "Name = Caf\x82 20 characters!!";  // 20 bytes, code page 437 passes
  lines[7] = "[Boards]";
  // Net and node may be 0, only the zone must be at least 1; a board may also lie in another zone
  // than this one.
  lines[8] = "1:0/0 = Hub";
  ASSERT_EQ(Read(Text(lines), league, error), LeagueStatus::kConfigured) << error;
  EXPECT_EQ(league.BoardName, "Caf\x82 20 characters!!");
  EXPECT_EQ(FormatFtnAddress(league.Boards[0].Address), "1:0/0");
}

TEST(LeagueSettingsTest, NoBoardsIsNoLeague) {
  struct Case {
    const char* what;
    std::string text;
  };
  // What decides is whether [boards] has any entry. The third row has an empty board name, which
  // is an error in a league, but with no boards listed it is not reported.
  const Case cases[] = {
      {"an empty file", ""},
      {"no [boards]", Text({"[board]", "name = X", "[screen]", "clear = ansi"})},
      {"an empty [boards], bad rest", Text({"[board]", "name =", "[boards]"})},
      {"only [screen]", Text({"[screen]", "clear = none"})},
  };
  for (const Case& c : cases) {
    LeagueSettings league;
    // A marker value: when there is no league, the caller's settings must be left as they were.
    league.BoardName = "untouched";
    std::string error;
    EXPECT_EQ(Read(c.text, league, error), LeagueStatus::kNone) << c.what;
    EXPECT_EQ(league.BoardName, "untouched") << c.what;
  }
}

TEST(LeagueSettingsTest, EveryRefusalNamesItsLine) {
  // The message is compared whole, so a change of wording in the reader has to be made here too. A
  // setting that is missing has no line of its own, so its message names the section instead.
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      // [board]
      {With(3, "name ="), "line 3: the board name is empty"},
      {With(3, "name = Twenty-one characters"),
       "line 3: the board name \"Twenty-one characters\" is longer than 20 characters"},
      {With(3, "name = Tab\there"), "line 3: the board name holds a control character"},
      {With(3, "name = Del\x7fhere"), "line 3: the board name holds a control character"},
      {With(3, ""), "[board]: name is missing"},
      {With(4, ""), "[board]: address is missing"},
      {With(2, "[elsewhere]"), "[board]: name is missing"},
      {With(4, "adress = 21:1/100"), "line 4: [board] has no setting \"adress\""},
      {With(4, "NAME = Other"), "line 4: name is given twice in [board] (first on line 3)"},
      // addresses
      {With(4, "address = 21:1/100.1"),
       "line 4: \"21:1/100.1\" is not an address zone:net/node "
       "(numbers 0 to 65535, the zone at least 1)"},
      {With(4, "address = 21:1/100@fidonet"),
       "line 4: \"21:1/100@fidonet\" is not an address zone:net/node (numbers 0 to 65535, the "
       "zone at least 1)"},
      {With(4, "address = 0:1/100"),
       "line 4: \"0:1/100\" is not an address zone:net/node (numbers 0 to 65535, the zone at "
       "least 1)"},
      {With(4, "address = 21:65536/1"),
       "line 4: \"21:65536/1\" is not an address zone:net/node (numbers 0 to 65535, the zone at "
       "least 1)"},
      {With(9, "21:1 = Lonely Hearts"),
       "line 9: \"21:1\" is not an address zone:net/node (numbers 0 to 65535, the zone at least "
       "1)"},
      // [mailer]
      {With(6, "outbound = spool/outbound"),
       "line 6: outbound must be an absolute folder (it begins with /)"},
      {With(7, "inbound ="), "line 7: inbound must be an absolute folder (it begins with /)"},
      {With(7, ""), "[mailer]: inbound is missing"},
      {With(5, "[mail]"), "[mailer]: outbound is missing"},
      {With(7, "inbound = /a\ninbound = /b"),
       "line 8: inbound is given twice in [mailer] (first on line 7)"},
      // [boards]
      {With(9, "21:1/100 = Lonely Hearts"), "line 9: 21:1/100 is this board's own address"},
      {With(10, "21:1/101 = Night Owl"),
       "line 10: 21:1/101 is given twice in [boards] (first on line 9)"},
      {With(10, "21:1/102 = LONELY hearts"),
       "line 10: \"LONELY hearts\" is given twice in [boards] (first on line 9)"},
      {With(10, "21:1/102 = dragon's lair"), "line 10: \"dragon's lair\" is this board's own name"},
      {With(10, "21:1/102 ="), "line 10: the board name is empty"},
      {With(10, "21:1/102 = A name much too long for it"),
       "line 10: the board name \"A name much too long for it\" is longer than 20 characters"},
      // sections given twice
      {WithAdded("[board]"), "line 11: [board] is given twice (first on line 2)"},
      {WithAdded("[BOARDS]"), "line 11: [boards] is given twice (first on line 8)"},
  };
  for (const Case& c : cases) {
    LeagueSettings league;
    std::string error;
    EXPECT_EQ(Read(c.text, league, error), LeagueStatus::kBad) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(LeagueSettingsTest, FtnAddresses) {
  struct Case {
    const char* text;
    bool good;
    const char* formatted;
  };
  // Each part is digits only, from 0 to 65535: signs and leading blanks, which strtol would
  // accept, are refused, and so is anything after the node. The last row is too large for a 32-bit
  // integer and must be refused, not wrapped into range. `formatted` shows that leading zeros are
  // dropped on the way out.
  const Case cases[] = {
      {"21:1/100", true, "21:1/100"},
      {"1:0/0", true, "1:0/0"},
      {"65535:65535/65535", true, "65535:65535/65535"},
      {"021:001/0100", true, "21:1/100"},  // leading zeros are digits too
      {"0:1/1", false, ""},
      {"65536:1/1", false, ""},
      {"21:1/", false, ""},
      {":1/1", false, ""},
      {"21/1:1", false, ""},
      {"21:1/1.0", false, ""},
      {" 21:1/1", false, ""},
      {"21:+1/1", false, ""},
      {"21:-1/1", false, ""},
      {"21:1/1/1", false, ""},
      {"21::1/1", false, ""},
      {"", false, ""},
      {"99999999999:1/1", false, ""},
  };
  for (const Case& c : cases) {
    FtnAddress a;
    // A value that tells whether a failed parse wrote to its output; the refused rows expect to
    // find it again.
    a.Zone = 7;
    EXPECT_EQ(ParseFtnAddress(c.text, a), c.good) << c.text;
    if (c.good) {
      EXPECT_EQ(FormatFtnAddress(a), c.formatted) << c.text;
    } else {
      EXPECT_EQ(a.Zone, 7) << "a refused address leaves the old one: " << c.text;
    }
  }
  FtnAddress a, b;
  ASSERT_TRUE(ParseFtnAddress("2:3/4", a));
  ASSERT_TRUE(ParseFtnAddress("2:3/5", b));
  EXPECT_FALSE(a == b);
  // Node was the only difference (5 against 4), so setting it to 4 must make the two equal.
  b.Node = 4;
  EXPECT_TRUE(a == b);
}

}  // namespace
