// The real pairloom program, as a board runs it: the parameter file as the
// only argument, the caller's line on standard input and output (pipes or
// a pseudo-terminal), the files in the current directory.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "doorkit/posix_file_system.h"
#include "tests/support/child_process.h"
#include "tests/support/member_files.h"
#include "tests/support/transcript.h"

using namespace transcript;

namespace {

constexpr double kTimeout = 10;

// The program's exit status once it has ended, -1 when it did not end in
// time.
int Finish(ChildProcess& program) { return program.Wait(kTimeout) ? program.ExitStatus() : -1; }

void RunInitializer() {
  const ProgramResult init = RunProgram(PAIRINIT_PATH, {});
  ASSERT_EQ(init.Status, 0);
  ASSERT_EQ(init.Output, "\r\nStarting initialization.\r\nInitialization complete.\r\n\r\n");
}

const char kRegisterAndQuit[] = "555-0199\r150\r\r\r\r\r34\rHello there.\r\r q";

std::string RegisterAndQuitTranscript() {
  return Banner() + Registration({"555-0199", "150", "", "", "", "", "34", "Hello there."}) +
         MailScreen() + Menu('Q') + Saving();
}

void ExpectRegisteredMember(const WorkFolder& folder) {
  const std::string file = folder.Slurp("people.dat");
  ASSERT_EQ(file.size(), 2 * kRecordBytes);
  EXPECT_EQ(RecordAt(file, 0).bytes, HeaderBytes());
  const StoredRecord r = RecordAt(file, 1);
  EXPECT_EQ(r.Name(), "Jane Doe");
  EXPECT_EQ(r.Phone(), "555-0199");
  EXPECT_EQ(r.Weight(), "150");
  EXPECT_EQ(r.Age(), "34");
  EXPECT_EQ(r.Description(), "Hello there.");
  EXPECT_EQ(r.Gender(), 'F');
  EXPECT_EQ(r.Reserved(), 0);
  EXPECT_TRUE(folder.Exists("dlog1.dat"));
  EXPECT_EQ(folder.Slurp("dlog1.dat"), "");
}

TEST(OnPipesTest, NewCallerRegistersAndQuits) {
  WorkFolder folder;
  RunInitializer();
  WriteParameterFile();
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"});
  door.Send(kRegisterAndQuit);  // typed ahead: the new mailbox is empty, nothing is skipped
  EXPECT_EQ(Finish(door), 0);
  EXPECT_EQ(door.Output(), RegisterAndQuitTranscript());
  ExpectRegisteredMember(folder);
}

TEST(OnPipesTest, EndOfInputInTheFormStillSaves) {
  WorkFolder folder;
  RunInitializer();
  WriteParameterFile();
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"});
  door.Send("555-0100\r14");
  door.CloseInput();
  EXPECT_EQ(Finish(door), 0);
  EXPECT_EQ(door.Output(), Banner() + RegistrationCutShort({"555-0100", "14"}));
  const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 1);
  ASSERT_TRUE(r.Present());
  EXPECT_EQ(r.Phone(), "555-0100");
  EXPECT_EQ(r.Weight(), "14");
  EXPECT_EQ(r.Description(), "");  // the questions never asked stay empty
}

TEST(OnPipesTest, MissingMemberFileEndsWithRuntimeErrorTwo) {
  WorkFolder folder;
  WriteParameterFile();
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"});
  door.Send("\r\r\r");
  EXPECT_EQ(Finish(door), 2);
  const std::string out = door.Output();
  ASSERT_EQ(out.substr(0, Banner().size()), Banner());
  EXPECT_EQ(out.substr(Banner().size(), 16), "Runtime error 2:");
  EXPECT_EQ(out.substr(out.size() - 2), "\r\n");
  EXPECT_EQ(out.find("\r\n", Banner().size()), out.size() - 2);  // one line, nothing after
  EXPECT_FALSE(folder.Exists("people.dat"));
  EXPECT_FALSE(folder.Exists("dlog0.dat"));
  EXPECT_FALSE(folder.Exists("dlog1.dat"));
}

TEST(OnPipesTest, WithoutAParameterFileTheDoorEndsAtOnce) {
  const std::vector<std::vector<std::string>> command_lines = {
      {}, {"missing.sys"}, {"door.sys", "extra"}};
  for (const auto& args : command_lines) {
    WorkFolder folder;
    WriteParameterFile();
    RunInitializer();
    ChildProcess door(PAIRLOOM_PATH, args);
    door.CloseInput();
    EXPECT_EQ(Finish(door), 0);
    EXPECT_EQ(door.Output(), "Parameter file not found.\r\n");
    EXPECT_EQ(folder.Slurp("people.dat"), HeaderBytes());
  }
}

TEST(OnPipesTest, HelpAndVersionAnswerTheSysopAndTouchNothing) {
  WorkFolder folder;
  WriteParameterFile();
  const struct {
    std::vector<std::string> args;
    std::string starts;
  } cases[] = {
      {{"--help"}, "usage: pairloom DROPFILE\n"},
      {{"--version"}, "pairloom 1.50\n"},
  };
  for (const auto& c : cases) {
    ChildProcess door(PAIRLOOM_PATH, c.args);
    door.CloseInput();
    EXPECT_EQ(Finish(door), 0);
    EXPECT_EQ(door.Output().rfind(c.starts, 0), 0u) << door.Output();
    EXPECT_EQ(door.Output().find(Banner()), std::string::npos);
  }
  EXPECT_FALSE(folder.Exists("people.dat"));
  // Only alone do they mean that: beside another argument the door
  // ends as for any wrong command line.
  ChildProcess door(PAIRLOOM_PATH, {"--help", "door.sys"});
  door.CloseInput();
  EXPECT_EQ(Finish(door), 0);
  EXPECT_EQ(door.Output(), "Parameter file not found.\r\n");
}

TEST(OnTerminalTest, NewCallerRegistersAndQuits) {
  WorkFolder folder;
  RunInitializer();
  WriteParameterFile();
  if (!ChildProcess::TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"}, ChildProcess::InputFrom::kTerminal);
  // The terminal is in raw mode once the greeting is out: every key then
  // arrives unchanged and without echo.
  ASSERT_TRUE(door.WaitForOutput("Searching for your account...", kTimeout));
  door.Send(kRegisterAndQuit);
  EXPECT_EQ(Finish(door), 0);
  EXPECT_EQ(door.Output(), RegisterAndQuitTranscript());
  ExpectRegisteredMember(folder);
}

TEST(OnTerminalTest, HangupInTheFormStillSaves) {
  WorkFolder folder;
  RunInitializer();
  WriteParameterFile();
  if (!ChildProcess::TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"}, ChildProcess::InputFrom::kTerminal);
  ASSERT_TRUE(door.WaitForOutput("Searching for your account...", kTimeout));
  door.Send("555-0100\r14");
  ASSERT_TRUE(door.WaitForOutput(">14", kTimeout));
  door.CloseTerminal();
  EXPECT_EQ(Finish(door), 0);
  const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 1);
  ASSERT_TRUE(r.Present());
  EXPECT_EQ(r.Phone(), "555-0100");
  EXPECT_EQ(r.Weight(), "14");
  EXPECT_EQ(r.Description(), "");  // the questions never asked stay empty
  EXPECT_EQ(folder.Slurp("dlog1.dat"), "");
}

// Mail counts as shown only once its text reached the caller's line. A
// found member with mail waiting whose input ends before the mail screen
// could show anything (nothing typed, Enter, Enter and Quit) keeps the mail;
// a display that reached its end, the pause prompt answered, removes it.
TEST(OnPipesTest, MailIsKeptUnlessItReachedTheLine) {
  const std::string mail = MailBlock("Ann Other", {"see you friday"});
  const struct {
    const char* what;
    const char* keys;  // then end of input
    bool wait_for_pause;
    std::string after;
  } cases[] = {
      {"input ends at once", "", false, mail},
      {"Enter, then end of input", "\r", false, mail},
      {"Enter and Quit, then end of input", "\rq", false, mail},
      {"shown, then the pause key and Quit", " q", true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WorkFolder folder;
    WriteMemberFile(folder, {MakeMember("Jane Doe", 'F')});
    folder.Write("dlog1.dat", mail);
    WriteParameterFile();
    // Until the input has ended, another session holds the mailbox, so the
    // display cannot begin before the door can see that end.
    FileSystem& posix = PosixFileSystem::Instance();
    const int other_session = posix.Open("dlog1.dat", O_RDWR, 0);
    if (!c.wait_for_pause) {
      ASSERT_EQ(posix.Lock(other_session, LockKind::kExclusive, 0, 0, 0), 0);
    }
    ChildProcess door(PAIRLOOM_PATH, {"door.sys"});
    if (c.wait_for_pause) {
      ASSERT_TRUE(door.WaitForOutput("[PAUSE]", kTimeout));
    }
    door.Send(c.keys);
    door.CloseInput();
    posix.Close(other_session);
    EXPECT_EQ(Finish(door), 0);
    EXPECT_EQ(folder.Slurp("dlog1.dat"), c.after);
    if (c.wait_for_pause) {
      EXPECT_NE(door.Output().find("see you friday"), std::string::npos);
    }
  }
}

// A hangup while the mail is being shown: the messages whose closing line
// reached the line are removed at the end, every other one is kept whole
// for the next visit (never half a message).
TEST(OnTerminalTest, HangupDuringTheMailDisplayKeepsWhatWasNotShown) {
  WorkFolder folder;
  if (!ChildProcess::TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  WriteMemberFile(folder, {MakeMember("Jane Doe", 'F')});
  std::vector<std::string> blocks;
  std::string mail;
  for (int i = 0; i < 3000; ++i) {
    blocks.push_back(MailBlock("Sender " + std::to_string(i), {"note number " + std::to_string(i)}));
    mail += blocks.back();
  }
  folder.Write("dlog1.dat", mail);
  WriteParameterFile();
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"}, ChildProcess::InputFrom::kTerminal);
  ASSERT_TRUE(door.WaitForOutput("note number 3", kTimeout));
  door.CloseTerminal();
  EXPECT_EQ(Finish(door), 0);
  const std::string after = folder.Slurp("dlog1.dat");
  ASSERT_FALSE(after.empty()) << "the messages never shown were removed";
  // What is left is the last n messages, whole.
  std::string tail;
  std::size_t n = 0;
  while (tail.size() < after.size() && n < blocks.size()) tail = blocks[blocks.size() - ++n] + tail;
  EXPECT_EQ(after, tail);
  EXPECT_LT(n, blocks.size()) << "the messages that reached the line are removed";
}

// Two sessions of one member: the first is still on (a node the board
// forgot) while a second one changes the phone number and saves. When the
// first ends, it writes the description it changed and keeps the newer
// phone number and the answers it never touched.
TEST(OnPipesTest, AStaleSessionKeepsANewerSaveOfTheSameMember) {
  WorkFolder folder;
  PersonRecord jane = MakeMember("Jane Doe", 'F');
  jane.Phone.Assign("555");
  jane.Description.Assign("Old words.");
  SetAllAnswers(jane, 2, 1, 10);
  WriteMemberFile(folder, {jane});
  WriteParameterFile();
  ChildProcess stale(PAIRLOOM_PATH, {"door.sys"});
  stale.Send(" ");
  ASSERT_TRUE(stale.WaitForOutput(kMenuLines[0], kTimeout));
  {
    ChildProcess newer(PAIRLOOM_PATH, {"door.sys"});
    newer.Send(" 4555-0142\r\r\r\r\r\r\rOld words.\rq");
    newer.CloseInput();
    EXPECT_EQ(Finish(newer), 0);
  }
  ASSERT_EQ(RecordAt(folder.Slurp("people.dat"), 1).Phone(), "555-0142");
  stale.Send("4555\r\r\r\r\r\r\rNew words.\rq");
  stale.CloseInput();
  EXPECT_EQ(Finish(stale), 0);
  const StoredRecord r = RecordAt(folder.Slurp("people.dat"), 1);
  EXPECT_EQ(r.Phone(), "555-0142");
  EXPECT_EQ(r.Description(), "New words.");
  for (int q = 1; q <= 10; ++q) EXPECT_EQ(r.Answer(q), 2) << "answer " << q;
}

}  // namespace
