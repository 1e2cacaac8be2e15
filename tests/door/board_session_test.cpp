// Whole sessions under a board's own drop file: a DOOR32.SYS names the
// caller but carries no gender, so the door asks for it once; telnet
// Enters (CR NUL, CR LF) at every wait; a drop file that names nobody.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "members/member_file.h"
#include "tests/support/transcript.h"
#include "tests/support/child_process.h"
#include "tests/support/member_files.h"

using namespace transcript;

namespace {

// The DOOR32.SYS ENiGMA½ writes for the handle "Night Owl".
const std::string kDoor32 = FixtureBytes("dropfiles/enigma/female/door32.sys");

// `echo` is the letter the door shows for the accepted key, in upper case even when the caller
// typed a small one. Ignored keys leave no trace in the output.
std::string GenderQuestion(std::string_view echo) {
  return Line("Are you (M)ale or (F)emale?") + ">" + std::string(echo) + kCrLf + kCrLf;
}

// A new client's registration with the gender question before the form.
std::string RegistrationWithGender(std::string_view gender_echo,
                                   const std::vector<std::string>& echoes) {
  // This has to equal the opening of what Registration returns, because its length is what gets
  // cut off there before the question is put in between. A difference in length would shift the
  // rest of the expected text.
  const std::string welcome = kCrLf + kCrLf + Line("Welcome, new client!!!") + kCrLf;
  return welcome + GenderQuestion(gender_echo) + Registration(echoes).substr(welcome.size());
}

// Runs the door inside the test process and returns what the caller saw. The drop file goes into
// the current directory, so a WorkFolder must exist first.
std::string RunDoor32Session(ScriptedPlatform& caller, const std::string& bytes = kDoor32) {
  // The stream is a temporary that closes at the end of this statement, so the bytes are in the
  // file before the door opens it.
  std::ofstream("door32.sys", std::ios::binary) << bytes;
  ResetDoorKit(caller);
  const int code = RunDoor({"door32.sys"});
  // A failing exit code comes back as text that equals no transcript, so the caller's comparison
  // fails and shows the code.
  if (code != 0) return "<exit code " + std::to_string(code) + ">";
  return caller.Output();
}

// The names as a set, so a comparison finds a file too many as well as one missing, whatever order
// the directory gives.
std::set<std::string> FilesHere() {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

TEST(Door32SessionTest, NewCallerIsAskedTheGenderOnceWithTelnetEntersAtEveryWait) {
  // One entry for each of the eight form lines: the first is stored as the phone number, the last
  // as the description.
  const std::vector<std::string> answers = {"555-0199", "", "", "", "", "", "34", "Owl."};
  // Form lines, "Press [ENTER]", the mail's [PAUSE] (answered by 5: were
  // the NUL or LF taken for its key, the menu would take the 5 and show the
  // profile), Quit.
  std::string keys = "xf";  // x is no answer: ignored
  // "<>" holds the place of the byte that follows the CR, filled in below with NUL or LF. The
  // first answer becomes "555-0199\r<>".
  for (const std::string& answer : answers) keys += answer + "\r<>";
  keys += "\r<>5q";
  // Two follower bytes times two ways of typing give four sessions, each in a new folder with an
  // empty member file.
  for (const char follower : {'\0', '\n'}) {
    for (const bool typed_ahead : {false, true}) {
      SCOPED_TRACE(std::string(follower == '\n' ? "CR LF" : "CR NUL") +
                   (typed_ahead ? ", typed ahead" : ", key by key"));
      WorkFolder folder;
      CreateMemberFile();
      std::string typed;
      for (std::size_t i = 0; i < keys.size(); ++i) {
        // At the last character compare() looks at the one character left, finds it unequal and
        // goes on, so no bounds check is needed. The extra ++i steps over the ">".
        if (keys.compare(i, 2, "<>") == 0) {
          // Appended as a char, a NUL stays in the string like any other byte.
          typed += follower;
          ++i;
        } else {
          typed += keys[i];
        }
      }
      ScriptedPlatform caller;
      if (typed_ahead) {
        caller.Keys(typed);
      } else {
        Type(caller, typed);
      }
      const std::string out = RunDoor32Session(caller);
      // The whole output is compared, so a follower byte taken for a key anywhere would show as an
      // extra echo, a skipped line or a second menu.
      EXPECT_EQ(out, Banner() + RegistrationWithGender("F", answers) + MailScreen() + Menu('Q') +
                         Saving());
      // A key left over would mean that the session ended before it had read all its input.
      EXPECT_EQ(caller.KeysLeft(), 0u);

      const std::string file = folder.Slurp("people.dat");
      ASSERT_EQ(file.size(), 2 * kRecordBytes);
      const StoredRecord r = RecordAt(file, 1);
      EXPECT_EQ(r.Name(), "Night Owl");
      EXPECT_EQ(r.Gender(), 'F');
      EXPECT_EQ(r.Phone(), "555-0199");
      EXPECT_EQ(r.Description(), "Owl.");
      EXPECT_EQ(FilesHere(), (std::set<std::string>{"door32.sys", "people.dat", "dlog1.dat"}))
          << "a DOOR32.SYS names no log file";

      // Next time the member is found and not asked again.
      ScriptedPlatform again;
      Type(again, " q");
      EXPECT_EQ(RunDoor32Session(again), Banner() + Found() + MailScreen() + Menu('Q') + Saving());
      // The second visit has to leave the member file the same to the byte.
      EXPECT_EQ(folder.Slurp("people.dat"), file);
    }
  }
}

TEST(Door32SessionTest, FoundMemberWithoutMOrFIsAskedAndTheAnswerKept) {
  const struct {
    char stored;
    std::string keys;
    std::string shown_after_found;
    char kept;
  } cases[] = {
      {' ', "m", GenderQuestion("M"), 'M'},
      {'\0', "F", GenderQuestion("F"), 'F'},
      {'x', "qf", GenderQuestion("F"), 'F'},
      {'F', "", "", 'F'},
      {'M', "", "", 'M'},
  };
  for (const auto& c : cases) {
    // to_string prints the character's code, so a blank shows as 32 and the NUL as 0 and both can
    // be told apart in a failure.
    SCOPED_TRACE(std::string("stored gender ") + std::to_string(c.stored));
    WorkFolder folder;
    // Night Owl is the second member, so an answer saved under a wrong number would leave record 2
    // as it was.
    WriteMemberFile(folder, {MakeMember("Someone Else", 'M'), MakeMember("Night Owl", c.stored)});
    ScriptedPlatform caller;
    // The last two keys answer the mail pause and quit. In the F and M rows nothing comes before
    // them, so a question asked there would take the pause's key and change the output.
    Type(caller, c.keys + " q");
    EXPECT_EQ(RunDoor32Session(caller),
              Banner() + Found() + c.shown_after_found + MailScreen() + Menu('Q') + Saving());
    EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 2).Gender(), c.kept);
  }
}

TEST(Door32SessionTest, ASessionEndingAtTheQuestionNeverGuesses) {
  WorkFolder folder;
  CreateMemberFile();
  ScriptedPlatform caller;
  Type(caller, "z").Hangup();  // z is no answer; then the line is gone
  const std::string out = RunDoor32Session(caller);
  // The output stops right behind the prompt: z is not echoed, and no form, menu or saving text
  // follows the hangup. The text is spelled out because GenderQuestion would add an echo and line
  // ends.
  EXPECT_EQ(out, Banner() + kCrLf + kCrLf + Line("Welcome, new client!!!") + kCrLf +
                     Line("Are you (M)ale or (F)emale?") + ">");
  // The record is in the file although the session broke off before the form, which is why the
  // next visit finds the member instead of registering a new one.
  const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 1);
  EXPECT_EQ(r.Name(), "Night Owl");
  EXPECT_EQ(r.Gender(), ' ') << "a new member's gender stays blank";

  // The next visit asks again.
  ScriptedPlatform again;
  Type(again, "m q");
  EXPECT_EQ(RunDoor32Session(again),
            Banner() + Found() + GenderQuestion("M") + MailScreen() + Menu('Q') + Saving());
  EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 1).Gender(), 'M');
}

TEST(Door32SessionTest, ChainTxtAsksNothing) {
  WorkFolder folder;
  CreateMemberFile();
  ScriptedPlatform caller;
  // Nine Enters: eight for the form lines and one for "Press [ENTER]". Then come the pause and the
  // quit.
  Type(caller, std::string(9, '\r') + " q");
  ParameterFields fields;
  fields.UserName = "Night Owl";
  // The drop file's small m has to be stored as M, with no question asked.
  fields.Gender = "m";
  EXPECT_EQ(RunSession(caller, fields), Banner() + Registration(std::vector<std::string>(8, "")) +
                                            MailScreen() + Menu('Q') + Saving());
  EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 1).Gender(), 'M');
}

// Through the real door on pipes: the NUL of a CR NUL that arrives in a
// read of its own, after the door has gone on to "[PAUSE]", does not
// answer it.
TEST(TelnetEnterTest, ALateNulDoesNotAnswerThePause) {
  WorkFolder folder;
  CreateMemberFile();
  folder.Write("door32.sys", kDoor32);
  ChildProcess door(PAIRLOOM_PATH, {"door32.sys"});
  ASSERT_TRUE(door.WaitForOutput("Are you (M)ale or (F)emale?\r\n>")) << door.Output();
  door.Send("f");
  ASSERT_TRUE(door.WaitForOutput("phone number?")) << door.Output();
  door.Send(std::string(8, '\r') + "\n");  // the form, by CR LF Enters
  ASSERT_TRUE(door.WaitForOutput("Press [ENTER] to continue...\r\n")) << door.Output();
  // The CR goes out alone; its NUL is held back until the door has moved on to the next prompt.
  door.Send("\r");
  ASSERT_TRUE(door.WaitForOutput("[PAUSE]")) << door.Output();
  ::usleep(50 * 1000);
  // Built with a length, because a "\0" literal would convert to an empty string and send nothing.
  door.Send(std::string(1, '\0'));
  // The door wipes "[PAUSE]" with this sequence once a key answers it. A passing run waits out the
  // full 0.3 s here, and the space below then shows that a real key still works.
  EXPECT_FALSE(door.WaitForOutput("\b \b", 0.3)) << "the NUL answered [PAUSE]";
  door.Send(" ");
  ASSERT_TRUE(door.WaitForOutput(MenuPrompt())) << door.Output();
  door.Send("q");
  ASSERT_TRUE(door.Wait());
  EXPECT_EQ(door.ExitStatus(), 0);
  const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 1);
  EXPECT_EQ(r.Name(), "Night Owl");
  EXPECT_EQ(r.Gender(), 'F');
}

// Through the real door: a drop file that names nobody ends the run before
// any file is touched.
TEST(NamelessCallerTest, EndsAtOnceTouchingNoFile) {
  const std::string chain_without_name =
      std::string("1\r\n\r\n555\r\nPW\r\n10\r\nF\r\n0\r\n12/22/26\r\n80\r\n24\r\n0\r\n0\r\n") +
      "0\r\n0\r\n0\r\n3600\r\n\r\n\r\nnew.log\r\n";
  // Some rows hold a name that must not be used: Jane stands behind the Ctrl-Z, and a real name
  // stands beside the handle with control bytes. The Ctrl-Z literal is split because "\x1a"
  // followed directly by a 1 would be read as one longer hex escape.
  const struct {
    const char* what;
    std::string name;
    std::string bytes;
  } cases[] = {
      {"an empty CHAIN.TXT", "door.sys", ""},
      {"a CHAIN.TXT with an empty name line that names a log file", "door.sys", chain_without_name},
      {"a Ctrl-Z first", "CHAIN.TXT",
       "\x1a"
       "1\r\nJane\r\n"},
      {"a DOOR32.SYS with no handle and no real name", "DOOR32.SYS",
       "2\r\n5\r\n38400\r\nBoard\r\n7\r\n\r\n\r\n30\r\n546\r\n1\r\n1\r\n"},
      {"a DORINFO1.DEF with no first and no last name", "DORINFO1.DEF",
       "Board\r\nSys\r\nOp\r\nCOM1\r\n38400\r\n0\r\n\r\n\r\nTown\r\n1\r\n30\r\n45\r\n-1\r\n"},
      {"a CHAIN.TXT whose name holds colour codes", "door.sys",
       ParameterFileText(ParameterFields{.UserName = "\x1b[1mJane\x1b[0m"})},
      {"a DOOR32.SYS whose handle holds control bytes", "DOOR32.SYS",
       "2\r\n5\r\n38400\r\nBoard\r\n7\r\nReal Name\r\nNi\x01\x02ght\r\n30\r\n546\r\n1\r\n1\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkFolder folder;
    folder.Write(c.name, c.bytes);
    folder.Write("people.dat", HeaderBytes());
    const ProgramResult result = RunProgram(PAIRLOOM_PATH, {c.name});
    // A missing name is a normal end with status 0, unlike the binary drop file in the next test,
    // which gives 1.
    EXPECT_EQ(result.Status, 0);
    EXPECT_EQ(result.Output, "No caller name in the parameter file.\r\n");
    EXPECT_EQ(FilesHere(), (std::set<std::string>{c.name, "people.dat"}));
    EXPECT_EQ(folder.Slurp("people.dat"), HeaderBytes());
  }
}

// Through the real door: binary data under a drop file's name is refused
// with a failing exit status, and nothing is written.
TEST(NotTextDropFileTest, IsRefusedTouchingNoFile) {
  std::string garbage;
  // 151 is odd, so each run of 256 steps passes through all 256 byte values once, NUL and the
  // control characters included. The data starts 7, 158, 53 and is the same on each run.
  for (int i = 0; i < 1500; ++i) garbage += static_cast<char>((i * 151 + 7) % 256);
  for (const char* name : {"DOOR32.SYS", "door.sys", "DOOR.SYS", "DORINFO1.DEF"}) {
    SCOPED_TRACE(name);
    WorkFolder folder;
    folder.Write(name, garbage);
    folder.Write("people.dat", HeaderBytes());
    // The shell sends standard error to a file, so that Output holds what the caller sees and
    // nothing else. The door's path arrives as $0 and the drop file as $1, and exec puts the door
    // in the shell's place, so the status is the door's own.
    const ProgramResult result =
        RunProgram("/bin/sh", {"-c", "exec \"$0\" \"$1\" 2>errors.txt", PAIRLOOM_PATH, name});
    EXPECT_EQ(result.Status, 1);
    EXPECT_EQ(result.Output, "The parameter file is not a text file.\r\n");
    EXPECT_EQ(folder.Slurp("errors.txt"),
              std::string("pairloom: ") + name +
                  ": not a text file (a NUL byte, or control characters in its lines)\n");
    // The shell's redirection made this file, not the door, so it goes before the folder is
    // listed.
    std::filesystem::remove("errors.txt");
    EXPECT_EQ(FilesHere(), (std::set<std::string>{name, "people.dat"}));
    EXPECT_EQ(folder.Slurp("people.dat"), HeaderBytes());
  }
}

// What WWIV writes, with its gfiles folder moved into the test's folder
// (line 17 stays without its trailing slash).
std::string WwivChain(const std::string& fixture) {
  std::string bytes = FixtureBytes("dropfiles/wwiv/" + fixture);
  const std::string folder = "/bbs/wwiv/gfiles\n";
  const std::size_t at = bytes.find(folder);
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a function
  // that returns a string. If the path is not found, the bytes come back unchanged and the test is
  // marked as failed.
  EXPECT_NE(at, std::string::npos);
  if (at != std::string::npos) bytes.replace(at, folder.size(), "gfiles\n");
  return bytes;
}

TEST(WwivSessionTest, ChainTxtLogGoesIntoTheFolderAndGenderNIsAsked) {
  WorkFolder folder;
  CreateMemberFile();
  std::filesystem::create_directory("gfiles");
  folder.Write("chain.txt", WwivChain("chain-sysop.txt"));
  ChildProcess door(PAIRLOOM_PATH, {"chain.txt"});
  // All keys are sent at once, ahead of the prompts: m for the gender, eight Enters for the form,
  // one for "Press [ENTER]", the pause, and quit.
  door.Send("m" + std::string(8, '\r') + "\r q");
  ASSERT_TRUE(door.Wait());
  EXPECT_EQ(door.ExitStatus(), 0);
  EXPECT_EQ(door.Output(), Banner() + RegistrationWithGender("M", std::vector<std::string>(8, "")) +
                               MailScreen() + Menu('Q') + Saving());
  // The folder line has no trailing slash, so the door has to put one in. Plain joining would give
  // the second name, a file beside the folder instead of in it.
  EXPECT_TRUE(folder.Exists("gfiles/inst-002.log"));
  EXPECT_FALSE(folder.Exists("gfilesinst-002.log"));
  const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 1);
  EXPECT_EQ(r.Name(), "SYSOP SAM");
  EXPECT_EQ(r.Gender(), 'M');
}

TEST(WwivSessionTest, ChainTxtWithGenderFAsksNothing) {
  WorkFolder folder;
  CreateMemberFile();
  std::filesystem::create_directory("gfiles");
  folder.Write("chain.txt", WwivChain("chain.txt"));
  ChildProcess door(PAIRLOOM_PATH, {"chain.txt"});
  // The same keys as in the test above but without the leading m: the F in the drop file is
  // enough.
  door.Send(std::string(8, '\r') + "\r q");
  ASSERT_TRUE(door.Wait());
  EXPECT_EQ(door.ExitStatus(), 0);
  EXPECT_EQ(door.Output(), Banner() + Registration(std::vector<std::string>(8, "")) +
                               MailScreen() + Menu('Q') + Saving());
  EXPECT_TRUE(folder.Exists("gfiles/inst-001.log"));
  EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 1).Gender(), 'F');
}

TEST(WwivSessionTest, DoorSysWithoutColonIsADoorSys) {
  WorkFolder folder;
  CreateMemberFile();
  // Other tests here put CHAIN.TXT text under the name door.sys, so the file name alone does not
  // settle the format.
  folder.Write("door.sys", FixtureBytes("dropfiles/wwiv/door.sys"));
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"});
  // The first key answers the gender question, which the door asks after reading this file too.
  door.Send("f" + std::string(8, '\r') + "\r q");
  ASSERT_TRUE(door.Wait());
  EXPECT_EQ(door.ExitStatus(), 0) << door.Output();
  EXPECT_EQ(door.Output(), Banner() + RegistrationWithGender("F", std::vector<std::string>(8, "")) +
                               MailScreen() + Menu('Q') + Saving());
  EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 1).Name(), "SYSOP SAM");
}

}  // namespace
