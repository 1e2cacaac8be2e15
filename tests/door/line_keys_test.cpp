// The real pairloom program on a real line, a pipe and a pseudo-terminal:
// the keys that today's terminals send (DEL for Backspace, escape sequences
// for cursor and function keys), keys typed on past a full message, a
// hangup at a form question, and the session's time limit while the caller
// types nothing.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/member_files.h"
#include "tests/support/transcript.h"

using namespace transcript;

namespace {

constexpr double kTimeout = 10;
const std::string kPause = "[PAUSE]";
const std::string kMenuPrompt = MenuPrompt();

struct Line {
  const char* what;
  ChildProcess::InputFrom input;
};

void PrintTo(const Line& line, std::ostream* out) { *out << line.what; }

const Line kLines[] = {
    {"a pipe", ChildProcess::InputFrom::kPipe},
    {"a pseudo-terminal", ChildProcess::InputFrom::kTerminal},
};

// Jane Doe (the caller, member 1) with a few details, and Bob Smith.
void WriteMembers(const WorkFolder& folder) {
  PersonRecord jane = MakeMember("Jane Doe", 'F');
  jane.Phone.Assign("555-0101");
  jane.Weight.Assign("130");
  jane.Height.Assign("5'6\"");
  SetAllAnswers(jane, 2);
  PersonRecord bob = MakeMember("Bob Smith", 'M');
  SetAllAnswers(bob, 3);
  WriteMemberFile(folder, {jane, bob});
}

class LineKeysTest : public ::testing::TestWithParam<Line> {
 protected:
  void SetUp() override {
    if (GetParam().input == ChildProcess::InputFrom::kTerminal &&
        !ChildProcess::TerminalAvailable()) {
      GTEST_SKIP() << "no pseudo-terminal can be opened here";
    }
    WriteMembers(folder_);
  }

  ChildProcess StartDoor(const ParameterFields& fields = {}) {
    WriteParameterFile(fields);
    return ChildProcess(PAIRLOOM_PATH, {"door.sys"}, GetParam().input);
  }

  WorkFolder folder_;
};

// DEL erases as backspace does; escape sequences type nothing; in the
// Client-Viewer Right and Up go up one, Left and Down down one.
TEST_P(LineKeysTest, DeleteErasesAndEscapeSequencesTypeNothing) {
  ChildProcess door = StartDoor();
  // On a terminal no key may be typed before the door has made it raw.
  ASSERT_TRUE(door.WaitForOutput(kPause, kTimeout)) << door.Output();
  door.Send(" 4");
  ASSERT_TRUE(door.WaitForOutput("phone number? (or press enter to not give it out)\r\n>"));
  const std::size_t answer_at = door.Output().size();
  door.Send("555-12x\x7f" "34\x1b[A\x1b[D\r");  // Backspace as DEL, then Up and Left
  ASSERT_TRUE(door.WaitForOutput("weight?")) << door.Output();
  EXPECT_EQ(door.Output().substr(answer_at, 16), "555-12x\b \b34\r\n\r\n");
  door.Send("1\x1bOP" "5\x1b[15~" "0\r");  // F1 and F5 inside the weight
  ASSERT_TRUE(door.WaitForOutput("height?")) << door.Output();
  door.Send("\r\r\r\r\r\r");
  ASSERT_TRUE(door.WaitForOutput(kMenuPrompt + "4\r\n")) << door.Output();

  door.Send("6");
  ASSERT_TRUE(door.WaitForOutput("Command->")) << door.Output();
  // Right to member 2, Left back to 1, Down to 2 (wrapping), Up to 1.
  door.Send("\x1b[C\x1b[D\x1b[B\x1bOAq");
  ASSERT_TRUE(door.WaitForOutput("Command->Q\r\n")) << door.Output();
  const std::string out = door.Output();
  std::vector<std::string> echoes;
  for (std::size_t at = out.find("Command->"); at != std::string::npos;
       at = out.find("Command->", at + 1)) {
    echoes.push_back(out.substr(at + 9, 1));
  }
  EXPECT_EQ(echoes, (std::vector<std::string>{">", "<", "<", ">", "Q"}));
  std::vector<std::string> selections;
  for (std::size_t at = out.find("Selection "); at != std::string::npos;
       at = out.find("Selection ", at + 1)) {
    selections.push_back(out.substr(at + 10, 1));
  }
  EXPECT_EQ(selections, (std::vector<std::string>{"1", "2", "1", "2", "1"}));
  EXPECT_EQ(out.find("[A"), std::string::npos);
  EXPECT_EQ(out.find("[15~"), std::string::npos);

  door.Send("q");
  ASSERT_TRUE(door.Wait(kTimeout));
  EXPECT_EQ(door.ExitStatus(), 0);
  const StoredRecord r = RecordAt(folder_.Slurp("people.dat"), 1);
  EXPECT_EQ(r.Phone(), "555-1234");
  EXPECT_EQ(r.Weight(), "150");
}

// A sixth line typed on before the composer ends by itself after the fifth
// is dropped: it neither becomes viewer commands (m, a second composer)
// nor a second message.
TEST_P(LineKeysTest, KeysTypedPastTheFifthLineAreDropped) {
  ChildProcess door = StartDoor();
  // On a terminal no key may be typed before the door has made it raw.
  ASSERT_TRUE(door.WaitForOutput(kPause, kTimeout)) << door.Output();
  door.Send(" 6.");
  ASSERT_TRUE(door.WaitForOutput("Selection 2:")) << door.Output();
  ASSERT_TRUE(door.WaitForOutput("Command->")) << door.Output();
  const std::vector<std::string> body = {"line 1 of my note", "line 2 of my note",
                                         "line 3 of my note", "line 4 of my note",
                                         "line 5 of my note"};
  std::string keys = "m";
  for (const std::string& line : body) keys += line + "\r";
  door.Send(keys + "line 6 of my note\r");
  ASSERT_TRUE(door.WaitForOutput("Message sent...")) << door.Output();
  door.Send("qq");
  ASSERT_TRUE(door.Wait(kTimeout)) << door.Output();
  EXPECT_EQ(door.ExitStatus(), 0);
  const std::string out = door.Output();
  EXPECT_EQ(out.find("Begin message here:"), out.rfind("Begin message here:"))
      << "one composer only";
  EXPECT_EQ(out.find("line 6"), std::string::npos);
  EXPECT_EQ(folder_.Slurp("dlog2.dat"), MailBlock("Jane Doe", body));
}

// The caller types nothing more at a form question: the door ends when
// the session's time is up, without a key and without using the CPU while
// it waits; the field asked keeps its value, the one answered is saved.
TEST_P(LineKeysTest, SessionLimitEndsAnIdleDoor) {
  ParameterFields fields;
  fields.TimeLimit = "2";
  ChildProcess door = StartDoor(fields);
  ASSERT_TRUE(door.WaitForOutput(kPause, kTimeout)) << door.Output();
  door.Send(" 4555-9999\r");
  ASSERT_TRUE(door.WaitForOutput("weight?       (or press enter to not give it out)\r\n>"))
      << door.Output();
  ASSERT_TRUE(door.Wait(kTimeout)) << "the door still waits:\n" << door.Output();
  EXPECT_EQ(door.ExitStatus(), 0);
  EXPECT_TRUE(door.Output().ends_with(
      "weight?       (or press enter to not give it out)\r\n>\r\nTime expired.\r\n"))
      << door.Output();
  EXPECT_GT(door.SecondsToEnd(), 1.9);
  EXPECT_LT(door.SecondsToEnd(), 4.0);
  EXPECT_LT(door.CpuSeconds(), 0.3) << "the wait took CPU";
  const StoredRecord r = RecordAt(folder_.Slurp("people.dat"), 1);
  EXPECT_EQ(r.Phone(), "555-9999");
  EXPECT_EQ(r.Weight(), "130");
  EXPECT_EQ(r.Height(), "5'6\"");
}

// The caller hangs up at a form question before typing anything: that
// field keeps its value; the one answered before is saved.
TEST_P(LineKeysTest, HangupAtAFormQuestionKeepsTheField) {
  ChildProcess door = StartDoor();
  ASSERT_TRUE(door.WaitForOutput(kPause, kTimeout)) << door.Output();
  door.Send(" 4555-9999\r");
  ASSERT_TRUE(door.WaitForOutput("weight?       (or press enter to not give it out)\r\n>"))
      << door.Output();
  if (GetParam().input == ChildProcess::InputFrom::kPipe) {
    door.CloseInput();
  } else {
    door.CloseTerminal();
  }
  ASSERT_TRUE(door.Wait(kTimeout));
  EXPECT_EQ(door.ExitStatus(), 0);
  const StoredRecord r = RecordAt(folder_.Slurp("people.dat"), 1);
  EXPECT_EQ(r.Phone(), "555-9999");
  EXPECT_EQ(r.Weight(), "130");
  EXPECT_EQ(r.Height(), "5'6\"");
}

INSTANTIATE_TEST_SUITE_P(OnALine, LineKeysTest, ::testing::ValuesIn(kLines),
                         [](const auto& info) {
                           return info.param.input == ChildProcess::InputFrom::kPipe
                                      ? std::string("Pipe")
                                      : std::string("Terminal");
                         });

}  // namespace
