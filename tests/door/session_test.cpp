// Whole sessions of the door, run in-process for a scripted caller: what
// the caller sees, byte for byte, and the member file and mailboxes left
// behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "doorkit/door_session.h"
#include "doorkit/platform.h"
#include "members/member_file.h"
#include "tests/support/transcript.h"
#include "tests/support/member_files.h"

using namespace transcript;

namespace {

const std::vector<std::string> kEmptyForm(8, "");

PersonRecord JaneWithDetails() {
  PersonRecord jane = MakeMember("Jane Doe", 'F');
  jane.Phone.Assign("555-0101");
  jane.Weight.Assign("130");
  jane.Height.Assign("5'6\"");
  jane.HairColor.Assign("red");
  jane.EyeColor.Assign("blue");
  jane.SkinColor.Assign("freckled");
  jane.Age.Assign("29");
  jane.Description.Assign("Reads a lot.");
  SetAllAnswers(jane, 2);
  return jane;
}

TEST(NewCallerTest, RegistersFillsTheFormQuitsAndIsFoundNextTime) {
  WorkFolder folder;
  CreateMemberFile();  // what pairinit leaves: the header record alone
  // Mail of a member from before the initializer ran never reaches the new
  // member who gets that number.
  folder.Write("dlog1.dat", MailBlock("Old Member", {"for the old number 1"}));
  ScriptedPlatform caller;
  Type(caller, "555-0199\r150\r5'9\"\rbrown\rgreen\rfair\r34\rLikes long walks.\r");
  Type(caller, "x\r");  // "Press [ENTER]": one upper-cased character, then Enter
  Type(caller, " q");   // the pause key, then Quit
  ParameterFields fields;
  fields.Gender = "f";  // upper-cased at start-up
  const std::string out = RunSession(caller, fields);

  const std::string expected =
      Banner() +
      Registration(
          {"555-0199", "150", "5'9\"", "brown", "green", "fair", "34", "Likes long walks."}, "X") +
      MailScreen() + Menu('Q') + Saving();
  EXPECT_EQ(out, expected);

  const std::string file = folder.Slurp("people.dat");
  ASSERT_EQ(file.size(), 2 * kRecordBytes);
  EXPECT_EQ(RecordAt(file, 0).bytes, HeaderBytes());
  const StoredRecord r = RecordAt(file, 1);
  EXPECT_EQ(r.Name(), "Jane Doe");
  EXPECT_EQ(r.Phone(), "555-0199");
  EXPECT_EQ(r.Weight(), "150");
  EXPECT_EQ(r.Height(), "5'9\"");
  EXPECT_EQ(r.HairColor(), "brown");
  EXPECT_EQ(r.EyeColor(), "green");
  EXPECT_EQ(r.SkinColor(), "fair");
  EXPECT_EQ(r.Age(), "34");
  EXPECT_EQ(r.Description(), "Likes long walks.");
  EXPECT_EQ(r.Gender(), 'F');
  for (int i = 1; i <= 60; ++i) EXPECT_EQ(r.Answer(i), 0) << "answer " << i;
  EXPECT_EQ(r.Reserved(), 0);
  EXPECT_TRUE(folder.Exists("dlog1.dat"));
  EXPECT_EQ(folder.Slurp("dlog1.dat"), "");

  ScriptedPlatform again;
  Type(again, " q");
  EXPECT_EQ(RunSession(again, fields), Banner() + Found() + MailScreen() + Menu('Q') + Saving());
  EXPECT_EQ(folder.Slurp("people.dat"), file);  // rewritten in place, unchanged
}

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++n;
  }
  return n;
}

// Two sessions in one process: the first caller hangs up in the form, the
// second starts from a fresh session (no line-gone flag, no Aborted, no log
// descriptor of the first) and each run closes its log file at its end.
TEST(TwoSessionsTest, EachRunStartsFreshAndClosesItsLogFile) {
  WorkFolder folder;
  CreateMemberFile();
  ParameterFields fields;
  fields.LogName = "door.log";
  WriteParameterFile(fields);
  const std::size_t descriptors = OpenDescriptors();

  ScriptedPlatform first;
  Type(first, "555-0100\r");  // and then the line is gone
  ResetDoorKit(first);
  EXPECT_EQ(RunDoor({"door.sys"}), 0);
  EXPECT_TRUE(DoorSession.LineGone);
  EXPECT_EQ(OpenDescriptors(), descriptors);

  ScriptedPlatform second;
  Type(second, " q");
  InstallPlatform(&second);  // the session record is left as the first run left it
  EXPECT_EQ(RunDoor({"door.sys"}), 0);
  EXPECT_EQ(second.Output(), Banner() + Found() + MailScreen() + Menu('Q') + Saving());
  EXPECT_TRUE(second.ScriptUsedUp());
  EXPECT_EQ(second.ReadsAfterGone(), 0u);
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 1).Phone(), "555-0100");
  EXPECT_TRUE(folder.Exists("door.log"));
}

TEST(FoundCallerTest, SeesTheMailLeftSinceLastTimeWhichIsThenDeleted) {
  WorkFolder folder;
  const PersonRecord jane = JaneWithDetails();
  WriteMemberFile(folder, {MakeMember("Someone Else", 'M'), jane});
  folder.Write("dlog2.dat", MailBlock("Someone Else", {"Hi Jane", "Call me"}));
  ScriptedPlatform caller;
  Type(caller, " q");
  const std::string out = RunSession(caller);

  const std::string hyphens(79, '-');
  EXPECT_EQ(out, Banner() + Found() +
                     MailScreen({hyphens, "Message from Someone Else", "          Hi Jane",
                                 "          Call me", hyphens}) +
                     Menu('Q') + Saving());
  const std::string file = folder.Slurp("people.dat");
  ASSERT_EQ(file.size(), 3 * kRecordBytes);
  EXPECT_EQ(RecordAt(file, 2).bytes, RecordBytes(jane));
  EXPECT_EQ(folder.Slurp("dlog2.dat"), "");
}

// The lookup compares the counted text of Name only, exactly.
TEST(LookupTest, MatchesTheExactNameAndIgnoresSlackBytes) {
  struct Case {
    const char* stored;
    bool found;
  };
  const Case cases[] = {
      {"Jane Doe", true},   {"jane doe", false}, {"JANE DOE", false},
      {"Jane Doe ", false}, {"Jane Do", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    WorkFolder folder;
    PersonRecord stored = MakeMember(c.stored);
    std::memset(stored.Name.Chars, 'Z', sizeof stored.Name.Chars);  // slack bytes
    stored.Name.Assign(c.stored);
    WriteMemberFile(folder, {stored});
    ScriptedPlatform caller;
    if (!c.found) Type(caller, std::string(8, '\r') + "\r");
    Type(caller, " q");
    const std::string out = RunSession(caller);
    const std::string file = folder.Slurp("people.dat");
    EXPECT_EQ(RecordAt(file, 1).bytes, RecordBytes(stored));
    if (c.found) {
      EXPECT_EQ(out, Banner() + Found() + MailScreen() + Menu('Q') + Saving());
      EXPECT_EQ(file.size(), 2 * kRecordBytes);
    } else {
      // Another case is another name: a new member.
      EXPECT_EQ(out, Banner() + Registration(kEmptyForm) + MailScreen() + Menu('Q') + Saving());
      ASSERT_EQ(file.size(), 3 * kRecordBytes);
      EXPECT_EQ(RecordAt(file, 2).Name(), "Jane Doe");
      EXPECT_TRUE(folder.Exists("dlog2.dat"));
    }
  }
}

// The lookup reads each record into CallerRecord in turn, so after a
// failed lookup the record in memory holds the last member's bytes. A new
// member starts from an empty record all the same: nothing of that member,
// not even the slack after each text, reaches the new member's record.
TEST(LookupTest, NewMemberStartsFromAnEmptyRecord) {
  WorkFolder folder;
  std::vector<PersonRecord> members;
  for (int i = 1; i <= 450; ++i) members.push_back(MakeMember("Member " + std::to_string(i)));
  PersonRecord& last = members.back();
  last = JaneWithDetails();
  last.Name.Assign("Jane Doe the Elder");
  last.Reserved = 3;
  last.Answer(55) = 9;
  WriteMemberFile(folder, members);
  ScriptedPlatform caller;
  Type(caller, std::string(8, '\r') + "\r");
  Type(caller, " q");
  const std::string out = RunSession(caller);
  EXPECT_EQ(out, Banner() + Registration(kEmptyForm) + MailScreen() + Menu('Q') + Saving());
  EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 451).bytes,
            RecordBytes(MakeMember("Jane Doe", 'F')));
}

TEST(StartUpTest, ClearsAnswersOutsideOneToFour) {
  WorkFolder folder;
  PersonRecord jane = JaneWithDetails();
  jane.Answer(12) = 7;
  jane.Answer(30) = 9;
  jane.Answer(5) = 3;
  jane.Answer(1) = 4;
  jane.Answer(60) = 255;
  WriteMemberFile(folder, {jane});
  ScriptedPlatform caller;
  Type(caller, " q");
  RunSession(caller);
  const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 1);
  EXPECT_EQ(r.Answer(12), 0);
  EXPECT_EQ(r.Answer(30), 0);
  EXPECT_EQ(r.Answer(60), 0);
  EXPECT_EQ(r.Answer(5), 3);
  EXPECT_EQ(r.Answer(1), 4);
  EXPECT_EQ(r.Answer(2), 2);
}

TEST(StartUpTest, ZeroByteMemberFileGivesRecordNumberZeroAndStoresNothing) {
  WorkFolder folder;
  folder.Write("people.dat", "");
  // Left by a caller of an older door that did write mailbox 0: never shown.
  folder.Write("dlog0.dat", MailBlock("Earlier Caller", {"not for you"}));
  ScriptedPlatform caller;
  Type(caller, std::string(8, '\r') + "\r" + " ");
  Type(caller, "5");  // number 0 has no mailbox: no offer to send a message
  Type(caller, "q");
  const std::string out = RunSession(caller);

  PersonRecord shown = MakeMember("Jane Doe", 'F');
  EXPECT_EQ(out, Banner() + Registration(kEmptyForm) + MailScreen({"File not found."}) + Menu('5') +
                     ProfileScreen(0, shown, 100, false) + Menu('Q'));
  EXPECT_EQ(folder.Slurp("people.dat"), "");
  EXPECT_EQ(folder.Slurp("dlog0.dat"), MailBlock("Earlier Caller", {"not for you"}));
}

TEST(StartUpTest, PartialRecordAtTheEndDoesNotCount) {
  WorkFolder folder;
  const PersonRecord other = MakeMember("Someone Else", 'M');
  folder.Write("people.dat", HeaderBytes() + RecordBytes(other) + std::string(100, 'J'));
  ScriptedPlatform caller;
  Type(caller, std::string(8, '\r') + "\r q");
  EXPECT_EQ(RunSession(caller),
            Banner() + Registration(kEmptyForm) + MailScreen() + Menu('Q') + Saving());
  const std::string file = folder.Slurp("people.dat");
  ASSERT_EQ(file.size(), 3 * kRecordBytes);
  EXPECT_EQ(RecordAt(file, 1).bytes, RecordBytes(other));
  EXPECT_EQ(RecordAt(file, 2).Name(), "Jane Doe");
}

TEST(MainMenuTest, IgnoresKeysOutsideTheSetAndTakesLowerCase) {
  WorkFolder folder;
  const PersonRecord jane = JaneWithDetails();
  WriteMemberFile(folder, {jane});
  ScriptedPlatform caller;
  Type(caller, " 9X\r\x1bvn0");
  EXPECT_EQ(RunSession(caller), Banner() + Found() + MailScreen() + Menu('V') +
                                    ProfileScreen(1, jane, 100, true) + Line("No") + Menu('0') +
                                    Saving());
}

TEST(MainMenuTest, ReenteringTheFormReplacesAllEightFields) {
  WorkFolder folder;
  WriteMemberFile(folder, {JaneWithDetails()});
  ScriptedPlatform caller;
  Type(caller, " 4new phone\r" + std::string(7, '\r') + "q");
  EXPECT_EQ(RunSession(caller), Banner() + Found() + MailScreen() + Menu('4') +
                                    Form({"new phone"}) + Menu('Q') + Saving());
  const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 1);
  EXPECT_EQ(r.Phone(), "new phone");
  for (const std::string& field : {r.Weight(), r.Height(), r.HairColor(), r.EyeColor(),
                                   r.SkinColor(), r.Age(), r.Description()}) {
    EXPECT_EQ(field, "");
  }
  EXPECT_EQ(r.Name(), "Jane Doe");
  EXPECT_EQ(r.Answer(1), 2);
}

TEST(MailTest, MessageToOwnNumberIsReadWithSevenAndGoneAfterTheSession) {
  WorkFolder folder;
  const PersonRecord jane = JaneWithDetails();
  WriteMemberFile(folder, {jane});
  ScriptedPlatform caller;
  Type(caller, " 5yHello me\rsecond line\r\r7 q");
  const std::string out = RunSession(caller);
  const std::string hyphens(79, '-');
  EXPECT_EQ(out, Banner() + Found() + MailScreen() + Menu('5') + ProfileScreen(1, jane, 100, true) +
                     Line("Yes") + Composer({"Hello me", "second line", ""}) + Menu('7') +
                     MailScreen({hyphens, "Message from Jane Doe", "          Hello me",
                                 "          second line", hyphens}) +
                     Menu('Q') + Saving());
  EXPECT_TRUE(folder.Exists("dlog1.dat"));
  EXPECT_EQ(folder.Slurp("dlog1.dat"), "");
}

// The end of a session removes only the mail the caller was shown: a note
// sent to oneself after the last display waits for the next visit.
TEST(MailTest, NoteToSelfAfterTheLastDisplayWaitsForTheNextVisit) {
  WorkFolder folder;
  const PersonRecord jane = JaneWithDetails();
  WriteMemberFile(folder, {jane});
  const std::string old_mail = MailBlock("Someone Else", {"old"});
  folder.Write("dlog1.dat", old_mail);
  ScriptedPlatform caller;
  Type(caller, " 5ylater note\r\rq");
  const std::string out = RunSession(caller);
  const std::string hyphens(79, '-');
  EXPECT_EQ(out, Banner() + Found() +
                     MailScreen({hyphens, "Message from Someone Else", "          old", hyphens}) +
                     Menu('5') + ProfileScreen(1, jane, 100, true) + Line("Yes") +
                     Composer({"later note", ""}) + Menu('Q') + Saving());
  const std::string note = MailBlock("Jane Doe", {"later note"});
  EXPECT_EQ(folder.Slurp("dlog1.dat"), note);

  ScriptedPlatform again;
  Type(again, " q");
  EXPECT_EQ(RunSession(again),
            Banner() + Found() +
                MailScreen({hyphens, "Message from Jane Doe", "          later note", hyphens}) +
                Menu('Q') + Saving());
  EXPECT_EQ(folder.Slurp("dlog1.dat"), "");
}

// The session time limit is tested at the top of each menu pass: that pass
// shows "Time expired.", clears the screen and ends the menu without
// waiting for a key. The record is still written and the mailbox emptied,
// silently.
TEST(TimeLimitTest, EndsTheSessionAtTheNextMenuPassAndStillSaves) {
  WorkFolder folder;
  PersonRecord jane = JaneWithDetails();
  jane.Answer(12) = 7;  // cleaned at start-up: shows whether the record was written
  WriteMemberFile(folder, {jane});
  folder.Write("dlog1.dat", "old mail\r\n");
  ScriptedPlatform caller;  // the session opens at 12:00:00
  caller.At(43200 + 600);   // exactly the limit: nothing happens yet
  Type(caller, " 7");
  caller.At(43200 + 600.01);
  Type(caller, " ");  // the pause of the mail screen
  Type(caller, "4");  // never read: the expired pass needs no key
  Type(caller, "5");
  ParameterFields fields;
  fields.TimeLimit = "600";
  const std::string out = RunSession(caller, fields);

  EXPECT_EQ(out, Banner() + Found() + MailScreen({"old mail"}) + Menu('7') +
                     MailScreen({"old mail"}) + "\r\nTime expired.\r\n" + "\f");
  EXPECT_FALSE(caller.ScriptUsedUp());
  EXPECT_EQ(caller.ReadsAfterGone(), 0u);
  EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 1).Answer(12), 0);
  EXPECT_EQ(folder.Slurp("dlog1.dat"), "");
}

// The session's limit passes while the door waits at a prompt and the
// caller types nothing: the wait ends at the limit with "Time expired.",
// and the door winds down and saves without needing another key (a menu
// pass that begins after it clears the screen, as in every expired
// session).
TEST(TimeLimitTest, ActsWhileTheDoorWaitsWithoutAKey) {
  const PersonRecord jane = JaneWithDetails();
  const std::string menu_prompt = Menu('5').substr(0, Menu('5').size() - 3);
  const std::string pause = MailScreen().substr(0, MailScreen().find("[PAUSE]") + 7);
  const std::string expired = "\r\nTime expired.\r\n";
  const struct {
    const char* what;
    std::string keys;   // typed at once
    std::string later;  // typed 400 s in (a line begun then has its own limit at 700 s)
    std::string shown;
    std::string phone;
  } cases[] = {
      {"the main menu", " ", "", Banner() + Found() + MailScreen() + menu_prompt + expired,
       "555-0101"},
      {"the mail pause", "", "", Banner() + Found() + pause + expired + "\f", "555-0101"},
      {"a line of the form", " ", "4555",
       Banner() + Found() + MailScreen() + Menu('4') + "\r\n" + Line("Time for some info...") +
           "\r\n\r\n" + Line(kFormPrompts[0]) + ">555" + expired,
       "555"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkFolder folder;
    PersonRecord stored = jane;
    stored.Answer(12) = 7;  // cleaned at start-up: shows whether the record was written
    WriteMemberFile(folder, {stored});
    ScriptedPlatform caller;  // the session opens at 12:00:00
    Type(caller, c.keys);
    caller.At(43200 + 400);
    Type(caller, c.later);
    caller.At(43200 + 3600).Keys("5");  // long after the limit
    ParameterFields fields;
    fields.TimeLimit = "600";
    EXPECT_EQ(RunSession(caller, fields), c.shown);
    EXPECT_EQ(caller.KeysLeft(), 1u);
    EXPECT_EQ(caller.Deadlines(), 1u) << "one wait, ended by the limit";
    EXPECT_NEAR(caller.Clock(), 43200 + 600.01, 1e-6) << "at the limit";
    const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 1);
    EXPECT_EQ(r.Answer(12), 0);
    EXPECT_EQ(r.Phone(), c.phone);
  }
}

// The line limit runs out while the third answer (height) is typed: the
// text typed so far is stored there, the later fields stay empty, and the
// new member is written at the number taken at registration.
TEST(LineLimitTest, RunningOutInsideTheFormStillSavesTheNewMember) {
  WorkFolder folder;
  const PersonRecord first = MakeMember("First Member", 'M');
  const PersonRecord second = MakeMember("Second Member", 'F');
  WriteMemberFile(folder, {first, second});
  folder.Write("dlog3.dat", "left from an old member\r\n");
  ScriptedPlatform caller;  // 12:00:00
  Type(caller, "555-0100\r150\r180");
  caller.At(43200 + 301);  // the limit passes before the next key
  Type(caller, "xy");      // typed too late: the door winds down without them
  const std::string out = RunSession(caller);

  const std::string expected = Banner() + kCrLf + kCrLf + Line("Welcome, new client!!!") + kCrLf +
                               kCrLf + Line("Time for some info...") + kCrLf + kCrLf +
                               Line(kFormPrompts[0]) + ">555-0100" + kCrLf + kCrLf +
                               Line(kFormPrompts[1]) + ">150" + kCrLf + kCrLf +
                               Line(kFormPrompts[2]) + ">180" + "\f";
  EXPECT_EQ(out, expected);
  EXPECT_EQ(caller.KeysLeft(), 2u) << "no key needed after the limit";
  EXPECT_EQ(caller.ReadsAfterGone(), 0u);

  const std::string file = folder.Slurp("people.dat");
  ASSERT_EQ(file.size(), 4 * kRecordBytes);
  EXPECT_EQ(RecordAt(file, 1).bytes, RecordBytes(first));
  EXPECT_EQ(RecordAt(file, 2).bytes, RecordBytes(second));
  const StoredRecord r = RecordAt(file, 3);
  EXPECT_EQ(r.Name(), "Jane Doe");
  EXPECT_EQ(r.Phone(), "555-0100");
  EXPECT_EQ(r.Weight(), "150");
  EXPECT_EQ(r.Height(), "180");
  // The questions never asked leave the new member's fields empty; nothing
  // of the second member, the last one the lookup read, is in the record.
  for (const std::string& field :
       {r.HairColor(), r.EyeColor(), r.SkinColor(), r.Age(), r.Description()}) {
    EXPECT_EQ(field, "");
  }
  PersonRecord stored = MakeMember("Jane Doe", 'F');
  stored.Phone.Assign("555-0100");
  stored.Weight.Assign("150");
  stored.Height.Assign("180");
  EXPECT_EQ(r.bytes, RecordBytes(stored));
  EXPECT_EQ(folder.Slurp("dlog3.dat"), "");
}

// The caller's line ends in the middle of the form, by the end of input or
// by a failing write: the session winds down without waiting and saves.
TEST(HangupTest, InTheMiddleOfTheFormStillSaves) {
  for (const bool by_write : {false, true}) {
    SCOPED_TRACE(by_write ? "failed write" : "end of input");
    WorkFolder folder;
    WriteMemberFile(folder, {MakeMember("Someone Else", 'M')});
    folder.Write("dlog2.dat", "old\r\n");
    ScriptedPlatform caller;
    const std::string before_weight =
        Banner() +
        Registration({"555-0100"}).substr(0, Registration({"555-0100"}).find(kFormPrompts[1]));
    if (by_write) {
      // The line is gone when the door echoes the third weight key.
      caller.FailWritesAfter(before_weight.size() + Line(kFormPrompts[1]).size() + 3);
      Type(caller, "555-0100\r140\r");
    } else {
      Type(caller, "555-0100\r14");
    }
    const std::string out = RunSession(caller);
    EXPECT_EQ(out, before_weight + Line(kFormPrompts[1]) + ">14");
    EXPECT_LE(caller.ReadsAfterGone(), 1u);

    const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 2);
    ASSERT_TRUE(r.Present());
    EXPECT_EQ(r.Name(), "Jane Doe");
    EXPECT_EQ(r.Phone(), "555-0100");
    // A key whose echo failed was still typed and stored.
    const std::string weight = by_write ? "140" : "14";
    EXPECT_EQ(r.Weight(), weight);
    EXPECT_EQ(r.Description(), "");
    EXPECT_EQ(folder.Slurp("dlog2.dat"), "");
  }
}

// The line goes at the moment the door echoes the "yes" (or the M) that
// opens the composer: the composer gets no line, and no message is stored.
// Nothing that the shared input line held from an earlier prompt (here the
// description typed into the form) may become one.
TEST(HangupTest, AtTheComposersDoorStoresNoLineThatWasNeverTyped) {
  const std::string kDescription = "MY-DESCRIPTION-NOT-A-MESSAGE";
  const std::string kForm = " 4" + std::string(7, '\r') + kDescription + "\r";
  const struct {
    const char* what;
    std::string keys;  // after the form
    std::string echo;  // the echo whose write fails
    const char* mailbox;
  } cases[] = {
      {"menu 5, the caller's own profile", "5y", "Yes\r\n", "dlog1.dat"},
      {"a profile from the match list", "31\ry", "Yes\r\n", "dlog2.dat"},
      {"M in the Client-Viewer", "6.m", "M\r\n", "dlog2.dat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t fail_at = 0;
    for (const bool failing : {false, true}) {
      WorkFolder folder;
      PersonRecord bob = MakeMember("Bob Smith", 'M');
      SetAllAnswers(bob, 2);
      WriteMemberFile(folder, {JaneWithDetails(), bob});
      ScriptedPlatform caller;
      if (failing) caller.FailWritesAfter(fail_at);
      Type(caller, kForm + c.keys);
      const std::string out = RunSession(caller);
      if (!failing) {
        // The same session on a line that stays: the composer opens.
        ASSERT_NE(out.find("Begin message here:"), std::string::npos) << out;
        fail_at = out.rfind(c.echo, out.find("Begin message here:"));
        ASSERT_NE(fail_at, std::string::npos);
        continue;
      }
      EXPECT_EQ(out.size(), fail_at);
      EXPECT_EQ(folder.Slurp(c.mailbox).find(kDescription), std::string::npos)
          << folder.Slurp(c.mailbox);
      EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 1).Description(), kDescription);
    }
  }
}

// A hangup at a form question before anything is typed keeps that field's
// earlier value; something typed is stored. Through a failed write and
// through the end of input.
TEST(HangupTest, AtAFormQuestionWithNothingTypedKeepsTheField) {
  const PersonRecord jane = JaneWithDetails();
  const struct {
    const char* what;
    bool by_write;  // else by the end of input
    std::string typed;
    std::string height;
  } cases[] = {
      {"end of input, nothing typed", false, "", "5'6\""},
      {"end of input, 6 typed", false, "6", "6"},
      {"the prompt's write fails", true, "6", "5'6\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t prompt_at = std::string::npos;
    for (const bool failing : {false, true}) {
      if (failing && !c.by_write) break;
      WorkFolder folder;
      WriteMemberFile(folder, {jane});
      ScriptedPlatform caller;
      if (failing) caller.FailWritesAfter(prompt_at);  // the ">" of the height question
      Type(caller, " 4555-0199\r140\r");               // phone and weight, then the height question
      Type(caller, c.typed);
      const std::string out = RunSession(caller);
      if (c.by_write && !failing) {
        prompt_at = out.find(Line(kFormPrompts[2]));
        ASSERT_NE(prompt_at, std::string::npos);
        prompt_at += Line(kFormPrompts[2]).size();
        continue;
      }
      const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 1);
      EXPECT_EQ(r.Phone(), "555-0199");
      EXPECT_EQ(r.Weight(), "140");
      EXPECT_EQ(r.Height(), c.height);
      EXPECT_EQ(r.HairColor(), "red");
      EXPECT_EQ(r.Description(), "Reads a lot.");
    }
  }
}

// A member file with 32 767 records has no record number left for a new
// member.
class FullMemberFileTest : public ::testing::Test {
 protected:
  static constexpr std::uintmax_t kRecords = 32767;

  void SetUp() override {
    const int fd = ::open("people.dat", O_RDWR | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string header = HeaderBytes();
    ASSERT_EQ(::pwrite(fd, header.data(), header.size(), 0), static_cast<ssize_t>(kRecordBytes));
    ASSERT_EQ(::pwrite(fd, last_.data(), last_.size(), (kRecords - 1) * kRecordBytes),
              static_cast<ssize_t>(kRecordBytes));
    ASSERT_EQ(::ftruncate(fd, kRecords * kRecordBytes), 0);  // sparse: no real write
    ::close(fd);
  }

  std::string Records(long first, long count) {
    const int fd = ::open("people.dat", O_RDONLY);
    std::string bytes(count * kRecordBytes, '\0');
    const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), first * kRecordBytes);
    ::close(fd);
    return n == static_cast<ssize_t>(bytes.size()) ? bytes : std::string();
  }

  WorkFolder folder_;
  PersonRecord last_member_ = [] {
    PersonRecord r = MakeMember("Last Member", 'M');
    r.Phone.Assign("555-SECRET");
    r.Answer(3) = 4;
    return r;
  }();
  std::string last_ = RecordBytes(last_member_);
};

TEST_F(FullMemberFileTest, NewCallerIsToldAndNothingIsWritten) {
  folder_.Write("dlog32767.dat", "kept\r\n");
  ScriptedPlatform caller;
  Type(caller, " 5nq");
  const std::string out = RunSession(caller);

  PersonRecord shown = MakeMember("Jane Doe", 'F');
  EXPECT_EQ(out, Banner() + kCrLf +
                     Line("Sorry, the member list is full: no new members can join.") +
                     Line("You may look around, but nothing of this visit will be kept.") + kCrLf +
                     MailScreen({"File not found."}) + Menu('5') +
                     ProfileScreen(0, shown, 100, false) + Menu('Q'));  // "n" is no menu key
  EXPECT_EQ(out.find("555-SECRET"), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size("people.dat"), kRecords * kRecordBytes);
  EXPECT_EQ(Records(0, 1), HeaderBytes());
  EXPECT_EQ(Records(kRecords - 1, 1), last_);
  EXPECT_EQ(folder_.Slurp("dlog32767.dat"), "kept\r\n");
  EXPECT_FALSE(folder_.Exists("dlog-32768.dat"));
  EXPECT_FALSE(folder_.Exists("dlog0.dat"));
}

// A caller without a record number has no mailbox: M in the Client-Viewer,
// on the caller's own number 0, starts no message.
TEST_F(FullMemberFileTest, NoMessageToNumberZeroFromTheClientViewer) {
  ScriptedPlatform caller;
  Type(caller, " 6mqq");
  const std::string out = RunSession(caller);
  EXPECT_NE(out.find("Selection 0:"), std::string::npos);
  EXPECT_EQ(out.find(Composer({}, false)), std::string::npos);
  EXPECT_EQ(out.substr(out.size() - Menu('Q').size()), Menu('Q'));
  EXPECT_FALSE(folder_.Exists("dlog0.dat"));
}

TEST_F(FullMemberFileTest, ExistingMemberIsStillFoundAndSaved) {
  ScriptedPlatform caller;
  Type(caller, " 4\r\r\r\r\r\r\rnew text\rq");
  ParameterFields fields;
  fields.UserName = "Last Member";
  fields.Gender = "M";
  const std::string out = RunSession(caller, fields);
  EXPECT_EQ(out.find(Found()), Banner().size());
  const StoredRecord r = RecordAt(Records(kRecords - 1, 1), 0);
  EXPECT_EQ(r.Name(), "Last Member");
  EXPECT_EQ(r.Phone(), "");
  EXPECT_EQ(r.Description(), "new text");
  EXPECT_EQ(r.Answer(3), 4);
  EXPECT_EQ(std::filesystem::file_size("people.dat"), kRecords * kRecordBytes);
  EXPECT_EQ(folder_.Slurp("dlog32766.dat"), "");
}

}  // namespace
