#include "mail/outgoing_mail.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "doorkit/posix_file_system.h"
#include "tests/support/door_test_support.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forked_session.h"
#include "tests/support/league_files.h"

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
// torn write of something else) is written over, not built upon.
TEST_F(OutgoingQueueTest, MessagesAreAppendedWholeInOrder) {
  const OutgoingMessage first = MakeOutgoingMessage(kAnn, "Sally", {"one"});
  const OutgoingMessage second = MakeOutgoingMessage(kAnn, "Bob", {"two", "lines"});
  QueueOutgoingMessage(first);
  EXPECT_EQ(folder_.Slurp("league-out.dat"), RecordBytes(first));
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

}  // namespace
