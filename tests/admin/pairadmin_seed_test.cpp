// pairadmin seed: the same members for the same seed, members a person
// would believe in, and a door session on a seeded board that shows full
// match lists with a spread of scores.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "members/compatibility.h"
#include "tests/admin/admin_tool.h"
#include "tests/support/transcript.h"
#include "tests/support/member_files.h"

using namespace transcript;

namespace {

namespace fs = std::filesystem;

// Every file of a board folder: name and bytes.
std::vector<std::pair<std::string, std::string>> BoardFiles(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    files.emplace_back(entry.path().filename().string(), SlurpPath(entry.path().string()));
  }
  // A directory iterator gives its entries in no fixed order, so two equal boards compare equal
  // after the sort and not before.
  std::sort(files.begin(), files.end());
  return files;
}

// The folder is made relative to the current directory and the file through `folder`, so the two
// meet when the work folder is the current directory. The board starts with the header and no
// members.
void NewBoard(const WorkFolder& folder, const std::string& name) {
  fs::create_directory(name);
  folder.Write(name + "/people.dat", HeaderBytes());
}

// Record 0 is the header, so member n starts n * kRecordBytes into the file, which must hold at
// least n + 1 records. The result is a PersonRecord, as DifferenceTotal takes, where RecordAt
// gives a StoredRecord.
PersonRecord RecordOf(const std::string& file, std::size_t n) {
  PersonRecord r;
  std::memcpy(&r, file.data() + n * kRecordBytes, kRecordBytes);
  return r;
}

TEST(PairadminSeedTest, TheSameSeedGivesTheSameBoard) {
  WorkFolder folder;
  for (const char* name : {"a", "b", "c"}) NewBoard(folder, name);
  EXPECT_EQ(RunAdmin({"-C", "a", "seed", "60", "--seed", "7"}).Status, 0);
  EXPECT_EQ(RunAdmin({"-C", "b", "seed", "60", "--seed", "7"}).Status, 0);
  EXPECT_EQ(RunAdmin({"-C", "c", "seed", "60", "--seed", "8"}).Status, 0);
  const auto a = BoardFiles("a");
  // Names and bytes are both compared, so the mailboxes have to repeat with the seed as well as
  // the member file.
  EXPECT_EQ(a, BoardFiles("b"));
  EXPECT_NE(SlurpPath("a/people.dat"), SlurpPath("c/people.dat"));
  EXPECT_EQ(a.size(), 61u);  // people.dat and 60 mailboxes
}

TEST(PairadminSeedTest, MembersHaveNamesOfBothGendersFilledFieldsAndAFewMessages) {
  WorkFolder folder;
  WriteMemberFile(folder, {MakeMember("Old Member", 'F')});
  const std::string old = folder.Slurp("people.dat");
  const ProgramResult run = RunAdmin({"seed", "100", "--seed", "3"});
  ASSERT_EQ(run.Status, 0) << run.Errors;
  const std::string file = folder.Slurp("people.dat");
  // The header, the one old member and 100 new ones make 102 records. The old bytes must still
  // stand in front: seeding appends.
  ASSERT_EQ(file.size(), 102 * kRecordBytes);
  EXPECT_EQ(file.substr(0, old.size()), old);

  std::set<std::string> names;
  int women = 0, men = 0, messages = 0;
  for (std::size_t n = 2; n < 102; ++n) {
    const StoredRecord r = RecordAt(file, n);
    EXPECT_TRUE(names.insert(r.Name()).second) << r.Name();
    // The door cuts a caller's name to 25 characters, so a longer name could belong to no caller.
    EXPECT_LE(r.Name().size(), 25u);
    EXPECT_NE(r.Name().find(' '), std::string::npos) << "first and last name";
    women += r.Gender() == 'F';
    men += r.Gender() == 'M';
    for (const std::string& field : {r.Phone(), r.SkinColor(), r.Height(), r.Weight(),
                                     r.HairColor(), r.EyeColor(), r.Age(), r.Description()}) {
      EXPECT_FALSE(field.empty()) << r.Name();
    }
    // Both sides are truth values: answers 1 to 47 must lie in 1 to 4, and slots 48 to 60 must
    // not. With q = 48 and a stored 0, false equals false and the check passes.
    for (int q = 1; q <= 60; ++q) EXPECT_EQ(r.Answer(q) >= 1 && r.Answer(q) <= 4, q <= 47);
    EXPECT_EQ(r.Reserved(), 0);
  }
  // The notes go to any member, the one from before the seed included.
  for (std::size_t n = 1; n < 102; ++n) {
    const std::string mailbox = folder.Slurp("dlog" + std::to_string(n) + ".dat");
    // Counts the headings in one mailbox. Each search starts one character past the last hit, or
    // it would find the same heading for ever.
    for (std::size_t at = mailbox.find("Message from "); at != std::string::npos;
         at = mailbox.find("Message from ", at + 1)) {
      ++messages;
    }
  }
  EXPECT_EQ(names.size(), 100u);
  EXPECT_GE(women, 35);
  EXPECT_GE(men, 35);
  EXPECT_GE(messages, 3);
  EXPECT_LE(messages, 20);
  EXPECT_NE(run.Output.find("Added members 2 to 101 (seed 3); " + std::to_string(messages) +
                         " messages left."),
            std::string::npos)
      << run.Output;
  const ProgramResult check = RunAdmin({"check"});
  EXPECT_EQ(check.Status, 0) << check.Output;
}

TEST(PairadminSeedTest, AnswersSpreadTheScoresFromLowToHigh) {
  for (const char* seed : {"1", "2", "3", "4"}) {
    WorkFolder folder;
    WriteMemberFile(folder, {});
    ASSERT_EQ(
        RunAdmin({"seed", "300", "--seed", seed, "--caller", "Jane Doe", "--caller-gender", "F"})
            .Status,
        0);
    const std::string file = folder.Slurp("people.dat");
    // The caller is read as member 1 and scored against members 2 to 300, which gives 299 scores
    // with no regard to gender.
    const PersonRecord caller = RecordOf(file, 1);
    int below_30 = 0, middle = 0, above_80 = 0;
    for (std::size_t n = 2; n <= 300; ++n) {
      const int score = ScorePercent(DifferenceTotal(caller, RecordOf(file, n)));
      // The three bands leave gaps: a score of 30, 39, 61 or 80 counts in none of them, while 40
      // and 60 count as middle.
      below_30 += score < 30;
      middle += score >= 40 && score <= 60;
      above_80 += score > 80;
    }
    EXPECT_GE(below_30, 15) << "seed " << seed;
    EXPECT_GE(middle, 30) << "seed " << seed;
    EXPECT_GE(above_80, 15) << "seed " << seed;
  }
}

// The list lines of the match lists in a session's output: the scores.
std::vector<std::vector<int>> MatchLists(const std::string& out) {
  std::vector<std::vector<int>> lists;
  // A row is a two-character number, a name field of exactly 40 characters, padding, and a score
  // that may be negative. The fixed width keeps digits in a name from being read as the score.
  const std::regex line(R"(([ 1]\d)- (.{40}) {0,11}(-?\d+)%\r\n)");
  std::size_t at = 0;
  const std::string head = Line("Here is the list of compatable people found:") + Line("0- None");
  while ((at = out.find(head, at)) != std::string::npos) {
    at += head.size();
    std::vector<int> scores;
    std::smatch m;
    std::string rest = out.substr(at);
    // match_continuous ties each match to the start of `rest`, so the list ends at the first line
    // that is no row. A list without rows is still kept, as an empty vector.
    while (std::regex_search(rest, m, line, std::regex_constants::match_continuous)) {
      // The match points into `rest`, so the score has to be read before `rest` is replaced.
      scores.push_back(std::stoi(m[3]));
      rest = m.suffix();
    }
    lists.push_back(scores);
  }
  return lists;
}

TEST(SeededBoardTest, ADoorSessionShowsMailAndBothListsFullWithAScoreSpread) {
  WorkFolder folder;
  WriteMemberFile(folder, {});
  ASSERT_EQ(RunAdmin({"seed", "300", "--seed", "1", "--caller", "Jane Doe", "--caller-gender", "F"})
                .Status,
            0);
  ScriptedPlatform jane;
  // The space answers the mail pause; 2 and 3 each open a match list, which 0 and Enter leave; q
  // quits.
  Type(jane, " 20\r30\rq");
  const std::string out = RunSession(jane);
  EXPECT_NE(out.find(Found()), std::string::npos) << out.substr(0, 400);
  EXPECT_NE(out.find("          Welcome to the board, Jane!\r\n"), std::string::npos);
  EXPECT_EQ(out.find("You have not answered"), std::string::npos);
  const std::vector<std::vector<int>> lists = MatchLists(out);
  ASSERT_EQ(lists.size(), 2u);
  for (const std::vector<int>& scores : lists) {
    // This stops the test on a short list, so front() and back() below never meet an empty one.
    ASSERT_EQ(scores.size(), 12u);
    // Sorted when read backwards means best score first, with ties allowed: 92, 90, 90 passes.
    EXPECT_TRUE(std::is_sorted(scores.rbegin(), scores.rend()));
    EXPECT_GE(scores.front() - scores.back(), 5) << scores.front() << " to " << scores.back();
    EXPECT_GE(scores.front(), 85);
  }
}

}  // namespace
