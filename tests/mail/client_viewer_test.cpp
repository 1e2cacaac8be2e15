/*
 * Drives the member viewer with scripted keys and judges it by the output it sends. The fixture
 * saves four members and holds the caller in memory as record 3; Run replays a string of keys on a
 * new platform, and helpers cut the captured output into screens, record numbers and offered
 * names. Since the viewer clears the screen before each profile and once more at its end, the form
 * feeds mark where one step ends and the next begins. The last tests call the yes/no/quit prompt
 * and the name matching directly, without a member file.
 */
#include "mail/client_viewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "doorkit/door_session.h"
#include "mail/name_search.h"
#include "members/door_state.h"
#include "members/person_record.h"
#include "tests/support/door_test_support.h"
#include "tests/support/member_files.h"

namespace {

const double kNoon = 12 * 3600.0;
// The prompt follows each profile, and stands alone on a screen that has none. The key's echo
// comes right after it, so tests search for kHelp plus the echo.
const std::string kHelp =
    "\r\n(  Q=Quit, G=Goto person, M=Mail person )\r\n(  > or ] = up 1,         < or [ = dn 1 )\r\n"
    "Command->";

PersonRecord Person(const std::string& name, char gender, const std::string& description) {
  // The braces zero the whole record, so fields not set here, such as the phone number, are shown
  // blank.
  PersonRecord r{};
  r.Name.Assign(name);
  r.Gender = gender;
  r.Description.Assign(description);
  return r;
}

// The output split at the form feeds: one piece per viewer screen, and the
// (empty) rest after the closing form feed.
std::vector<std::string> Screens(const std::string& output) {
  // Text before the first form feed is dropped. "\fA\fB\f" gives "A", "B" and "", so a viewer that
  // ended properly leaves an empty last piece.
  std::vector<std::string> screens;
  std::size_t at = output.find('\f');
  while (at != std::string::npos) {
    const std::size_t next = output.find('\f', at + 1);
    screens.push_back(
        output.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  return screens;
}

// The record number each screen showed; 0 for a screen without a profile.
std::vector<int> Selections(const std::string& output) {
  std::vector<int> numbers;
  std::vector<std::string> screens = Screens(output);
  // ASSERT macros need a function that returns void, so the check is an EXPECT with a return of
  // its own. Without the return, back() would be called on an empty vector.
  EXPECT_FALSE(screens.empty());
  if (screens.empty()) return numbers;
  EXPECT_EQ(screens.back(), "") << "the viewer ends with a cleared screen";
  screens.pop_back();
  for (const std::string& s : screens) {
    const std::size_t at = s.find("Selection ");
    // "Selection " is 10 characters long, and atoi stops at the colon: "Selection 3:" gives 3.
    numbers.push_back(at == std::string::npos ? 0 : std::atoi(s.c_str() + at + 10));
  }
  return numbers;
}

// The names offered by the search, in order.
std::vector<std::string> Offers(const std::string& output) {
  std::vector<std::string> names;
  const std::string start = "Do you mean \"";
  for (std::size_t at = output.find(start); at != std::string::npos;
       at = output.find(start, at + 1)) {
    // The name runs from behind the opening quote to the next quote, so a name that held a quote
    // itself would be cut short.
    const std::size_t from = at + start.size();
    names.push_back(output.substr(from, output.find('"', from) - from));
  }
  return names;
}

class ClientViewerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorState();
    folder.Write("people.dat",
                 MemberFileBytes(
                     {Person("Joanne Miller", 'F', "one"), Person("ANNA Berg", 'F', "two"),
                      Person("Bob Stone", 'M', "as saved"), Person("Hanna Smith", 'F', "four")}));
    // The description differs from the saved "as saved", which shows whether a screen came from
    // memory or from the file.
    CallerRecord = Person("Bob Stone", 'M', "changed in this session");
    CallerRecordNo = 3;
  }

  void Run(const std::string& keys) {
    // A new platform drops the output and unread keys of the previous run, so one test can call
    // Run repeatedly. CallerRecord, CallerRecordNo and the files are not reset here: a test
    // changes them before the call, and later runs keep the change.
    platform = ScriptedPlatform();
    ResetDoorKit(platform);
    DoorSession.DoorInfo.UserName.Assign(CallerRecord.Name.View());
    platform.Keys(keys);
    ClientViewer();
  }

  WorkFolder folder;
  ScriptedPlatform platform;
};

TEST_F(ClientViewerTest, StartsOnTheCallersRecordFromMemory) {
  Run("q");
  EXPECT_EQ(platform.Output(),
            "\f\r\n\r\nSelection 3:\r\n"
            "  Name:         Bob Stone\r\n  Phone number: \r\n  Age:          \r\n"
            "  Hair color:   \r\n  Eye color:    \r\n  Skin color:   \r\n  Height:       \r\n"
            "  Weight:       \r\n  Gender:       M\r\n  Score:        100%\r\n\r\n"
            "Description:\r\nchanged in this session\r\n\r\n" +
                kHelp + "Q\r\n\f");
}

TEST_F(ClientViewerTest, PagingWrapsAtBothEnds) {
  // Four steps up from 3 pass 4 and wrap to 1, then 2 and 3; four steps down mirror this. Ignored
  // keys do not even redraw the screen, or the last case would show 3 more than once.
  const struct {
    const char* keys;
    std::vector<int> shown;
  } cases[] = {
      {".>]}Q", {3, 4, 1, 2, 3}},
      {",<[{q", {3, 2, 1, 4, 3}},
      {"x9\r.Q", {3, 4}},  // keys outside the set do nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Run(c.keys);
    EXPECT_EQ(Selections(platform.Output()), c.shown);
  }
}

// The cursor keys as terminals send them (CSI and SS3 forms, with a
// modifier too): Right and Up go up one, Left and Down down one; other
// escape sequences do nothing. The key is echoed as the one the help line
// names.
TEST_F(ClientViewerTest, CursorKeysStepAndOtherSequencesDoNothing) {
  // A sequence must be taken whole. Read as single keys, the "[" within one would count as the key
  // for one down, so Home or F5 would move the selection.
  const struct {
    const char* what;
    std::string keys;
    std::vector<int> shown;
    std::string echo;  // of the first key
  } cases[] = {
      {"Right", "\x1b[CQ", {3, 4}, ">"},
      {"Up", "\x1b[AQ", {3, 4}, ">"},
      {"Left", "\x1b[DQ", {3, 2}, "<"},
      {"Down", "\x1b[BQ", {3, 2}, "<"},
      {"application mode Up, Down", "\x1bOA\x1bOB\x1bOBQ", {3, 4, 3, 2}, ">"},
      {"Ctrl-Right", "\x1b[1;5CQ", {3, 4}, ">"},
      {"F1, F5, Home, Page Up", "\x1bOP\x1b[15~\x1b[H\x1b[5~Q", {3}, "Q"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Run(c.keys);
    EXPECT_EQ(Selections(platform.Output()), c.shown);
    EXPECT_NE(platform.Output().find(kHelp + c.echo + "\r\n"), std::string::npos);
    EXPECT_EQ(platform.KeysLeft(), 0u);
  }
}

TEST_F(ClientViewerTest, NewCallerAboveTheCountIsShownOnlyFirst) {
  CallerRecord = Person("New Person", 'F', "just registered");
  CallerRecordNo = 5;  // not in the file until the session ends
  // Record 5 lies above the saved count of 4, so one up wraps to 1 and one down gives 4. Once
  // left, it is not reached again: paging then runs through 1 to 4 only. Quitting a name search
  // leaves it too, for record 1.
  const struct {
    const char* keys;
    std::vector<int> shown;
  } cases[] = {
      {".Q", {5, 1}},
      {",Q", {5, 4}},
      {"g\rq"
       "Q",
       {5, 1}},
      {"..........Q", {5, 1, 2, 3, 4, 1, 2, 3, 4, 1, 2}},
      {",,,,,Q", {5, 4, 3, 2, 1, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Run(c.keys);
    EXPECT_EQ(Selections(platform.Output()), c.shown);
  }
  Run("Q");
  EXPECT_NE(platform.Output().find("  Name:         New Person\r\n"), std::string::npos);
}

TEST_F(ClientViewerTest, FirstCallerEverWithNoSavedMember) {
  folder.Write("people.dat", MemberFileBytes({}));
  CallerRecord = Person("First One", 'F', "");
  CallerRecordNo = 1;
  Run(".,.Q");
  // With no saved member, up from 1 wraps to 1 again, down wraps to the count, which is 0, and up
  // from there returns to 1.
  EXPECT_EQ(Selections(platform.Output()), (std::vector<int>{1, 1, 0, 1}));
  EXPECT_EQ(Screens(platform.Output())[2], kHelp + ".\r\n") << "record 0 shows no profile";
}

TEST_F(ClientViewerTest, NameSearchOffersEveryMatchInRecordOrder) {
  const std::vector<std::string> anns = {"Joanne Miller", "ANNA Berg", "Hanna Smith"};
  // The keys are the pattern, Enter, then one answer for each offer. Enter also means no, and x
  // and 7 are ignored. A yes lands on the offered record; quitting, refusing every offer or
  // finding nothing stays on 3. An empty pattern matches everyone, and one longer than the name it
  // begins with matches nobody.
  const struct {
    const char* keys;  // after G
    std::vector<std::string> offered;
    int lands_on;
  } cases[] = {
      {"ann\rnny", anns, 4},
      {"ann\r\ry", {"Joanne Miller", "ANNA Berg"}, 2},
      {"ann\rq", {"Joanne Miller"}, 3},
      {"ann\rx7y", {"Joanne Miller"}, 1},
      {"ann\rnnn", anns, 3},
      {"\rnnnn", {"Joanne Miller", "ANNA Berg", "Bob Stone", "Hanna Smith"}, 3},
      {"\rnny", {"Joanne Miller", "ANNA Berg", "Bob Stone"}, 3},
      {"zzz\r", {}, 3},
      {"joanne miller and then some more letters\r", {}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    // The added Q ends the viewer itself; a q among the answers ends only the search.
    Run(std::string("g") + c.keys + "Q");
    EXPECT_EQ(Offers(platform.Output()), c.offered);
    EXPECT_EQ(Selections(platform.Output()), (std::vector<int>{3, c.lands_on}));
  }
}

TEST_F(ClientViewerTest, NameSearchScreen) {
  Run("Gann\rnyQ");
  const std::vector<std::string> screens = Screens(platform.Output());
  // The starting profile with the search below it, the profile landed on, and the empty piece
  // after the closing form feed.
  ASSERT_EQ(screens.size(), 3u);
  EXPECT_TRUE(screens[0].ends_with(kHelp + "G\r\n\r\nWhich person? >ANN\r\n"
                                           "Do you mean \"Joanne Miller\"? (y/n/q):No\r\n"
                                           "Do you mean \"ANNA Berg\"? (y/n/q):Yes\r\n"))
      << screens[0];
  Run("Gzzz\rQ");
  EXPECT_TRUE(Screens(platform.Output())[0].ends_with(kHelp + "G\r\n\r\nWhich person? >ZZZ\r\n"));
}

TEST_F(ClientViewerTest, MailGoesToTheMemberOnTheScreen) {
  // The dot moves to record 4, m starts the mail, and the second Enter gives an empty line that
  // ends the message. The profile of 4 is then drawn again.
  Run(".mhello\r\rQ");
  EXPECT_EQ(Selections(platform.Output()), (std::vector<int>{3, 4, 4}));
  const std::string hyphens(79, '-');
  EXPECT_EQ(folder.Slurp("dlog4.dat"),
            hyphens + "\r\nMessage from Bob Stone\r\n          hello\r\n" + hyphens + "\r\n");
  // The caller's own record is 3: mail must follow the record on the screen, not the sender.
  EXPECT_FALSE(folder.Exists("dlog3.dat"));

  // A caller not yet saved can still get mail under number 5. The redraw after it shows record 1,
  // since 5 is above the saved count.
  CallerRecord = Person("New Person", 'F', "");
  CallerRecordNo = 5;
  Run("Mhi\r\rQ");
  EXPECT_EQ(Selections(platform.Output()), (std::vector<int>{5, 1}));
  EXPECT_NE(folder.Slurp("dlog5.dat").find("          hi\r\n"), std::string::npos);
}

TEST_F(ClientViewerTest, PatternPastTheLineLimitEndsTheViewer) {
  platform = ScriptedPlatform();
  ResetDoorKit(platform);
  // Run takes only keys, so this test sets up its own platform to move the clock between the
  // pattern and its Enter. The limit is passed while the pattern waits, and the output ends
  // without an offer.
  platform.Keys("gann").At(kNoon + 301).Keys("\ry.Q");
  ClientViewer();
  EXPECT_TRUE(DoorSession.Aborted);
  EXPECT_TRUE(platform.Output().ends_with(kHelp + "G\r\n\r\nWhich person? >ANN\f"));
  EXPECT_EQ(ViewRecord.Name.Text(), "Joanne Miller") << "the scan stops at the first match";
}

TEST(AskYesNoQuitTest, AnswersAndEchoes) {
  // Enter counts as no, and keys that are no answer are skipped without an echo, as in "x7 Q".
  const struct {
    const char* keys;
    char answer;
    const char* echo;
  } cases[] = {
      {"y", 'Y', "Yes\r\n"}, {"Y", 'Y', "Yes\r\n"},  {"n", 'N', "No\r\n"},
      {"\r", 'N', "No\r\n"}, {"q", 'Q', "Quit\r\n"}, {"x7 Q", 'Q', "Quit\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    ScriptedPlatform platform;
    ResetDoorKit(platform);
    platform.Keys(c.keys);
    EXPECT_EQ(AskYesNoQuit(), c.answer);
    EXPECT_EQ(platform.Output(), c.echo);
    EXPECT_TRUE(platform.ScriptUsedUp());
  }
  {
    // The line drops while the prompt waits: the Enter it yields is no N.
    ScriptedPlatform platform;
    ResetDoorKit(platform);
    // The x answers nothing, so the prompt is still waiting when the line drops.
    platform.Keys("x").Hangup();
    EXPECT_EQ(AskYesNoQuit(), 'Q');
  }
  ScriptedPlatform platform;
  ResetDoorKit(platform);
  DoorSession.Aborted = true;
  platform.Keys("y");
  EXPECT_EQ(AskYesNoQuit(), 'Q');
  EXPECT_FALSE(platform.ScriptUsedUp()) << "no key is read once aborted";
}

TEST(NameTextTest, UpperTextAndContainsText) {
  auto counted = [](const std::string& s) {
    CountedString<255> c;
    c.Assign(s);
    return c;
  };
  // The backquote and the brace are the neighbours of a and z in ASCII, so they catch a range that
  // is one too wide. Bytes above 127 stay unchanged.
  EXPECT_EQ(UpperText(counted("az`{AZ 09\xe9\xff")).Text(), "AZ`{AZ 09\xe9\xff");

  // Case is ignored on both sides, but only for the letters a to z, so \xe9 does not match \xc9.
  // An empty pattern is found in any of these texts, even an empty one, and a pattern longer than
  // the text is not found.
  const struct {
    const char* pattern;
    const char* text;
    bool found;
  } cases[] = {
      {"ANN", "Joanne", true},
      {"ann", "ANNA", true},
      {"ANN", "Hanna Smith", true},
      {"", "", true},
      {"", "Bob", true},
      {"BOB", "Bo", false},
      {"ANN", "A N N", false},
      {"SMITH", "Hanna Smith", true},
      {"\xe9", "\xc9", false},
  };
  for (const auto& c : cases) {
    CountedString<80> pattern, text;
    pattern.Assign(c.pattern);
    text.Assign(c.text);
    EXPECT_EQ(ContainsText(pattern, text), c.found) << c.pattern << " in " << c.text;
  }
}

}  // namespace
