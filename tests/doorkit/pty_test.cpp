// The door kit on a real terminal: a pseudo-terminal as the caller's line.
// While the program runs the terminal is raw (no echo, keys one by one,
// Enter as CR, Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z as plain bytes, output
// unchanged), and on every way out the terminal is left as it was found.
#include <gtest/gtest.h>
#include <signal.h>
#include <termios.h>

#include <cstring>
#include <string>
#include <vector>

#include "members/person_record.h"
#include "tests/support/child_process.h"
#include "tests/support/door_test_support.h"
#include "tests/support/transcript.h"

namespace {

bool SameTerminalState(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The terminal is as it was found when the program started.
bool TerminalAsFound(const ChildProcess& program) {
  return SameTerminalState(program.TerminalModes(), program.TerminalModesAtStart());
}

ChildProcess OnTerminal(const std::string& program, const std::vector<std::string>& args = {}) {
  return ChildProcess(program, args, ChildProcess::InputFrom::kTerminal);
}

class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!ChildProcess::TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  }
  WorkFolder folder_;
};

TEST_F(PtyTest, KeysArriveRawOneByOneWithoutEcho) {
  ChildProcess probe = OnTerminal(KEY_PROBE_PATH);
  ASSERT_TRUE(probe.WaitForOutput("ready\r\n")) << probe.Output();

  const termios raw = probe.TerminalModes();
  EXPECT_EQ(raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
  EXPECT_EQ(raw.c_iflag & (ICRNL | IXON), 0u);
  EXPECT_EQ(raw.c_oflag & OPOST, 0u);

  // Each key alone, with no line end after it; each is answered before
  // the next is typed.
  std::string expected = "ready\r\n";
  const struct {
    const char* key;
    const char* code;
  } keys[] = {
      {"a", "97"},    {"\r", "13"},  {"\x13", "19"},  {"\x03", "3"},  {"\x1a", "26"},
      {"\x11", "17"}, {"\x04", "4"}, {"\x7f", "127"}, {"\x1c", "28"}, {"q", "113"},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(k.code);
    probe.Send(k.key);
    const std::string answer = std::string(k.code) + "\r\n";
    expected += answer;
    ASSERT_TRUE(probe.WaitForOutput(expected)) << probe.Output();
  }
  ASSERT_TRUE(probe.Wait());
  EXPECT_EQ(probe.ExitStatus(), 0);
  EXPECT_EQ(probe.Output(), expected) << "nothing echoed, CR LF sent as they are";
  EXPECT_TRUE(TerminalAsFound(probe));
}

TEST_F(PtyTest, NoKeyWaitingAsksWithoutWaitingOrConsuming) {
  ChildProcess probe = OnTerminal(KEY_PROBE_PATH);
  ASSERT_TRUE(probe.WaitForOutput("ready\r\n"));
  probe.Send("w");
  ASSERT_TRUE(probe.WaitForOutput("119\r\nnone\r\n")) << probe.Output();
  probe.Send("wz");
  ASSERT_TRUE(probe.WaitForOutput("119\r\nwaiting\r\n122\r\n")) << probe.Output();
  probe.Send("q");
  ASSERT_TRUE(probe.Wait());
  EXPECT_EQ(probe.ExitStatus(), 0);
}

TEST_F(PtyTest, TerminalIsRestoredOnEveryWayOut) {
  const struct {
    const char* what;
    const char* keys;  // typed once the probe is ready; "" sends `sig`
    int sig;
    int exit_status;  // -1: ended by the signal
    const char* output_end;
  } cases[] = {
      {"a normal end", "q", 0, 0, "113\r\n"},
      {"a run-time error report", "e", 0, 5, "101\r\nRuntime error 5: access denied\r\n"},
      {"SIGTERM", "", SIGTERM, 0, "ready\r\n"},
      {"SIGHUP", "", SIGHUP, 0, "ready\r\n"},
      {"a fatal signal", "", SIGINT, -1, "ready\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess probe = OnTerminal(KEY_PROBE_PATH);
    ASSERT_TRUE(probe.WaitForOutput("ready\r\n"));
    ASSERT_FALSE(TerminalAsFound(probe)) << "raw while running";
    if (c.sig != 0) {
      probe.Signal(c.sig);
    } else {
      probe.Send(c.keys);
    }
    ASSERT_TRUE(probe.Wait()) << "the probe did not end";
    if (c.exit_status >= 0) {
      EXPECT_EQ(probe.ExitStatus(), c.exit_status);
    } else {
      EXPECT_EQ(probe.EndSignal(), c.sig);
    }
    EXPECT_TRUE(probe.Output().ends_with(c.output_end)) << probe.Output();
    EXPECT_TRUE(TerminalAsFound(probe));
  }
}

TEST_F(PtyTest, BackgroundJobLeavesTheTerminalAlone) {
  // A session on the terminal whose foreground is its leader; pairinit
  // runs as a background job of it, as after "pairinit &". Changing the
  // terminal's modes from there would stop the job.
  ChildProcess job(PAIRINIT_PATH, {}, ChildProcess::InputFrom::kTerminalBackgroundJob);
  ASSERT_TRUE(job.Wait());
  EXPECT_EQ(job.ExitStatus(), 0) << "1: the job was stopped";
  EXPECT_EQ(job.Output(),
            "\r\r\nStarting initialization.\r\r\nInitialization complete.\r\r\n\r\r\n")
      << "the terminal's own output processing stays on";
  EXPECT_TRUE(TerminalAsFound(job));
  EXPECT_EQ(folder_.Slurp("people.dat").size(), kPersonRecordSize);
}

TEST_F(PtyTest, DoorEchoesOnlyWhatItAcceptsAndLeavesTheTerminalAsFound) {
  folder_.Write("door.sys", ParameterFileText(ParameterFields{}));
  {
    ChildProcess init = OnTerminal(PAIRINIT_PATH);
    ASSERT_TRUE(init.Wait());
    EXPECT_EQ(init.ExitStatus(), 0);
    EXPECT_EQ(init.Output(), "\r\nStarting initialization.\r\nInitialization complete.\r\n\r\n");
    EXPECT_TRUE(TerminalAsFound(init));
  }
  ChildProcess door = OnTerminal(PAIRLOOM_PATH, {"door.sys"});
  const std::string prompt = "(or press enter to not give it out)\r\n>";
  ASSERT_TRUE(door.WaitForOutput("phone number? " + prompt)) << door.Output();
  const std::size_t answer_at = door.Output().size();
  // Two characters, a backspace, Ctrl-S and Ctrl-C (ignored by the line
  // editor), one more character and Enter.
  door.Send(
      "42\b\x13\x03"
      "7\r");
  ASSERT_TRUE(door.WaitForOutput("weight? ")) << door.Output();
  EXPECT_EQ(door.Output().substr(answer_at, 10), "42\b \b7\r\n\r\n");
  // The rest of the form, "Press [ENTER]", the mail's pause, then quit
  // from the menu with a single key.
  door.Send("\r\r\r\r\r\r\r\r ");
  ASSERT_TRUE(door.WaitForOutput(transcript::MenuPrompt())) << door.Output();
  door.Send("q");
  ASSERT_TRUE(door.Wait());
  EXPECT_EQ(door.ExitStatus(), 0);
  EXPECT_TRUE(TerminalAsFound(door));
  const std::string members = folder_.Slurp("people.dat");
  ASSERT_EQ(members.size(), 2 * kPersonRecordSize);
  EXPECT_EQ(members.substr(kPersonRecordSize + offsetof(PersonRecord, Phone), 3),
            "\x02"
            "47");
}

// A board's way to hang up: SIGHUP to the door alone, with the terminal
// left open. The door still ends at once and saves the caller.
TEST_F(PtyTest, HangupSignalWithTheTerminalLeftOpenEndsAndSaves) {
  folder_.Write("door32.sys", FixtureBytes("dropfiles/enigma/male/door32.sys"));
  ASSERT_EQ(RunProgram(PAIRINIT_PATH, {}).Status, 0);
  ChildProcess door = OnTerminal(PAIRLOOM_PATH, {"door32.sys"});
  ASSERT_TRUE(door.WaitForOutput("Are you (M)ale or (F)emale?\r\n>")) << door.Output();
  door.Send("m");
  ASSERT_TRUE(door.WaitForOutput("phone number? ")) << door.Output();
  door.Send(std::string("555\r\0", 5));  // a telnet Enter
  ASSERT_TRUE(door.WaitForOutput("weight? ")) << door.Output();
  ::usleep(100 * 1000);
  door.Signal(SIGHUP);
  ASSERT_TRUE(door.Wait()) << "the door did not end";
  EXPECT_LT(door.SecondsToEnd(), 1.0);
  EXPECT_EQ(door.ExitStatus(), 0);
  EXPECT_TRUE(TerminalAsFound(door));
  const std::string members = folder_.Slurp("people.dat");
  ASSERT_EQ(members.size(), 2 * kPersonRecordSize);
  const std::string record = members.substr(kPersonRecordSize);
  EXPECT_EQ(record.substr(offsetof(PersonRecord, Name), 10), "\x09Iron Duke");
  EXPECT_EQ(record[offsetof(PersonRecord, Gender)], 'M');
  EXPECT_EQ(record.substr(offsetof(PersonRecord, Phone), 4),
            "\x03"
            "555");
}

}  // namespace
