// pairinit through the real program: its output, the member file it makes,
// and what it leaves alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/door_test_support.h"
#include "tests/support/member_files.h"

namespace {

const std::string kOutput = "\r\nStarting initialization.\r\nInitialization complete.\r\n\r\n";

class PairinitTest : public ::testing::Test {
 protected:
  WorkFolder folder_;
};

TEST_F(PairinitTest, CreatesTheMemberFileWithItsHeaderRecord) {
  const ProgramResult r = RunProgram(PAIRINIT_PATH, {});
  EXPECT_EQ(r.Output, kOutput);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(folder_.Slurp("people.dat"), HeaderBytes());
}

TEST_F(PairinitTest, ReplacesAnExistingMemberFileAndLeavesTheOtherFilesAlone) {
  folder_.Write("people.dat", std::string(3 * 321 + 7, 'm'));
  folder_.Write("dlog1.dat", "From: Someone\r\nhello\r\n");
  folder_.Write("query.dat", std::string(500, 'q'));
  const ProgramResult r = RunProgram(PAIRINIT_PATH, {});
  EXPECT_EQ(r.Output, kOutput);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(folder_.Slurp("people.dat"), HeaderBytes());
  EXPECT_EQ(folder_.Slurp("dlog1.dat"), "From: Someone\r\nhello\r\n");
  EXPECT_EQ(folder_.Slurp("query.dat"), std::string(500, 'q'));
}

TEST_F(PairinitTest, MemberFileThatCannotBeCreatedEndsWithTheErrorReport) {
  // CI runs as root, for whom permissions deny nothing: a folder in the
  // member file's place cannot be written as a file by anyone.
  std::filesystem::create_directory("people.dat");
  const ProgramResult r = RunProgram(PAIRINIT_PATH, {});
  EXPECT_EQ(r.Output, "\r\nStarting initialization.\r\nRuntime error 5: access denied\r\n");
  EXPECT_EQ(r.Status, 5);
  EXPECT_TRUE(std::filesystem::is_directory("people.dat"));
}

TEST_F(PairinitTest, TheNextCallerBecomesMemberOne) {
  folder_.Write("people.dat", std::string(5 * 321, 'm'));
  ASSERT_EQ(RunProgram(PAIRINIT_PATH, {}).Status, 0);
  folder_.Write("door.sys", ParameterFileText(ParameterFields{}));
  // The caller hangs up at once; the door still registers and saves.
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"}, ChildProcess::InputFrom::kDevNull);
  ASSERT_TRUE(door.Wait());
  EXPECT_EQ(door.ExitStatus(), 0);
  const std::string members = folder_.Slurp("people.dat");
  ASSERT_EQ(members.size(), 2u * 321);
  EXPECT_EQ(members.substr(0, 321), HeaderBytes());
  EXPECT_EQ(members.substr(321, 9),
            "\x08"
            "Jane Doe");
  EXPECT_TRUE(folder_.Exists("dlog1.dat"));
}

}  // namespace
