#include "mail/outgoing_mail.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "doorkit/door_session.h"
#include "doorkit/posix_file_system.h"
#include "mail/message_composer.h"
#include "members/door_state.h"
#include "tests/support/door_test_support.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forked_session.h"
#include "tests/support/league_files.h"
#include "tests/support/transcript.h"

namespace {

const RemoteMemberRecord kAnn =
    MakeRemoteMember("Ann Other", 'F', "Night Owl", Address(21, 0x0102, 0x0304), 0x0506);
const std::string kAnnAddress("\x15\x00\x02\x01\x04\x03\x06\x05", 8);

TEST(OutgoingMailTest, TheRecordByTheLayout) {
  const OutgoingMessage m =
      MakeOutgoingMessage(kAnn, "Sally Sender", {"Hello there", "", std::string(70, 'x'), "a"});
  EXPECT_EQ(RecordBytes(m), OutgoingMessageBytes(kAnnAddress, "Ann Other", "Sally Sender",
                                                 {"Hello there", std::string(60, 'x'), "a"}));
  EXPECT_EQ(FormatFtnAddress(AddresseeBoard(m)), "21:258/772");
}

TEST(OutgoingMailTest, NamesAreCutToTheirFieldsAndAtMostFiveLinesAreKept) {
  const RemoteMemberRecord long_name = MakeRemoteMember(
      "A Name Of Thirty Characters...", 'M', "Night Owl", Address(21, 0x0102, 0x0304), 0x0506);
  const OutgoingMessage m =
      MakeOutgoingMessage(long_name, std::string(30, 's'), {"1", "2", "3", "4", "5", "6"});
  EXPECT_EQ(RecordBytes(m), OutgoingMessageBytes(kAnnAddress, "A Name Of Thirty Characte",
                                                 std::string(25, 's'), {"1", "2", "3", "4", "5"}));
  const OutgoingMessage empty = MakeOutgoingMessage(kAnn, "Sally", {});
  EXPECT_EQ(RecordBytes(empty), OutgoingMessageBytes(kAnnAddress, "Ann Other", "Sally", {}));
}

class OutgoingQueueTest : public ::testing::Test {
 protected:
  WorkFolder folder_;
};

// Each message goes at the end of the whole records: a partial record (a
// torn write of something else) is written over, not built upon. A new
// queue is made for the owner and the group only.
TEST_F(OutgoingQueueTest, MessagesAreAppendedWholeInOrder) {
  const OutgoingMessage first = MakeOutgoingMessage(kAnn, "Sally", {"one"});
  const OutgoingMessage second = MakeOutgoingMessage(kAnn, "Bob", {"two", "lines"});
  const mode_t umask_before = ::umask(002);
  QueueOutgoingMessage(first);
  ::umask(umask_before);
  EXPECT_EQ(folder_.Slurp("league-out.dat"), RecordBytes(first));
  struct stat st;
  ASSERT_EQ(::stat("league-out.dat", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u) << "the owner and the group, nobody else";
  folder_.Write("league-out.dat", RecordBytes(first) + std::string(100, 'z'));
  QueueOutgoingMessage(second);
  EXPECT_EQ(folder_.Slurp("league-out.dat"), RecordBytes(first) + RecordBytes(second));
}

// A queued message lands whole or the queue stays exactly as it was, and
// a lock another process holds (pairnet export taking the queue) ends the
// door with "access denied" before anything changes.
TEST_F(OutgoingQueueTest, AFailedAppendLeavesTheQueueAsItWas) {
  const OutgoingMessage old = MakeOutgoingMessage(kAnn, "Sally", {"queued before"});
  const std::string before = RecordBytes(old) + std::string(20, 'z');
  struct Case {
    const char* what;
    std::function<void(FaultyFileSystem&)> fault;
    bool held;
    int status;
  };
  const std::vector<Case> cases = {
      {"a full disk", [](auto& fs) { fs.ShortWrites("league-out.dat", 0); }, false, 101},
      {"a disk that fills part-way", [](auto& fs) { fs.ShortWrites("league-out.dat", 200); }, false,
       101},
      {"a write that stops part-way", [](auto& fs) { fs.StopShort("league-out.dat", 100); }, false,
       101},
      {"export holds the queue", nullptr, true, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("league-out.dat", before);
    FileSystem& posix = PosixFileSystem::Instance();
    const int other = posix.Open("league-out.dat", O_RDWR, 0);
    if (c.held) {
      ASSERT_EQ(posix.Lock(other, LockKind::kExclusive, 0, 0, 0), 0);
    }
    FaultyFileSystem faulty;
    faulty.LimitLockWait(0);
    if (c.fault) c.fault(faulty);
    ScriptedPlatform platform;
    ResetDoorKit(platform);
    const ProgramResult r = RunForked(
        platform, [] { QueueOutgoingMessage(MakeOutgoingMessage(kAnn, "Bob", {"new"})); });
    posix.Close(other);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(folder_.Slurp("league-out.dat"), before);
  }
}

// The composer for a member of another board: the same screen and the
// same rules for the end of a message as for a member here; the message
// goes into the queue and nowhere else, and "Message sent..." follows it.
class LeagueComposerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDoorKit(caller_);
    ResetDoorState();
    DoorSession.DoorInfo.ScreenWidth = 80;
    DoorSession.DoorInfo.UserName.Assign("Sally Sender");
  }
  WorkFolder folder_;
  ScriptedPlatform caller_;
};

TEST_F(LeagueComposerTest, MessagesEndAsMailboxMessagesDo) {
  struct Case {
    const char* what;
    std::string keys;
    std::vector<std::string> echoes;
    std::vector<std::string> stored;
  };
  const Case cases[] = {
      {"Enter on the first line", "\r", {""}, {}},
      {"an empty line ends it", "Hello\rthere\r\r", {"Hello", "there", ""}, {"Hello", "there"}},
      {"a line of one character ends it, stored", "Hi\rx\r", {"Hi", "x"}, {"Hi", "x"}},
      {"the fifth line ends it",
       "l1\rl2\rl3\rl4\rl5\r",
       {"l1", "l2", "l3", "l4", "l5"},
       {"l1", "l2", "l3", "l4", "l5"}},
      {"keys past the 60th character are ignored",
       std::string(65, 'y') + "\r\r",
       {std::string(60, 'y'), ""},
       {std::string(60, 'y')}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::remove("league-out.dat");
    ScriptedPlatform caller;
    ResetDoorKit(caller);
    DoorSession.DoorInfo.UserName.Assign("Sally Sender");
    Type(caller, c.keys).Idle();  // still on the line afterwards
    ComposeLeagueMessage(kAnn);
    EXPECT_EQ(caller.Output(), transcript::Composer(c.echoes));
    EXPECT_EQ(folder_.Slurp("league-out.dat"),
              OutgoingMessageBytes(kAnnAddress, "Ann Other", "Sally Sender", c.stored));
    EXPECT_FALSE(folder_.Exists("dlog1286.dat")) << "the number is one of another board";
  }
}

// The line limit runs out while the message is typed: what was typed so
// far is queued, and the caller sees nothing more.
TEST_F(LeagueComposerTest, LineLimitInTheMiddleOfAMessage) {
  Type(caller_, "ab\rcde");
  caller_.At(caller_.Clock() + 301);
  Type(caller_, "more\r");  // never read
  ComposeLeagueMessage(kAnn);
  EXPECT_TRUE(DoorSession.Aborted);
  EXPECT_EQ(caller_.Output(), transcript::Composer({"ab"}, false) + "cde");
  EXPECT_EQ(folder_.Slurp("league-out.dat"),
            OutgoingMessageBytes(kAnnAddress, "Ann Other", "Sally Sender", {"ab", "cde"}));
}

}  // namespace
