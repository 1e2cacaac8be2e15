// Mailboxes and the message composer: file names, appending (with the
// Ctrl-Z rule of text files), emptying, the new-mail screen, and the rules
// by which a message ends.
#include "mail/mailbox.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "doorkit/door_session.h"
#include "mail/file_exists.h"
#include "mail/message_composer.h"
#include "members/door_state.h"
#include "tests/door/transcript.h"
#include "tests/members/member_records.h"

using transcript::Composer;
using transcript::MailBlock;

namespace {

class MailboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Begin(caller_);
    ResetDoorState();
    CallerRecord = MakeMember("Not The Sender Name", 'F');  // the sender is UserName
    CallerRecordNo = 3;
  }

  // A fresh session of the door kit for `caller`.
  static void Begin(ScriptedPlatform& caller) {
    ResetDoorKit(caller);
    DoorSession.DoorInfo.ScreenWidth = 80;
    DoorSession.DoorInfo.UserName.Assign("Sally Sender");
  }

  WorkFolder folder_;
  ScriptedPlatform caller_;
};

TEST_F(MailboxTest, FileNamesCarryTheRecordNumberWithoutLeadingZeros) {
  EXPECT_EQ(MailboxFileName(1), "dlog1.dat");
  EXPECT_EQ(MailboxFileName(7), "dlog7.dat");
  EXPECT_EQ(MailboxFileName(45), "dlog45.dat");
  EXPECT_EQ(MailboxFileName(120), "dlog120.dat");
  EXPECT_EQ(MailboxFileName(32766), "dlog32766.dat");
}

TEST_F(MailboxTest, AppendCreatesTheFileAndAddsOneLineEach) {
  AppendToMailbox(45, "first");
  AppendToMailbox(45, std::string(85, 'x'));  // cut to 80
  AppendToMailbox(45, "");
  EXPECT_EQ(folder_.Slurp("dlog45.dat"), "first\r\n" + std::string(80, 'x') + "\r\n\r\n");
}

TEST_F(MailboxTest, AppendCutsTheFileAtACtrlZInItsLast128Bytes) {
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"abc\r\n\x1Ajunk\x1Amore", "abc\r\nnew\r\n"},
      {"\x1A", "new\r\n"},
      // A Ctrl-Z further back than 128 bytes from the end is text.
      {"a\x1A" + std::string(128, 'b'), "a\x1A" + std::string(128, 'b') + "new\r\n"},
      {std::string(72, 'c') + "\x1A" + std::string(127, 'd'), std::string(72, 'c') + "new\r\n"},
  };
  for (const auto& c : cases) {
    folder_.Write("dlog9.dat", c.before);
    AppendToMailbox(9, "new");
    EXPECT_EQ(folder_.Slurp("dlog9.dat"), c.after);
  }
}

TEST_F(MailboxTest, ClearMailboxCreatesOrEmpties) {
  ClearMailbox(4);
  EXPECT_TRUE(folder_.Exists("dlog4.dat"));
  EXPECT_EQ(folder_.Slurp("dlog4.dat"), "");
  folder_.Write("dlog4.dat", MailBlock("Someone", {"hello"}));
  ClearMailbox(4);
  EXPECT_EQ(folder_.Slurp("dlog4.dat"), "");
}

TEST_F(MailboxTest, FileExistsWantsAFileOpenForReadingAndWriting) {
  CountedString<79> name;
  name.Assign("dlog1.dat");
  EXPECT_FALSE(FileExists(name));
  folder_.Write("dlog1.dat", "");
  EXPECT_TRUE(FileExists(name));
  ASSERT_EQ(::mkdir("dlog2.dat", 0755), 0);
  name.Assign("dlog2.dat");
  EXPECT_FALSE(FileExists(name));
  if (::geteuid() != 0) {  // the superuser may write any file
    folder_.Write("dlog3.dat", "");
    ASSERT_EQ(::chmod("dlog3.dat", 0444), 0);
    name.Assign("dlog3.dat");
    EXPECT_FALSE(FileExists(name));
  }
}

TEST_F(MailboxTest, NewMailScreenWithoutMailAndWithoutAMailbox) {
  folder_.Write("dlog3.dat", "");
  Type(caller_, "x");
  ShowNewMail();
  EXPECT_EQ(caller_.Output(), transcript::MailScreen());

  // A mailbox the operator deleted.
  ::unlink("dlog3.dat");
  caller_.ClearOutput();
  Type(caller_, "x");
  ShowNewMail();
  EXPECT_EQ(caller_.Output(), transcript::MailScreen({"File not found."}));
  EXPECT_TRUE(caller_.ScriptUsedUp());
}

TEST_F(MailboxTest, MessageEndsOnAnEmptyLineAOneCharacterLineOrTheFifthLine) {
  const std::string sixty = std::string(59, 'm') + "M";
  struct Case {
    const char* what;
    std::string keys;
    std::vector<std::string> echoes;
    std::vector<std::string> stored;
  };
  const std::vector<Case> cases = {
      {"Enter on the first line", "\r", {""}, {}},
      {"one character", "x\r", {"x"}, {"x"}},
      {"two lines, then Enter", "Hi\rSee you\r\r", {"Hi", "See you", ""}, {"Hi", "See you"}},
      {"Mixed Case kept", "Hello There\r\r", {"Hello There", ""}, {"Hello There"}},
      {"five lines",
       "l1\rl2\rl3\rl4\rl5\r",
       {"l1", "l2", "l3", "l4", "l5"},
       {"l1", "l2", "l3", "l4", "l5"}},
      {"keys past the 60th ignored", sixty + "xyz\r\r", {sixty, ""}, {sixty}},
      {"a one-character line after others", "ab\rc\r", {"ab", "c"}, {"ab", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink("dlog5.dat");
    ScriptedPlatform caller;
    Begin(caller);
    Type(caller, c.keys);
    Type(caller, "zz\r");  // typed afterwards: never part of the message
    ComposeMessage(5);
    EXPECT_EQ(caller.Output(), Composer(c.echoes));
    EXPECT_EQ(folder_.Slurp("dlog5.dat"), MailBlock("Sally Sender", c.stored));
    EXPECT_FALSE(caller.ScriptUsedUp());
  }
}

TEST_F(MailboxTest, TwoMessagesFollowEachOtherInSendingOrder) {
  Type(caller_, "first one\r\rsecond\r\r");
  ComposeMessage(6);
  DoorSession.DoorInfo.UserName.Assign("Other Sender");
  ComposeMessage(6);
  const std::string file = folder_.Slurp("dlog6.dat");
  EXPECT_EQ(file, MailBlock("Sally Sender", {"first one"}) + MailBlock("Other Sender", {"second"}));
  EXPECT_NE(file.find(std::string(79, '-') + "\r\n" + std::string(79, '-') + "\r\n"),
            std::string::npos);
}

// The line limit runs out while a message is typed: the text typed so far
// is stored, the closing line follows, and the caller sees nothing more.
TEST_F(MailboxTest, LineLimitInTheMiddleOfAMessage) {
  Type(caller_, "ab\rcd");
  caller_.At(caller_.Clock() + 301);
  Type(caller_, "e");
  Type(caller_, "more\r");  // never read
  ComposeMessage(7);
  EXPECT_TRUE(DoorSession.Aborted);
  EXPECT_EQ(caller_.Output(), Composer({"ab"}, false) + "cde");
  EXPECT_EQ(folder_.Slurp("dlog7.dat"), MailBlock("Sally Sender", {"ab", "cde"}));
  EXPECT_FALSE(caller_.ScriptUsedUp());
}

TEST_F(MailboxTest, LineLimitOnAnEmptyLineStillClosesTheBlock) {
  Type(caller_, "ab\r");
  caller_.At(caller_.Clock() + 400);
  Type(caller_, "\r");
  ComposeMessage(7);
  EXPECT_EQ(caller_.Output(), Composer({"ab"}, false));
  EXPECT_EQ(folder_.Slurp("dlog7.dat"), MailBlock("Sally Sender", {"ab"}));
}

}  // namespace
