// pairadmin's command line, its errors, and what list and show write: the
// table for the screen, CSV and JSON read back by a CSV reader and the
// JSON library.
#include <gtest/gtest.h>

#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "tests/admin/admin_tool.h"
#include "tests/support/transcript.h"
#include "tests/support/member_files.h"

namespace {

// Member 1 has a name in code page 437 and texts that CSV must quote,
// member 2 answered ten questions, member 3 is a man with no mail.
void WriteBoard(const WorkFolder& folder) {
  // In code page 437 0x81 is u-umlaut and 0x94 o-umlaut. A hex escape takes in every hex digit
  // that follows, so this spelling works only because 'r' and 'l' are none.
  PersonRecord juergen = MakeMember("J\x81rgen M\x94ller", 'M');
  // The comma here, and the comma and quotes in the description, would break a CSV row if they
  // were written unquoted.
  juergen.Phone.Assign("555,0101");
  juergen.Description.Assign("Says \"hi\", twice");
  juergen.Age.Assign("41");
  // The values run through 1 to 4 and are never 0, so all 47 count as answered: question 1 gets 2,
  // question 4 gets 1, question 47 gets 4. Questions 48 to 60 stay 0.
  for (int q = 1; q <= 47; ++q) juergen.Answer(q) = static_cast<std::uint8_t>(q % 4 + 1);
  PersonRecord anna = MakeMember("Anna Berg", 'F');
  anna.HairColor.Assign("red");
  SetAllAnswers(anna, 2, 1, 10);
  // Member 3 gets no mailbox file, which must count as 0 messages rather than as an error.
  WriteMemberFile(folder, {juergen, anna, MakeMember("Bo Lind", 'M')});
  // Two blocks in one file, the second with two text lines: messages are to be counted by block,
  // not by line.
  folder.Write("dlog1.dat", transcript::MailBlock("Anna Berg", {"Hello!"}) +
                                transcript::MailBlock("Bo Lind", {"Hi", "there"}));
  folder.Write("dlog2.dat", transcript::MailBlock("Bo Lind", {"Coffee?"}));
}

TEST(PairadminCliTest, BadArgumentsGiveAUsageLineAndStatusTwo) {
  WorkFolder folder;
  WriteBoard(folder);
  // The cases cover a missing command or argument, an unknown word, a value outside its set, a
  // count of 0 and a caller name of 34 characters.
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"list", "--format", "xml"},
      {"list", "--gender", "X"},
      {"show"},
      {"retire"},
      {"retire", "1", "2"},  // one member at a time ("retire two" is a name)
      {"seed", "0"},
      {"seed", "5", "--caller", "A name far longer than twenty-five"},
  };
  for (const auto& args : cases) {
    const ProgramResult run = RunAdmin(args);
    std::string joined;
    for (const std::string& a : args) joined += a + " ";
    EXPECT_EQ(run.Status, 2) << joined;
    // Usage errors belong on standard error alone, so that a script reading the output gets
    // nothing to misread.
    EXPECT_EQ(run.Output, "") << joined;
    EXPECT_EQ(run.Errors.rfind("pairadmin: ", 0), 0u) << joined << run.Errors;
    EXPECT_NE(run.Errors.find("\nusage: pairadmin [-C DIR] list"), std::string::npos) << run.Errors;
  }
  const std::string file = folder.Slurp("people.dat");
  // The header and three members make 4 * 321 = 1284 bytes, so the refused seed commands added no
  // record.
  EXPECT_EQ(file.size(), 4 * kRecordBytes);  // nothing was seeded
}

TEST(PairadminCliTest, HelpListsTheCommands) {
  // No board is written first: help has to work without a member file.
  const ProgramResult run = RunAdmin({"--help"});
  EXPECT_EQ(run.Status, 0);
  for (const char* command : {"list", "show", "check", "retire", "seed", "-C"}) {
    EXPECT_NE(run.Output.find(command), std::string::npos) << command;
  }
}

TEST(PairadminCliTest, AMissingFileOrFolderIsNamedOnStandardError) {
  // The folder is left empty, so every command that needs people.dat fails on opening it.
  WorkFolder folder;
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"list"}, "pairadmin: people.dat: no such file\n"},
      {{"check"}, "pairadmin: people.dat: no such file\n"},
      {{"retire", "1"}, "pairadmin: people.dat: no such file\n"},
      {{"-C", "nowhere", "list"}, "pairadmin: nowhere: cannot change to this folder"},
      {{"check", "-C", "nowhere"}, "pairadmin: nowhere: cannot change to this folder"},
  };
  for (const auto& c : cases) {
    const ProgramResult run = RunAdmin(c.args);
    EXPECT_EQ(run.Status, 3) << c.args[0];
    // Only the start is compared, because the folder messages may go on with the reason.
    EXPECT_EQ(run.Errors.rfind(c.error, 0), 0u) << run.Errors;
    EXPECT_EQ(run.Output.find("Runtime error"), std::string::npos);
  }
}

TEST(PairadminCliTest, ShowOfAMemberThatIsNotThereSaysSo) {
  WorkFolder folder;
  WriteBoard(folder);
  const struct {
    std::string which;
    std::string error;
  } cases[] = {
      {"4", "pairadmin: people.dat: no member number 4 (the members are 1 to 3)\n"},
      {"0", "pairadmin: people.dat: no member number 0 (the members are 1 to 3)\n"},
      {"Nobody", "pairadmin: people.dat: no member named \"Nobody\"\n"},
  };
  // "Not found" has an exit status of its own, apart from a file problem
  // (3) and bad arguments (2).
  for (const auto& c : cases) {
    // 4 is one past the last member and 0 is the header record. An argument made of digits is
    // looked up as a number, any other as a name.
    const ProgramResult run = RunAdmin({"show", c.which});
    EXPECT_EQ(run.Status, 4);
    EXPECT_EQ(run.Errors, c.error);
  }
}

TEST(PairadminCliTest, AnUnknownCommandIsNamedAsUnknown) {
  WorkFolder folder;
  WriteBoard(folder);
  const std::vector<std::vector<std::string>> cases = {
      {"frobnicate"}, {"-C", ".", "frobnicate"}, {"frobnicate", "list"}, {"List"}};
  for (const auto& args : cases) {
    const ProgramResult run = RunAdmin(args);
    // After -C and its folder the command is the third word. In the case with "list" second, the
    // first word must still be the one named.
    const std::string& word = args[0] == "-C" ? args[2] : args[0];
    EXPECT_EQ(run.Status, 2);
    EXPECT_EQ(run.Output, "");
    // The usage line has to follow directly on the message, so the two are matched as one prefix.
    EXPECT_EQ(run.Errors.rfind("pairadmin: unknown command \"" + word + "\"\nusage: pairadmin ", 0),
              0u)
        << run.Errors;
  }
}

TEST(PairadminCliTest, VersionAndHelpNameTheProgramNotItsPath) {
  const ProgramResult version = RunAdmin({"--version"});
  EXPECT_EQ(version.Status, 0);
  EXPECT_EQ(version.Output, "pairadmin 1.50\n");
  // The tool is started by its full path here, as from a board's scripts.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, std::vector<std::string>{"retire", "--help"}}) {
    const ProgramResult help = RunAdmin(args);
    EXPECT_EQ(help.Status, 0);
    EXPECT_NE(help.Output.find("Usage: pairadmin "), std::string::npos) << help.Output;
    // A program that printed argv[0] as it stands would show the full path here. The check has
    // force only while PAIRADMIN_PATH is absolute, which the last expectation of this test guards.
    EXPECT_EQ(help.Output.find(PAIRADMIN_PATH), std::string::npos) << help.Output;
  }
  EXPECT_EQ(std::string(PAIRADMIN_PATH).find('/'), 0u);  // the test would prove nothing
}

TEST(PairadminListTest, CsvCarriesEveryFieldAndReadsBack) {
  WorkFolder folder;
  WriteBoard(folder);
  const ProgramResult run = RunAdmin({"list", "--format", "csv"});
  ASSERT_EQ(run.Status, 0) << run.Errors;
  const auto rows = ParseCsv(run.Output);
  // One header row and three members.
  ASSERT_EQ(rows.size(), 4u);
  const std::vector<std::string> header = {"number",   "name",        "phone",      "skin_color",
                                           "height",   "weight",      "hair_color", "eye_color",
                                           "age",      "description", "gender",     "answers",
                                           "reserved", "answered",    "messages",   "retired"};
  // The checks below go by column index, so a column added or moved has to be followed there as
  // well.
  EXPECT_EQ(rows[0], header);
  // A quoting mistake in "555,0101" or in the description would show up as a row with too many
  // fields.
  for (const auto& row : rows) EXPECT_EQ(row.size(), header.size());
  const auto& j = rows[1];
  EXPECT_EQ(j[0], "1");
  // The record's single code page 437 bytes must come out as UTF-8.
  EXPECT_EQ(j[1], "J\u00FCrgen M\u00F6ller");
  EXPECT_EQ(j[2], "555,0101");
  EXPECT_EQ(j[8], "41");
  EXPECT_EQ(j[9], "Says \"hi\", twice");
  EXPECT_EQ(j[10], "M");
  // All 60 answers share one CSV field, separated by white space, and are read back as integers.
  std::istringstream answers(j[11]);
  std::vector<int> values{std::istream_iterator<int>(answers), std::istream_iterator<int>()};
  // The loop below reads up to values[59], so a wrong size must end the test here.
  ASSERT_EQ(values.size(), 60u);
  for (int q = 1; q <= 60; ++q) EXPECT_EQ(values[q - 1], q <= 47 ? q % 4 + 1 : 0) << q;
  EXPECT_EQ(j[12], "0");
  EXPECT_EQ(j[13], "47");
  EXPECT_EQ(j[14], "2");
  EXPECT_EQ(j[15], "no");
  EXPECT_EQ(rows[2][1], "Anna Berg");
  EXPECT_EQ(rows[2][6], "red");
  EXPECT_EQ(rows[2][13], "10");
  EXPECT_EQ(rows[2][14], "1");
  // A member without a mailbox file gets a count of 0, not an empty field.
  EXPECT_EQ(rows[3][14], "0");
}

TEST(PairadminListTest, JsonCarriesEveryFieldAndReadsBack) {
  WorkFolder folder;
  WriteBoard(folder);
  const ProgramResult run = RunAdmin({"list", "--format", "json"});
  ASSERT_EQ(run.Status, 0) << run.Errors;
  // parse throws on malformed JSON, and that fails the test too.
  const nlohmann::json list = nlohmann::json::parse(run.Output);
  ASSERT_TRUE(list.is_array());
  ASSERT_EQ(list.size(), 3u);
  const nlohmann::json& j = list[0];
  EXPECT_EQ(j["number"], 1);
  EXPECT_EQ(j["name"], "J\u00FCrgen M\u00F6ller");
  EXPECT_EQ(j["phone"], "555,0101");
  EXPECT_EQ(j["description"], "Says \"hi\", twice");
  EXPECT_EQ(j["gender"], "M");
  // Fields never filled in must be present as empty strings, neither left out nor null.
  for (const char* key : {"skin_color", "height", "weight", "hair_color", "eye_color"}) {
    EXPECT_EQ(j[key], "") << key;
  }
  // Unlike the CSV, JSON carries the answers as an array of numbers and `retired` as a real
  // boolean.
  ASSERT_EQ(j["answers"].size(), 60u);
  for (int q = 1; q <= 60; ++q) EXPECT_EQ(j["answers"][q - 1], q <= 47 ? q % 4 + 1 : 0);
  EXPECT_EQ(j["reserved"], 0);
  EXPECT_EQ(j["answered"], 47);
  EXPECT_EQ(j["messages"], 2);
  EXPECT_EQ(j["retired"], false);
  EXPECT_EQ(list[1]["hair_color"], "red");
  EXPECT_EQ(list[1]["messages"], 1);
  EXPECT_EQ(list[2]["name"], "Bo Lind");
}

TEST(PairadminListTest, GenderPicksWhatTheMatchListPicks) {
  WorkFolder folder;
  WriteBoard(folder);
  // The letter is accepted in either case and must pick the same members.
  for (const char* letter : {"F", "f"}) {
    const ProgramResult run = RunAdmin({"list", "--gender", letter, "--format", "json"});
    ASSERT_EQ(run.Status, 0) << run.Errors;
    const nlohmann::json list = nlohmann::json::parse(run.Output);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]["name"], "Anna Berg");
  }
  const nlohmann::json men =
      nlohmann::json::parse(RunAdmin({"list", "--gender", "M", "--format", "json"}).Output);
  ASSERT_EQ(men.size(), 2u);
  // The number is the member's record number, not the place in the filtered list: Bo Lind is
  // second here but still member 3.
  EXPECT_EQ(men[1]["number"], 3);
}

TEST(PairadminListTest, TableFitsEightyColumns) {
  WorkFolder folder;
  // 0xDB becomes a three-byte character in UTF-8, so this name takes 120 bytes but 40 columns.
  // Measuring lines in bytes would fail a table that fits.
  PersonRecord longest = MakeMember(std::string(40, '\xDB'), 'F');  // a full field of blocks
  WriteMemberFile(folder, {longest, MakeMember("J\x81rgen M\x94ller", 'M')});
  folder.Write("dlog2.dat", transcript::MailBlock("X", {"y"}));
  const ProgramResult run = RunAdmin({"list"});
  ASSERT_EQ(run.Status, 0) << run.Errors;
  std::istringstream lines(run.Output);
  std::string line;
  std::vector<std::string> all;
  while (std::getline(lines, line)) {
    EXPECT_LE(CodePoints(line), 80u) << line;
    all.push_back(line);
  }
  // A heading, two members and the closing count.
  ASSERT_EQ(all.size(), 4u);
  // The name column is 40 wide: 13 characters and 27 spaces. Padding by bytes would come out two
  // spaces short, one for each umlaut.
  EXPECT_EQ(all[2], "    2 J\u00FCrgen M\u00F6ller" + std::string(27, ' ') + " M     0/47    1");
  EXPECT_EQ(all[3], "2 members");
}

TEST(PairadminShowTest, ShowsTheWholeRecordAndTheMailbox) {
  WorkFolder folder;
  WriteBoard(folder);
  // A member can be named by number or by name, and the case of the letters does not matter.
  for (const char* which : {"2", "Anna Berg", "anna berg"}) {
    const ProgramResult run = RunAdmin({"show", which});
    ASSERT_EQ(run.Status, 0) << run.Errors;
    const std::string& out = run.Output;
    EXPECT_EQ(out.rfind("Member 2 of 3\nName:         Anna Berg\n", 0), 0u) << out;
    EXPECT_NE(out.find("\nHair color:   red\n"), std::string::npos);
    EXPECT_NE(out.find("\nGender:       F\n"), std::string::npos);
    // The total is 47, the questions asked, although the record has room for 60 answers.
    EXPECT_NE(out.find("\nAnswers:      10 of 47 answered\n   1-10: 2 2 2 2 2 2 2 2 2 2\n"),
              std::string::npos)
        << out;
    // Each mailbox line is indented by two columns, so the text's own 10 spaces become 12.
    EXPECT_NE(out.find("\nMailbox dlog2.dat: 1 message\n  " + std::string(79, '-') +
                       "\n  Message from Bo Lind\n            Coffee?\n"),
              std::string::npos)
        << out;
  }
  // The argument arrives as UTF-8 while the record holds code page 437, so a plain byte comparison
  // would never find this name.
  for (const char* which : {"1", "J\u00FCrgen M\u00F6ller", "j\u00FCrgen m\u00F6ller"}) {
    const ProgramResult juergen = RunAdmin({"show", which});
    EXPECT_EQ(juergen.Status, 0) << which << juergen.Errors;
    EXPECT_NE(juergen.Output.find("Name:         J\u00FCrgen M\u00F6ller\n"), std::string::npos);
    EXPECT_NE(juergen.Output.find("Mailbox dlog1.dat: 2 messages\n"), std::string::npos);
  }
}

}  // namespace
