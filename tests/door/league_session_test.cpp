// Whole door sessions on a board of a league: members of the other boards
// in the match lists with their board's name, their profiles without a
// phone, and messages to them stored in the outgoing queue; and without a
// good league, sessions byte for byte as on a board of its own.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "door/door_run.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forked_session.h"
#include "tests/support/league_files.h"
#include "tests/support/member_files.h"
#include "tests/support/transcript.h"

using namespace transcript;

namespace {

// The caller answered 1 everywhere; a member's total against her is made
// of answers 2 to 4 on the first questions.
void GiveTotal(PersonRecord& r, int total) {
  SetAllAnswers(r, 1);
  for (int q = 1; q <= 47 && total > 0; ++q) {
    const int step = total < 3 ? total : 3;
    r.Answer(q) = static_cast<std::uint8_t>(1 + step);
    total -= step;
  }
}

PersonRecord Local(const std::string& name, char gender, int total) {
  PersonRecord r = MakeMember(name, gender);
  GiveTotal(r, total);
  return r;
}

RemoteMemberRecord Remote(const std::string& name, char gender, int total, const char* board,
                          const FtnAddress& address, std::uint16_t number) {
  RemoteMemberRecord r = MakeRemoteMember(name, gender, board, address, number);
  GiveTotal(r.Person, total);
  return r;
}

std::string Scoring(int dots) {
  return kCrLf + kCrLf + Line("Scoring, please wait...") + std::string(dots, '.');
}

std::string List(const std::vector<std::string>& lines) {
  std::string out =
      kCrLf + kCrLf + Line("Here is the list of compatable people found:") + Line("0- None");
  for (const std::string& line : lines) out += Line(line);
  return out + kCrLf + Line("Enter the number of the person to view, or \"0\" to exit.");
}

// A remote member's profile up to the mail offer: their number on their
// own board, and "Board:" where the phone line stands.
std::string RemoteProfileScreen(const RemoteMemberRecord& m, int score) {
  const PersonRecord& r = m.Person;
  return kCrLf + kCrLf + Line("Selection " + std::to_string(RemoteNoOf(m)) + ":") +
         Line("  Name:         " + r.Name.Text()) + Line("  Board:        " + m.BoardName.Text()) +
         Line("  Age:          " + r.Age.Text()) + Line("  Hair color:   " + r.HairColor.Text()) +
         Line("  Eye color:    " + r.EyeColor.Text()) +
         Line("  Skin color:   " + r.SkinColor.Text()) +
         Line("  Height:       " + r.Height.Text()) + Line("  Weight:       " + r.Weight.Text()) +
         Line("  Gender:       " + std::string(1, r.Gender)) +
         Line("  Score:        " + std::to_string(score) + "%") + kCrLf + Line("Description:") +
         Line(r.Description.Text()) + kCrLf + "Would you like to send \"" + r.Name.Text() +
         "\" a message? (y/n):";
}

// Jane Doe (member 1, the caller) on "Dragon's Lair"; eight men here with
// the odd totals 1 to 15, eight men on the other boards with the even
// totals 2 to 16, and those the lists must pass over: women, a man of a
// board that is not in the league, and nobody of a retired kind.
class LeagueSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PersonRecord jane = MakeMember("Jane Doe", 'F');
    SetAllAnswers(jane, 1);
    locals_ = {jane};
    for (int i = 0; i < 8; ++i) {
      locals_.push_back(Local("Local " + std::to_string(2 * i + 1), 'M', 2 * i + 1));
    }
    locals_.push_back(Local("Local Woman", 'F', 0));
    for (int i = 0; i < 8; ++i) {
      const bool owl = i % 2 == 1;
      remotes_.push_back(Remote("Remote " + std::to_string(2 * i + 2), i == 3 ? 'm' : 'M',
                                2 * i + 2, owl ? "Night Owl" : "Lonely Hearts",
                                owl ? kNightOwl : kLonelyHearts,
                                static_cast<std::uint16_t>(40 + i)));
    }
    remotes_.push_back(Remote("Stranger", 'M', 0, "Elsewhere", Address(21, 1, 103), 7));
    remotes_.push_back(Remote("Remote Woman", 'F', 0, "Night Owl", kNightOwl, 9));
    // The long name of the list's last line, cut with its board at 40; it
    // ties with Local 11 and takes the place of Remote 12.
    remotes_.push_back(Remote("Maximilian Aloysius Featherstonehaugh", 'M', 11, "Lonely Hearts",
                              kLonelyHearts, 300));
    remotes_[3].Person.Phone.Assign("555-0123");  // never shown, whatever the file holds
    remotes_[3].Person.Age.Assign("41");
    remotes_[3].Person.Description.Assign("Owls at night.");
    WriteMemberFile(folder_, locals_);
    members_ = folder_.Slurp("people.dat");
  }

  void WriteLeague() {
    folder_.Write("pairloom.ini", kLeagueIni);
    folder_.Write("league.dat", LeagueFileBytes(remotes_));
  }

  // The session up to the first list of men.
  std::string UpToTheList(int dots) const {
    return Banner() + Found() + MailScreen() + Menu('3') + Scoring(dots);
  }

  WorkFolder folder_;
  std::vector<PersonRecord> locals_;
  std::vector<RemoteMemberRecord> remotes_;
  std::string members_;
};

const std::vector<std::string> kLeagueList = {
    " 1- Local 1                                           99%",
    " 2- Remote 2@Lonely Hearts                            99%",
    " 3- Local 3                                           98%",
    " 4- Remote 4@Night Owl                                97%",
    " 5- Local 5                                           96%",
    " 6- Remote 6@Lonely Hearts                            96%",
    " 7- Local 7                                           95%",
    " 8- Remote 8@Night Owl                                94%",
    " 9- Local 9                                           94%",
    "10- Remote 10@Lonely Hearts                           93%",
    "11- Local 11                                          92%",
    "12- Maximilian Aloysius Featherstonehaugh@Lo          92%",
};

TEST_F(LeagueSessionTest, RemoteMembersAmongTheTwelveBestAProfileAndAMessageQueued) {
  WriteLeague();
  ScriptedPlatform caller;
  // Men; the fourth (Remote 4@Night Owl); a message of two lines; the list
  // again; out; quit.
  Type(caller, " 34\ryHello owl!\rWrite back.\r\r0\rq");
  const std::string out = RunSession(caller);

  const int dots = 10 + 11;  // every record read: ten here, eleven in league.dat
  const std::string list = List(kLeagueList);
  const std::string expected = UpToTheList(dots) + list + "4" +
                               RemoteProfileScreen(remotes_[1], 97) + Line("Yes") +
                               Composer({"Hello owl!", "Write back.", ""}) + list + "0" + kCrLf +
                               kCrLf + Menu('Q') + Saving();
  EXPECT_EQ(out, expected);
  for (std::size_t at = out.find(" 1- "); at < out.find("\r\n\r\nEnter");
       at = out.find("\r\n", at) + 2) {
    EXPECT_EQ(out.find("\r\n", at) - at, 57u) << out.substr(at, 60);
  }

  EXPECT_EQ(folder_.Slurp("league-out.dat"),
            OutgoingMessageBytes(std::string("\x15\x00\x01\x00\x66\x00\x29\x00", 8), "Remote 4",
                                 "Jane Doe", {"Hello owl!", "Write back."}));
  EXPECT_FALSE(folder_.Exists("dlog41.dat")) << "no mailbox here for a member elsewhere";
  EXPECT_EQ(RecordAt(folder_.Slurp("people.dat"), 2).bytes, RecordAt(members_, 2).bytes);
}

// The profile of a member elsewhere has no phone line, even when the file
// holds a number; their number is the one on their own board. Declining
// the offer stores nothing.
TEST_F(LeagueSessionTest, ARemoteProfileShowsTheBoardInPlaceOfThePhone) {
  WriteLeague();
  ScriptedPlatform caller;
  Type(caller, " 38\rn0\rq");
  const std::string out = RunSession(caller);
  const std::string screen = RemoteProfileScreen(remotes_[3], 94);
  EXPECT_NE(out.find(screen + "No\r\n"), std::string::npos) << out;
  EXPECT_NE(screen.find("Selection 43:\r\n  Name:         Remote 8\r\n"
                        "  Board:        Night Owl\r\n  Age:          41\r\n"),
            std::string::npos);
  EXPECT_EQ(out.find("555-0123"), std::string::npos);
  EXPECT_EQ(out.find("Phone"), std::string::npos);
  EXPECT_FALSE(folder_.Exists("league-out.dat"));
}

// List 2 the same way: the women of both files, a member here first on an
// equal score (she was scored first).
TEST_F(LeagueSessionTest, TheWomenOfTheOtherBoardsInList2) {
  WriteLeague();
  ScriptedPlatform caller;
  Type(caller, " 20\rq");
  const std::string out = RunSession(caller);
  EXPECT_NE(
      out.find(Scoring(21) + List({" 1- Local Woman                                      100%",
                                   " 2- Remote Woman@Night Owl                           100%"})),
      std::string::npos)
      << out;
}

// Without a good league the door is a board of its own: every byte the
// caller sees and every file are those of a session with no league files
// at all, whatever league.dat holds. Bad settings are named to the sysop
// on standard error, never to the caller.
TEST_F(LeagueSessionTest, WithoutAGoodLeagueSessionsAreThoseOfABoardOfItsOwn) {
  const std::string keys = " 31\ryone\r\r0\r20\rq";
  ScriptedPlatform alone;
  Type(alone, keys);
  const std::string baseline = RunSession(alone);
  ASSERT_NE(baseline.find(" 1- Local 1 "), std::string::npos);
  const std::string people = folder_.Slurp("people.dat");
  const std::string mailbox = folder_.Slurp("dlog2.dat");
  ASSERT_NE(mailbox, "");

  struct Case {
    const char* what;
    std::optional<std::string> ini;  // none: no settings file
    bool league_file;
    std::string sysop;  // what the sysop is told on standard error
  };
  const std::string no_boards =
      std::string(kLeagueIni).substr(0, std::string(kLeagueIni).find("[boards]"));
  const std::string bad =
      std::string(kLeagueIni)
          .replace(std::string(kLeagueIni).find("address = 21:1/100"), 18, "address = 21:1");
  const std::string own_address = std::string(kLeagueIni) + "21:1/100 = Myself\r\n";
  const Case cases[] = {
      {"no settings file", std::nullopt, true, ""},
      {"settings without [boards]", no_boards, true, ""},
      {"an empty [boards]", no_boards + "[boards]\r\n", true, ""},
      {"a bad address", bad, true,
       "pairloom.ini: line 3: \"21:1\" is not an address zone:net/node (numbers 0 to 65535, the "
       "zone at least 1); running without the league\n"},
      {"a board at this board's address", own_address, true,
       "pairloom.ini: line 10: 21:1/100 is this board's own address; running without the "
       "league\n"},
      {"settings that do not parse", "[board\r\n", true,
       "pairloom.ini: line 1: '[' without ']'; running with the default settings\n"},
      {"a league without league.dat", kLeagueIni, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("people.dat", members_);
    folder_.Write("dlog2.dat", "");
    std::remove("league.dat");
    std::remove("pairloom.ini");
    if (c.ini) folder_.Write("pairloom.ini", *c.ini);
    if (c.league_file) folder_.Write("league.dat", LeagueFileBytes(remotes_));
    ScriptedPlatform caller;
    Type(caller, keys);
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunSession(caller), baseline);
    const std::string told = testing::internal::GetCapturedStderr();
    if (c.sysop.empty()) {
      EXPECT_EQ(told, "");
    } else {
      EXPECT_TRUE(told.ends_with(": " + c.sysop)) << told;
    }
    EXPECT_EQ(folder_.Slurp("people.dat"), people);
    EXPECT_EQ(folder_.Slurp("dlog2.dat"), mailbox);
    EXPECT_FALSE(folder_.Exists("league-out.dat"));
  }
}

// The Client-Viewer and its name search are this board's alone (their
// numbers are this board's record numbers): with members of other boards
// in league.dat, a walk past the last member here and a search for a
// remote member's name show exactly what a board of its own shows.
TEST_F(LeagueSessionTest, TheClientViewerAndTheNameSearchStayLocal) {
  const std::string keys = " 6" + std::string(12, '>') + "GRemote 4\rGLocal 3\ryq" + "q";
  ScriptedPlatform alone;
  Type(alone, keys);
  const std::string baseline = RunSession(alone);
  ASSERT_NE(baseline.find("Local 15"), std::string::npos) << baseline;
  ASSERT_NE(baseline.find("Do you mean \"Local 3\"?"), std::string::npos) << baseline;

  folder_.Write("people.dat", members_);
  WriteLeague();
  ScriptedPlatform caller;
  Type(caller, keys);
  const std::string out = RunSession(caller);
  EXPECT_EQ(out, baseline);
  // (The door echoes the typed name upper-cased.)
  EXPECT_EQ(out.find("Remote"), std::string::npos) << "no member of another board";
}

// A full disk under the queue: no "Message sent...", error 101, and the
// queue exactly as it was (here with a message queued earlier).
TEST_F(LeagueSessionTest, AFullDiskUnderTheQueueLeavesItAsItWas) {
  WriteLeague();
  const std::string earlier = OutgoingMessageBytes(
      std::string("\x15\x00\x01\x00\x65\x00\x28\x00", 8), "Remote 2", "Someone", {"first"});
  folder_.Write("league-out.dat", earlier);
  FaultyFileSystem faulty;
  faulty.ShortWrites("league-out.dat", 100);
  ScriptedPlatform caller;
  Type(caller, " 34\ryHello owl!\r\r0\rq");
  WriteParameterFile();
  ResetDoorKit(caller);
  const ProgramResult r = RunForked(caller, [] { std::exit(RunDoor({"door.sys"})); });
  EXPECT_EQ(r.Status, 101);
  const std::string list = List(kLeagueList);
  EXPECT_EQ(r.Output, UpToTheList(21) + list + "4" + RemoteProfileScreen(remotes_[1], 97) +
                          Line("Yes") + Composer({"Hello owl!", ""}, false) + kCrLf +
                          "Runtime error 101: disk write error\r\n");
  EXPECT_EQ(folder_.Slurp("league-out.dat"), earlier);
  EXPECT_EQ(folder_.Slurp("people.dat"), members_) << "nothing of the session is saved";
}

}  // namespace
