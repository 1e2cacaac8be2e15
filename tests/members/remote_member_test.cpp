#include "members/remote_member.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/door_test_support.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forked_session.h"
#include "tests/support/league_files.h"
#include "tests/support/member_files.h"

namespace {

// The record's bytes, laid out by hand from the table of offsets.
TEST(RemoteMemberTest, RecordBytesByTheLayout) {
  RemoteMemberRecord r =
      MakeRemoteMember("Ann", 'F', "Night Owl", Address(0x1234, 0xbeef, 7), 0x0102);
  r.Person.Answer(1) = 4;
  r.Person.Answer(47) = 2;
  std::string expected(350, '\0');
  expected.replace(0, 4,
                   "\x03"
                   "Ann");
  expected[178] = 'F';
  expected[260] = 4;
  expected[306] = 2;
  expected.replace(321, 10,
                   "\x09"
                   "Night Owl");
  expected.replace(342, 8, "\x34\x12\xef\xbe\x07\x00\x02\x01", 8);
  EXPECT_EQ(RecordBytes(r), expected);
  EXPECT_EQ(FormatFtnAddress(BoardAddressOf(r)), "4660:48879/7");
  EXPECT_EQ(RemoteNoOf(r), 0x0102);
  std::uint8_t field[2] = {0xff, 0xff};
  EXPECT_EQ(ReadLe16(field), 65535);
  WriteLe16(field, 256);
  EXPECT_EQ(field[0], 0);
  EXPECT_EQ(field[1], 1);
}

class RemoteMemberFileTest : public ::testing::Test {
 protected:
  std::vector<RemoteMemberRecord> Members(int n) {
    std::vector<RemoteMemberRecord> members;
    for (int i = 0; i < n; ++i) {
      members.push_back(MakeRemoteMember("M" + std::to_string(i), i % 2 ? 'M' : 'F',
                                         "Lonely Hearts", kLonelyHearts,
                                         static_cast<std::uint16_t>(i + 1)));
    }
    return members;
  }
  WorkFolder folder_;
};

TEST_F(RemoteMemberFileTest, NoFileHoldsNoMembers) {
  RemoteMemberFile file;
  EXPECT_EQ(file.RecordCount(), 0);
  RemoteMemberRecord found;
  EXPECT_FALSE(FindRemoteMember(0, kLonelyHearts, 1, found));
}

// A pass over more records than one block holds sees every record once,
// in order; the bytes of a partial record at the end do not count. A file
// the door may not write is read all the same.
TEST_F(RemoteMemberFileTest, APassReadsEveryWholeRecordInOrder) {
  const std::vector<RemoteMemberRecord> members = Members(400);
  folder_.Write("league.dat", LeagueFileBytes(members) + std::string(349, 'x'));
  FaultyFileSystem fs;
  fs.WithoutWriteAccess("league.dat");  // the door only reads it
  RemoteMemberFile file;
  ASSERT_EQ(file.RecordCount(), 400);
  const int reads_before = fs.Calls(FileCall::kRead);
  file.Seek(0);
  for (int i = 0; i < 400; ++i) {
    ASSERT_EQ(RecordBytes(file.Next()), RecordBytes(members[static_cast<std::size_t>(i)])) << i;
  }
  // The first record alone, then the rest in blocks of as many whole
  // records as a block holds.
  const long per_block = static_cast<long>(RecordFile::kBlockBytes / sizeof(RemoteMemberRecord));
  EXPECT_EQ(fs.Calls(FileCall::kRead) - reads_before, 1 + (399 + per_block - 1) / per_block);
}

// An import that replaced the file since the pass moved members around:
// the member is found by board and number, not by place; one who left is
// not found.
TEST_F(RemoteMemberFileTest, FindingAMemberAgain) {
  std::vector<RemoteMemberRecord> members = Members(5);
  members.push_back(MakeRemoteMember("Owl", 'F', "Night Owl", kNightOwl, 3));
  folder_.Write("league.dat", LeagueFileBytes(members));
  RemoteMemberRecord found;
  ASSERT_TRUE(FindRemoteMember(2, kLonelyHearts, 3, found));
  EXPECT_EQ(found.Person.Name.View(), "M2");
  ASSERT_TRUE(FindRemoteMember(2, kNightOwl, 3, found)) << "same number, other board";
  EXPECT_EQ(found.Person.Name.View(), "Owl");
  ASSERT_TRUE(FindRemoteMember(900, kLonelyHearts, 5, found)) << "a hint past the end";
  EXPECT_EQ(found.Person.Name.View(), "M4");
  EXPECT_FALSE(FindRemoteMember(0, kLonelyHearts, 6, found));
  EXPECT_FALSE(FindRemoteMember(0, Address(21, 1, 103), 1, found));
}

TEST_F(RemoteMemberFileTest, AFileThatCannotBeReadEndsTheProgram) {
  folder_.Write("league.dat", LeagueFileBytes(Members(3)));
  struct Case {
    const char* what;
    FileCall call;
    int err;
    int status;
  };
  const Case cases[] = {
      {"open refused", FileCall::kOpen, EACCES, 5},
      {"read fails", FileCall::kRead, EIO, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyFileSystem fs;
    fs.FailCall(c.call, 0, c.err, "league.dat");
    ScriptedPlatform platform;
    ResetDoorKit(platform);
    const ProgramResult r = RunForked(platform, [] {
      RemoteMemberFile file;
      file.Next();
    });
    EXPECT_EQ(r.Status, c.status);
  }
}

}  // namespace
