/*
 * Runs the list of compatible members over member files written into a work folder and compares
 * what the caller receives with the exact screen text. MemberRecord turns a wanted total into
 * answers, MemberFileOf makes a file of such records, and the fixture's Show puts the caller in
 * front, scripts the keys and calls ShowMatches. The keys have to be queued before that call,
 * because it both prints the list and reads the choice. Expected screens are put together from
 * Scoring, kListHead and kListTail, while ListedNames takes the names back out where only their
 * order matters.
 */
#include "matching/match_list.h"
#include "members/door_state.h"
#include "members/person_record.h"
#include "tests/support/door_test_support.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/member_files.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>


namespace {

// The caller in these tests has answered nothing, so a member's total is
// the sum of the member's own answers.
struct Member {
  std::string name;
  char gender;
  // From 0 to 188, that is 47 answers of at most 4; MemberRecord drops whatever is above that.
  int total;
};

// Fills the answers from question 1 with 4s until the total is used up, and the last one takes the
// rest: 5 gives 4 and 1, 47 gives eleven 4s and a 3, 188 gives a 4 for all 47 questions. The
// answers after that stay 0.
PersonRecord MemberRecord(const Member& m) {
  PersonRecord r{};
  r.Name.Assign(m.name);
  r.Gender = m.gender;
  int left = m.total;
  for (int q = 1; q <= 47 && left > 0; ++q) {
    const int a = left < 4 ? left : 4;
    r.Answer(q) = static_cast<std::uint8_t>(a);
    left -= a;
  }
  return r;
}

// The first member becomes record 1. The file also has a header, which is no record and gets no
// dot.
std::string MemberFileOf(const std::vector<Member>& members) {
  std::vector<PersonRecord> records;
  for (const Member& m : members) records.push_back(MemberRecord(m));
  return MemberFileBytes(records);
}

// The head ends just where the first name line begins, and the tail starts with the CR LF of the
// blank line after the last name. ListedNames depends on both: with nobody listed the tail follows
// the head at once and its loop does not run.
const std::string kListHead = "\r\n\r\nHere is the list of compatable people found:\r\n0- None\r\n";
const std::string kListTail = "\r\nEnter the number of the person to view, or \"0\" to exit.\r\n";

// The dots have no line end of their own; the CR LF that opens kListHead follows them. Matching
// Scoring(n) + kListHead therefore checks for exactly n dots, no more and no fewer.
std::string Scoring(int dots) {
  return "\r\n\r\nScoring, please wait...\r\n" + std::string(dots, '.');
}

// Names on the first list in the output, in list order.
std::vector<std::string> ListedNames(const std::string& output) {
  std::vector<std::string> names;
  std::size_t at = output.find(kListHead);
  if (at == std::string::npos) return names;
  at += kListHead.size();
  const std::size_t end = output.find(kListTail, at);
  while (at < end) {
    const std::size_t eol = output.find("\r\n", at);
    // A line is a number of two columns, "- ", then the name in 40 columns padded with blanks, so
    // the name starts at offset 4 and its padding is trimmed off on the next line.
    std::string name = output.substr(at + 4, 40);
    name.erase(name.find_last_not_of(' ') + 1);
    names.push_back(name);
    at = eol + 2;
  }
  return names;
}

// The search goes on one character after each hit, so overlapping hits would count too.
int Count(const std::string& text, const std::string& piece) {
  int n = 0;
  for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

class MatchListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorKit(platform);
    ResetDoorState();
    CallerRecord.Name.Assign("Jane Doe");
    CallerRecord.Gender = 'F';
    // This is the place Show gives Jane in the file. She is an 'F' with a total of 0, so she would
    // head the women's list if the caller's own record were not left out.
    CallerRecordNo = 1;
  }

  // ShowMatches over a member file of Jane (record 1, the caller) followed
  // by `members`, the caller typing `keys`.
  void Show(char gender, const std::vector<Member>& members, const std::string& keys = "0\r") {
    // Jane takes record 1, so members[i] is record i + 2 and a pass over the file prints
    // members.size() + 1 dots.
    std::vector<Member> all = {{"Jane Doe", 'F', 0}};
    all.insert(all.end(), members.begin(), members.end());
    folder.Write("people.dat", MemberFileOf(all));
    platform.Keys(keys);
    ShowMatches(gender);
  }

  WorkFolder folder;
  ScriptedPlatform platform;
};

TEST_F(MatchListTest, WholeScreenWithPercentagesAndGenders) {
  Show('F', {{"Ann", 'F', 0},
             {"Bea", 'f', 1},
             {"Dee", 'M', 5},
             {"Eve", 'x', 0},
             {"Blank", ' ', 0},
             {"Cat", 'F', 47},
             {"Fay", 'F', 141},
             {"Gil Longname-Fortycharacters-Exactly-xx", 'F', 188}});
  const std::string expected = Scoring(9) + kListHead +
                               " 1- Ann                                              100%\r\n"
                               " 2- Bea                                               99%\r\n"
                               " 3- Cat                                               67%\r\n"
                               " 4- Fay                                                0%\r\n"
                               " 5- Gil Longname-Fortycharacters-Exactly-xx          -33%\r\n" +
                               kListTail + "0\r\n\r\n";
  EXPECT_EQ(platform.Output(), expected);
  const std::string list = platform.Output().substr(platform.Output().find(" 1- "));
  // Walks the name lines up to the tail: 4 columns of number, 40 of name and 13 for the percentage
  // make 57, whatever the length of the name or the sign of the number.
  for (std::size_t at = 0; at < list.find(kListTail); at = list.find("\r\n", at) + 2) {
    EXPECT_EQ(list.find("\r\n", at) - at, 57u) << "line at " << at;
  }
}

TEST_F(MatchListTest, GenderLettersAreComparedUpperCased) {
  const std::vector<Member> members = {
      {"Ann", 'F', 0}, {"Bea", 'f', 1}, {"Dee", 'M', 5}, {"Mo", 'm', 6}, {"Eve", 'x', 0}};
  Show('M', members);
  EXPECT_EQ(ListedNames(platform.Output()), (std::vector<std::string>{"Dee", "Mo"}));
  EXPECT_TRUE(platform.Output().starts_with(Scoring(6) + kListHead)) << "one dot per record";
}

// Equal totals do not simply keep file order. With P 10, Q 10 and R 5, R changes places with P,
// which leaves R, Q, P; without R nothing is exchanged and P stays before Q. Once the twelve slots
// are full, a newcomer needs a total strictly below the twelfth: 12 against M12 stays out, while
// 11 pushes M12 off and stands after M11, its equal. A stable sort would break the first case.
TEST_F(MatchListTest, ExchangeSortOrderAndTheTwelveSlots) {
  std::vector<Member> twelve;
  for (int i = 1; i <= 12; ++i) twelve.push_back({"M" + std::to_string(i), 'F', i});
  std::vector<Member> twelve_then_equal = twelve;
  twelve_then_equal.push_back({"Late", 'F', 12});
  std::vector<Member> twelve_then_lower = twelve;
  twelve_then_lower.push_back({"Early", 'F', 11});
  std::vector<Member> fourteen;
  for (int i : {30, 4, 17, 9, 22, 1, 13, 27, 6, 19, 2, 25, 11, 15}) {
    fourteen.push_back({"T" + std::to_string(i), 'F', i});
  }
  std::vector<std::string> names_of_twelve;
  for (int i = 1; i <= 12; ++i) names_of_twelve.push_back("M" + std::to_string(i));
  std::vector<std::string> with_early = {"M1", "M2", "M3", "M4",  "M5",  "M6",
                                         "M7", "M8", "M9", "M10", "M11", "Early"};

  const struct {
    const char* name;
    std::vector<Member> members;
    std::vector<std::string> listed;
  } cases[] = {
      {"ties after a lower total",
       {{"P", 'F', 10}, {"Q", 'F', 10}, {"R", 'F', 5}},
       {"R", "Q", "P"}},
      {"ties alone", {{"P", 'F', 10}, {"Q", 'F', 10}}, {"P", "Q"}},
      {"equal to the twelfth stays out", twelve_then_equal, names_of_twelve},
      {"lower than the twelfth gets in", twelve_then_lower, with_early},
      {"more than twelve",
       fourteen,
       {"T1", "T2", "T4", "T6", "T9", "T11", "T13", "T15", "T17", "T19", "T22", "T25"}},
      {"fewer than twelve", {{"A", 'F', 3}, {"B", 'M', 1}, {"C", 'F', 2}}, {"C", "A"}},
      {"none", {{"B", 'M', 1}}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // ListedNames reads the first list in the output, so output kept from the previous case would
    // be read in place of this one's.
    platform = ScriptedPlatform();
    ResetDoorKit(platform);
    Show('F', c.members);
    EXPECT_EQ(ListedNames(platform.Output()), c.listed);
  }
}

TEST_F(MatchListTest, DotsForEveryRecordOfTheFile) {
  // Only the header: no dot at all.
  folder.Write("people.dat", MemberFileBytes({}));
  platform.Keys("0\r");
  ShowMatches('F');
  EXPECT_EQ(platform.Output(), Scoring(0) + kListHead + kListTail + "0\r\n\r\n");

  // The header and the caller's own saved record: one dot, nobody listed.
  platform = ScriptedPlatform();
  ResetDoorKit(platform);
  Show('F', {});
  EXPECT_EQ(platform.Output(), Scoring(1) + kListHead + kListTail + "0\r\n\r\n");
}

TEST_F(MatchListTest, LongFileWithAPartialRecordAtTheEnd) {
  // Records 2 to 300; the closest members lie around multiples of 64 and
  // at the very end. A partial record after the last one is no member.
  const std::map<int, int> close = {{300, 0}, {256, 1}, {129, 2}, {128, 3}, {65, 4}, {64, 5}};
  std::vector<Member> members;
  for (int r = 2; r <= 300; ++r) {
    const auto c = close.find(r);
    // The other members all total 150, well behind the six close ones, whose record numbers
    // include both sides of 64 and of 128 (64 and 65, 128 and 129).
    members.push_back({"R" + std::to_string(r), 'F', c == close.end() ? 150 : c->second});
  }
  std::vector<Member> all = {{"Jane Doe", 'F', 0}};
  all.insert(all.end(), members.begin(), members.end());
  folder.Write("people.dat", MemberFileOf(all) + std::string(200, 'F'));
  platform.Keys("0\r");
  ShowMatches('F');
  const std::string& out = platform.Output();
  EXPECT_TRUE(out.starts_with(Scoring(300) + kListHead)) << "one dot per whole record";
  const std::vector<std::string> names = ListedNames(out);
  ASSERT_EQ(names.size(), 12u);
  // Only the first six names are compared; the other six places go to members tied at 150, whose
  // order is not the point here.
  EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 6),
            (std::vector<std::string>{"R300", "R256", "R129", "R128", "R65", "R64"}));
}

TEST_F(MatchListTest, ScratchRecordEndsHoldingTheLastRecordRead) {
  // 500 records, past two read blocks of the member file; the last one is
  // a male with text in its other fields, so every byte of it shows.
  std::vector<Member> all = {{"Jane Doe", 'F', 0}};
  for (int r = 2; r <= 499; ++r) all.push_back({"R" + std::to_string(r), 'F', r % 150});
  PersonRecord last = MemberRecord({"Last One", 'M', 7});
  last.Phone.Assign("555-0500");
  last.Description.Assign("Read last.");
  last.Reserved = 9;
  folder.Write("people.dat", MemberFileOf(all) + RecordBytes(last));
  // Starts from other contents, so the comparison below fails if the pass leaves the scratch
  // record alone. The last record is a man and never listed, which shows that the record is filled
  // by reading and not by listing.
  ViewRecord = MemberRecord({"Stale", 'F', 0});
  platform.Keys("0\r");
  ShowMatches('F');
  EXPECT_TRUE(platform.Output().starts_with(Scoring(500) + kListHead));
  EXPECT_EQ(RecordBytes(ViewRecord), RecordBytes(last));
  // R150, R300 and R450 all total 0, since the total is r % 150; the first of them in the file
  // keeps the front.
  EXPECT_EQ(ListedNames(platform.Output()).front(), "R150") << "total 0";
}

// The POSIX files, noting how much output the caller had received when
// each lock on the member file was asked for (a lock may be waited for)
// and when each was let go, and what was locked.
class LockWatcher final : public ForwardingFileSystem {
 public:
  // Keeps a reference to the line, so the platform must outlive the watcher.
  explicit LockWatcher(const ScriptedPlatform& line) : line_(line) {}
  std::vector<std::size_t> output_at_lock;
  std::vector<std::size_t> output_at_unlock;
  struct Range {
    LockKind kind;
    off_t start, length;
    bool operator==(const Range&) const = default;
  };
  std::vector<Range> locked;

  int Lock(int fd, LockKind kind, off_t start, off_t length, double timeout) override {
    // Noted before the call is passed on, so the size is that of the moment of asking, before any
    // wait for the lock.
    output_at_lock.push_back(line_.Output().size());
    locked.push_back({kind, start, length});
    return ForwardingFileSystem::Lock(fd, kind, start, length, timeout);
  }
  int Unlock(int fd, off_t start, off_t length) override {
    // Noted before the lock is let go; a dot sent while it was still held would make this size
    // larger.
    output_at_unlock.push_back(line_.Output().size());
    return ForwardingFileSystem::Unlock(fd, start, length);
  }

 private:
  const ScriptedPlatform& line_;
};

// The scoring pass reads the whole file under one shared lock, asked for
// once "Scoring, please wait..." has gone out; no dot reaches the line
// until the lock is let go, and then every record has its dot.
TEST_F(MatchListTest, OneSharedLockForThePassAndNoDotWhileItIsHeld) {
  std::vector<Member> all = {{"Jane Doe", 'F', 0}};
  for (int r = 2; r <= 700; ++r) all.push_back({"R" + std::to_string(r), r % 3 ? 'F' : 'M', 9});
  folder.Write("people.dat", MemberFileOf(all));
  platform.Keys("0\r");
  std::vector<std::size_t> locks, unlocks;
  std::vector<LockWatcher::Range> ranges;
  {
    LockWatcher watcher(platform);
    ShowMatches('F');
    // ShowMatches is not handed the watcher; it reaches its file calls while it is alive. The
    // notes are copied out here because they go with it at the end of the block.
    locks = watcher.output_at_lock;
    unlocks = watcher.output_at_unlock;
    ranges = watcher.locked;
  }
  EXPECT_TRUE(platform.Output().starts_with(Scoring(700) + kListHead));
  // The offset at which the first dot would stand, 29 bytes. A lock or unlock noted at 30 would
  // mean that a dot had already gone out.
  const std::size_t head = Scoring(0).size();
  EXPECT_EQ(locks, (std::vector<std::size_t>{head}));
  EXPECT_EQ(ranges, (std::vector<LockWatcher::Range>{{LockKind::kShared, 0, 0}}));
  // The writers' gate at once, the rest at the end of the pass.
  EXPECT_EQ(unlocks, (std::vector<std::size_t>{head, head}));
}

TEST_F(MatchListTest, OnlyTheExactChoiceZeroLeaves) {
  // Each of these brings the list back without a profile.
  const std::string keys =
      "00\r"
      "13\r"
      "-1\r"
      "\r"
      "A\r"
      "0 \r"
      "5\r"
      "0\r"
      "1\r";
  Show('F', {{"Ann", 'F', 0}, {"Bea", 'F', 1}, {"Cat", 'F', 2}}, keys);
  const std::string list = kListHead +
                           " 1- Ann                                              100%\r\n"
                           " 2- Bea                                               99%\r\n"
                           " 3- Cat                                               99%\r\n" +
                           kListTail;
  // The two lists side by side after "-1" belong to the bare Enter, which echoes no text. "5" is
  // refused because only three names are listed, although there are twelve slots, and "13" lies
  // beyond the slots as well.
  const std::string expected = Scoring(4) + list + "00" + list + "13" + list + "-1" + list + list +
                               "A" + list + "0 " + list + "5" + list + "0" + "\r\n\r\n";
  EXPECT_EQ(platform.Output(), expected);
  // The "1" that follows would open Ann's profile, so unread keys prove that nothing was asked
  // after the "0".
  EXPECT_FALSE(platform.ScriptUsedUp()) << "the list was left at the exact \"0\"";
}

// The choice is a place on the list, not a record number: Bea is left out, so 2 is Cat in record 4
// and 1 is Ann in record 2. The members are scored once, and the kept list is shown three times,
// before each profile and before the final "0".
TEST_F(MatchListTest, TheSameListComesBackAfterEachProfile) {
  // Profile of Cat (record 4) without mail, then of Ann (record 2) with a
  // message, then leave.
  Show('F', {{"Ann", 'F', 0}, {"Bea", 'M', 1}, {"Cat", 'F', 2}},
       "2\rn"
       "1\ry"
       "hi there\r\r"
       "0\r");
  const std::string& out = platform.Output();
  const std::string list = kListHead +
                           " 1- Ann                                              100%\r\n"
                           " 2- Cat                                               99%\r\n" +
                           kListTail;
  EXPECT_EQ(Count(out, "Scoring, please wait..."), 1);
  EXPECT_EQ(Count(out, list), 3);
  EXPECT_EQ(out.find(Scoring(4) + list + "2\r\n\r\nSelection 4:\r\n  Name:         Cat\r\n"), 0u);
  const std::size_t second = out.find(list, out.find("Selection 4:"));
  // The 17 is the length of "1", two line ends and "Selection 2:", that is 1 + 4 + 12.
  EXPECT_EQ(out.compare(second, list.size() + 17, list + "1\r\n\r\nSelection 2:"), 0);
  // The message lands in the mailbox of record 2, not in one numbered after Ann's place on the
  // list.
  EXPECT_NE(folder.Slurp("dlog2.dat").find("          hi there\r\n"), std::string::npos);
  EXPECT_TRUE(out.ends_with(list + "0\r\n\r\n"));
}

// ViewCompatible asks first and lists only on a yes. The answer is a single key without Enter, as
// "y0\r" shows: y proceeds and the 0 is already the choice on the list. Any key tried here other
// than y echoes as "No" and ends it without scoring.
TEST_F(MatchListTest, TheUnansweredCheckBeforeTheList) {
  folder.Write("people.dat", MemberFileOf({{"Jane Doe", 'F', 0}, {"Ann", 'F', 0}}));
  const std::string warning_one =
      "\r\nYou have not answered 1 questions in the questionnaire.\r\nDo you want to proceed "
      "anyway? ";
  const struct {
    int unanswered;
    const char* keys;
    std::string expected_start;
    bool lists;
  } cases[] = {
      {0, "0\r", Scoring(2), true},
      {1, "y0\r", warning_one + "Yes\r\n" + Scoring(2), true},
      {1, "x\r", warning_one + "No\r\n", false},
      {47, "n",
       "\r\nYou have not answered 47 questions in the questionnaire.\r\n"
       "Do you want to proceed anyway? No\r\n",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unanswered);
    platform = ScriptedPlatform();
    ResetDoorKit(platform);
    for (int q = 1; q <= 47; ++q) CallerRecord.Answer(q) = q <= c.unanswered ? 0 : 1;
    CallerRecord.Answer(48) = 0;  // beyond 47: never counted
    EXPECT_EQ(CountUnanswered(), c.unanswered);
    platform.Keys(c.keys);
    ViewCompatible('F');
    const std::string& out = platform.Output();
    EXPECT_EQ(out.substr(0, c.expected_start.size()), c.expected_start);
    EXPECT_EQ(out.find(kListHead) != std::string::npos, c.lists);
    if (!c.lists) {
      // Without a list the start has to be the whole output, so not even "Scoring" may follow the
      // refusal.
      EXPECT_EQ(out, c.expected_start);
    }
  }
}

// PadLeft puts the blanks before the text and PadRight after it. A width at or below the text's
// length, zero and negative ones included, adds nothing. The result stops at 80 characters: width
// 100 gives "ab" 78 blanks, not 98.
TEST(PadTest, PadsToTheWidthAndNeverCuts) {
  const struct {
    const char* text;
    int width;
    std::string left, right;
  } cases[] = {
      {"ab", 5, "   ab", "ab   "},
      {"abcde", 5, "abcde", "abcde"},
      {"abcdefg", 5, "abcdefg", "abcdefg"},
      {"ab", 0, "ab", "ab"},
      {"ab", -3, "ab", "ab"},
      {"", 2, "  ", "  "},
      {"ab", 100, std::string(78, ' ') + "ab", "ab" + std::string(78, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.width));
    EXPECT_EQ(PadLeft(c.text, static_cast<std::int16_t>(c.width)), c.left);
    EXPECT_EQ(PadRight(c.text, static_cast<std::int16_t>(c.width)), c.right);
  }
  // The limit of 80 holds for the text itself too: 90 characters come back as 80, even though the
  // width of 3 asks for no padding.
  EXPECT_EQ(PadRight(std::string(90, 'x'), 3), std::string(80, 'x'));
}

}  // namespace
