// The caller hanging up: the end of input, a failed write, SIGHUP or
// SIGTERM make the session abort, drop its output and end every wait for a
// key at once, so that the door winds down and still saves the caller.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "door/main_menu.h"
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "doorkit/text_file_display.h"
#include "doorkit/time_limits.h"
#include "members/door_state.h"
#include "members/person_record.h"
#include "tests/support/transcript.h"
#include "tests/support/child_process.h"
#include "tests/support/door_test_support.h"

namespace {

// In-process, on the scripted line.

class HangupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorKit(platform_);
    DoorSession.DoorInfo.ScreenWidth = 80;
    DoorSession.DoorInfo.TimeLimit = 3600;
    DoorSession.StartTime = platform_.Clock();
    DoorSession.StartElapsed = platform_.ElapsedSeconds();
  }

  // Every prompt of the kit, as a door winding down calls them; each must
  // return at once and send nothing.
  void WindDown() {
    const std::size_t before = platform_.Output().size();
    char key = 'x';
    ReadKey(key);
    EXPECT_EQ(key, '\r');
    EXPECT_FALSE(NoKeyWaiting()) << "a read would return at once";
    EXPECT_FALSE(AskYesNo());
    ReadHotkey(key, "Q123");
    EXPECT_EQ(key, 'Q');
    PausePrompt();
    CountedString<80> line;
    line.Assign("kept");
    ReadLine(line, 80, false);
    EXPECT_EQ(line.Text(), "kept");
    folder_.Write("mail.txt", "a message\r\n");
    ShowTextFile("mail.txt");
    CheckTimeLimit();
    WriteLine("Saving!");
    ClearScreen();
    EXPECT_EQ(platform_.Output().size(), before) << "output after the hangup is dropped";
    EXPECT_LE(platform_.ReadsAfterGone(), 1u);
  }

  WorkFolder folder_;
  ScriptedPlatform platform_;
};

TEST_F(HangupTest, EndOfInputInALineAbortsAndKeepsWhatWasTyped) {
  platform_.Keys("ab");  // and then the line ends
  CountedString<80> line;
  ReadLine(line, 80, false);
  EXPECT_EQ(line.Text(), "ab");
  EXPECT_TRUE(DoorSession.Aborted);
  EXPECT_EQ(platform_.Output(), "ab");
  WindDown();
}

TEST_F(HangupTest, HangupWhileShowingAFile) {
  folder_.Write("long.txt", std::string(20, 'x') + "\r\n" + std::string(20, 'y') + "\r\n");
  platform_.AfterOutput(5).Hangup().Keys("never");
  ShowTextFile("long.txt");
  EXPECT_TRUE(DoorSession.Aborted);
  EXPECT_LE(platform_.Output().size(), 6u) << "stops within a character of the hangup";
  WindDown();
}

TEST_F(HangupTest, FailedWriteMeansTheLineIsGone) {
  platform_.FailWritesAfter(10).Keys("typed but never read");
  WriteLine(std::string(20, 'w'));
  EXPECT_TRUE(DoorSession.Aborted);
  EXPECT_EQ(platform_.Output(), std::string(10, 'w'));
  WindDown();
  EXPECT_EQ(platform_.ReadsAfterGone(), 0u) << "the kit no longer asks the line for keys";
}

TEST_F(HangupTest, MainMenuEndsAtTheNextPassWithoutEcho) {
  // The caller views the own profile, declines to send mail, and hangs up
  // while the menu waits for the next choice.
  ResetDoorState();
  CallerRecord.Name.Assign("Jane Doe");
  CallerRecord.Gender = 'F';
  CallerRecordNo = 1;
  platform_.Keys("5n");
  MainMenu();
  const std::string menu = transcript::Menu('5');
  EXPECT_EQ(platform_.Output(), menu + transcript::ProfileScreen(1, CallerRecord, 100, true) +
                                    "No\r\n" + menu.substr(0, menu.size() - 3));
  EXPECT_TRUE(DoorSession.Aborted);
  EXPECT_LE(platform_.ReadsAfterGone(), 1u);
  WindDown();
}

// Through a real program on pipes.

TEST(PipeLineTest, KeysAndTheInputStatusOnAPipe) {
  ChildProcess probe(KEY_PROBE_PATH, {});
  ASSERT_TRUE(probe.WaitForOutput("ready\r\n"));
  probe.Send("w");
  ASSERT_TRUE(probe.WaitForOutput("119\r\nnone\r\n")) << probe.Output();
  probe.Send("wz");
  ASSERT_TRUE(probe.WaitForOutput("119\r\nwaiting\r\n122\r\n")) << probe.Output();
  probe.CloseInput();
  ASSERT_TRUE(probe.Wait());
  EXPECT_EQ(probe.ExitStatus(), 0);
  EXPECT_LT(probe.SecondsToEnd(), 1.0);
  EXPECT_EQ(probe.Output(), "ready\r\n119\r\nnone\r\n119\r\nwaiting\r\n122\r\n");
}

// Through the real door.

constexpr double kPromptWait = 5;

std::string RecordText(const std::string& file, int record, std::size_t offset) {
  const std::size_t at = static_cast<std::size_t>(record) * kPersonRecordSize + offset;
  if (file.size() < at + 1) return "<missing>";
  const std::size_t length = static_cast<unsigned char>(file[at]);
  return file.substr(at + 1, length);
}

class DoorHangupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ParameterFields fields;
    fields.UserName = "Hung Up";
    folder_.Write("door.sys", ParameterFileText(fields));
    ASSERT_EQ(RunProgram(PAIRINIT_PATH, {}).Status, 0);
  }

  // The door ended promptly and orderly, and saved the new member.
  void ExpectSavedPromptly(ChildProcess& door, bool read_output = true) {
    ASSERT_TRUE(door.Wait(5, read_output)) << "the door did not end";
    EXPECT_LT(door.SecondsToEnd(), 1.0);
    EXPECT_TRUE(door.Exited());
    EXPECT_EQ(door.ExitStatus(), 0);
    EXPECT_LT(door.CpuSeconds(), 0.25) << "the door spins";
    const std::string members = folder_.Slurp("people.dat");
    EXPECT_EQ(members.size(), 2 * kPersonRecordSize);
    EXPECT_EQ(RecordText(members, 1, offsetof(PersonRecord, Name)), "Hung Up");
  }

  static void ToPhonePrompt(ChildProcess& door) {
    ASSERT_TRUE(door.WaitForOutput(
        "What is your phone number? (or press enter to not give it out)\r\n>", kPromptWait))
        << door.Output();
  }

  static void ToMenu(ChildProcess& door) {
    ToPhonePrompt(door);
    // Eight answers of the form, Enter for "Press [ENTER]", a key for the
    // mail's pause.
    door.Send("555-0100\r\r\r\r\r\r\r\r\r ");
    ASSERT_TRUE(door.WaitForOutput(transcript::MenuPrompt(), kPromptWait)) << door.Output();
  }

  WorkFolder folder_;
};

TEST_F(DoorHangupTest, InputFromDevNull) {
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"}, ChildProcess::InputFrom::kDevNull);
  ExpectSavedPromptly(door);
}

TEST_F(DoorHangupTest, InputClosedInTheMiddleOfTheForm) {
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"});
  ToPhonePrompt(door);
  door.Send("555-0100\r80kg\r");
  ASSERT_TRUE(door.WaitForOutput("height?", kPromptWait));
  door.CloseInput();
  ExpectSavedPromptly(door);
  const std::string members = folder_.Slurp("people.dat");
  EXPECT_EQ(RecordText(members, 1, offsetof(PersonRecord, Phone)), "555-0100");
  EXPECT_EQ(RecordText(members, 1, offsetof(PersonRecord, Weight)), "80kg");
  // No output once the line is gone: the height question is the last thing shown.
  EXPECT_EQ(door.Output(),
            transcript::Banner() + transcript::RegistrationCutShort({"555-0100", "80kg", ""}));
}

TEST_F(DoorHangupTest, HangupSignalsWhileWaitingAtTheMenu) {
  for (int sig : {SIGHUP, SIGTERM}) {
    SCOPED_TRACE(strsignal(sig));
    std::remove("people.dat");
    ASSERT_EQ(RunProgram(PAIRINIT_PATH, {}).Status, 0);
    ChildProcess door(PAIRLOOM_PATH, {"door.sys"});
    ToMenu(door);
    ::usleep(300 * 1000);  // waiting for a key must not use the processor
    door.Signal(sig);
    ExpectSavedPromptly(door);
    EXPECT_EQ(RecordText(folder_.Slurp("people.dat"), 1, offsetof(PersonRecord, Phone)),
              "555-0100");
  }
}

TEST_F(DoorHangupTest, OutputReaderGone) {
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"});
  ToPhonePrompt(door);
  door.CloseOutput();
  door.Send("5");  // its echo finds nobody reading: EPIPE
  ExpectSavedPromptly(door);
  EXPECT_EQ(RecordText(folder_.Slurp("people.dat"), 1, offsetof(PersonRecord, Phone)), "5");
}

TEST_F(DoorHangupTest, ClosedOutputIsNoLineAndNoFileGetsTheOutput) {
  ParameterFields fields;
  fields.UserName = "Hung Up";
  fields.LogName = "door.log";
  folder_.Write("door.sys", ParameterFileText(fields));
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"}, ChildProcess::InputFrom::kPipe,
                    ChildProcess::OutputTo::kClosed);
  ExpectSavedPromptly(door);
  EXPECT_EQ(folder_.Slurp("door.log"), "");
}

TEST_F(DoorHangupTest, SignalWhileOutputIsStalled) {
  // The caller's side stops reading: the door's output fills the pipe and
  // the door blocks writing. A hangup signal must still end it.
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"});
  ToPhonePrompt(door);
  std::string keys;
  for (int i = 0; i < 600; ++i) keys += std::string(40, 'x') + "\x18";  // 160 bytes of echo each
  door.Send(keys);
  for (int i = 0; i < 500 && door.OutputPending() < 60000; ++i) ::usleep(10 * 1000);
  ASSERT_GE(door.OutputPending(), 60000) << "the output pipe did not fill";
  ::usleep(50 * 1000);
  door.Signal(SIGTERM);
  ExpectSavedPromptly(door, false);  // still not reading
}

}  // namespace
