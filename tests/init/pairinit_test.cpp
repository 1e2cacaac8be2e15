// pairinit through the real program: its output, the member file it makes,
// what it leaves alone, its refusal to erase members without --force, the
// backup it keeps with --force, and a backup that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "members/member_file.h"
#include "tests/support/child_process.h"
#include "tests/support/door_test_support.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forked_session.h"
#include "tests/support/member_files.h"
#include "tests/support/scripted_platform.h"

namespace {

// The whole output of a run that succeeds and had no members to lose. Tests compare it exactly, so
// an extra line, such as one about a backup, would fail them.
const std::string kOutput = "\r\nStarting initialization.\r\nInitialization complete.\r\n\r\n";

// The helpers list the current directory while the tests write and read through folder_, so both
// have to be the same place for the listings to mean anything.
class PairinitTest : public ::testing::Test {
 protected:
  // The names in the folder, sorted.
  static std::vector<std::string> Files() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      names.push_back(entry.path().filename().string());
    }
    // directory_iterator gives names in no set order. Sorting lets two listings be compared
    // directly as "before" and "after".
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::vector<std::string> Backups() {
    std::vector<std::string> names;
    for (const std::string& name : Files()) {
      // rfind with position 0 can match only at the start of the name, so this is a prefix test.
      // The member file itself lacks the ".bak-" part and is not counted.
      if (name.rfind("people.dat.bak-", 0) == 0) names.push_back(name);
    }
    return names;
  }

  WorkFolder folder_;
};

TEST_F(PairinitTest, CreatesTheMemberFileWithItsHeaderRecord) {
  const ProgramResult r = RunProgram(PAIRINIT_PATH, {});
  EXPECT_EQ(r.Output, kOutput);
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(folder_.Slurp("people.dat"), HeaderBytes());
}

TEST_F(PairinitTest, AFileThatHoldsNoMemberIsReplacedWithoutAsking) {
  // The header alone (any header), or less: nothing of a member to lose.
  for (const std::string& old :
       {std::string(), std::string(100, 'h'), std::string(321, 'h'), HeaderBytes()}) {
    folder_.Write("people.dat", old);
    const ProgramResult r = RunProgram(PAIRINIT_PATH, {});
    EXPECT_EQ(r.Output, kOutput) << old.size();
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(folder_.Slurp("people.dat"), HeaderBytes());
  }
  EXPECT_TRUE(Backups().empty());
}

TEST_F(PairinitTest, AnyArgumentButForceGivesTheUsageAndTouchesNothing) {
  // Only a single "--force" is accepted. Giving it twice, adding a word to it or passing an empty
  // argument is a usage error as well.
  const std::vector<std::vector<std::string>> cases = {
      {"--help"}, {"-h"}, {"people.dat"}, {"--force", "--force"}, {"--force", "x"}, {"-f"}, {""},
  };
  // The first pass writes no member file, so the equal listings show that none is created. The
  // second pass has two members whose bytes must survive each refused call.
  for (const bool with_members : {false, true}) {
    if (with_members) WriteMemberFile(folder_, {MakeMember("Ann"), MakeMember("Bo", 'M')});
    const std::vector<std::string> before = Files();
    const std::string members = folder_.Slurp("people.dat");
    for (const auto& args : cases) {
      const ProgramResult r = RunProgram(PAIRINIT_PATH, args);
      EXPECT_EQ(r.Status, 2) << args[0];
      EXPECT_EQ(r.Output.rfind("usage: pairinit [--force]\r\n", 0), 0u) << r.Output;
      EXPECT_EQ(r.Output.find("Starting initialization."), std::string::npos);
      EXPECT_EQ(Files(), before) << args[0];
      EXPECT_EQ(folder_.Slurp("people.dat"), members);
    }
  }
}

TEST_F(PairinitTest, RefusesToEraseMembersAndSaysHowMany) {
  // The count is what follows the header, in records, rounded up. With one member and 7 more
  // bytes, 328 bytes follow the header, which makes 2 members. The first case also checks the
  // singular "member".
  const struct {
    std::string file;
    std::string says;
  } cases[] = {
      {MemberFileBytes({MakeMember("Ann")}), "people.dat holds 1 member: nothing was changed."},
      {MemberFileBytes({MakeMember("Ann"), MakeMember("Bo", 'M'), MakeMember("Cy")}),
       "people.dat holds 3 members: nothing was changed."},
      // A record cut short at the end still holds a member's name.
      {MemberFileBytes({MakeMember("Ann")}) + std::string(7, 'm'),
       "people.dat holds 2 members: nothing was changed."},
  };
  for (const auto& c : cases) {
    folder_.Write("people.dat", c.file);
    const ProgramResult r = RunProgram(PAIRINIT_PATH, {});
    EXPECT_EQ(r.Status, 1);
    EXPECT_EQ(r.Output, "\r\nStarting initialization.\r\n" + c.says +
                            "\r\n"
                            "To erase them, run \"pairinit --force\": it keeps a backup copy "
                            "first.\r\n\r\n");
    EXPECT_EQ(folder_.Slurp("people.dat"), c.file);
    EXPECT_TRUE(Backups().empty());
  }
}

TEST_F(PairinitTest, ForceKeepsADatedBackupThenReplacesAndLeavesTheOtherFilesAlone) {
  // 970 bytes: a header, two full records and a tail of 7 bytes, which counts as the third member
  // in the message below. The filler also shows that the count does not depend on readable
  // records.
  const std::string old = std::string(3 * 321 + 7, 'm');
  folder_.Write("people.dat", old);
  folder_.Write("dlog1.dat", "From: Someone\r\nhello\r\n");
  folder_.Write("query.dat", std::string(500, 'q'));
  const ProgramResult r = RunProgram(PAIRINIT_PATH, {"--force"});
  EXPECT_EQ(r.Status, 0);
  const std::vector<std::string> backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  const std::string& backup = backups[0];
  EXPECT_EQ(backup.size(), std::string("people.dat.bak-YYYYMMDD-HHMMSS").size());
  // "people.dat.bak-" is 15 characters long, so the search starts at the first digit of the date.
  // Together with the length check this fixes the form of the name without knowing the time of the
  // run.
  EXPECT_EQ(backup.find_first_not_of("0123456789-", 15), std::string::npos) << backup;
  EXPECT_EQ(r.Output, "\r\nStarting initialization.\r\nThe 3 members of people.dat are kept in " +
                          backup + ".\r\nInitialization complete.\r\n\r\n");
  EXPECT_EQ(folder_.Slurp(backup), old);
  EXPECT_EQ(folder_.Slurp("people.dat"), HeaderBytes());
  EXPECT_EQ(folder_.Slurp("dlog1.dat"), "From: Someone\r\nhello\r\n");
  EXPECT_EQ(folder_.Slurp("query.dat"), std::string(500, 'q'));

  // Again within the same second: a second copy, the first one kept.
  WriteMemberFile(folder_, {MakeMember("Dee")});
  const std::string second = folder_.Slurp("people.dat");
  ASSERT_EQ(RunProgram(PAIRINIT_PATH, {"--force"}).Status, 0);
  const std::vector<std::string> both = Backups();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(folder_.Slurp(backup), old);
  // Which of the two names sorts first is not assumed: the newer backup is whichever is not the
  // one from the first run.
  const std::string& newer = both[0] == backup ? both[1] : both[0];
  EXPECT_EQ(folder_.Slurp(newer), second);
}

TEST_F(PairinitTest, ForceOnAFileWithoutMembersKeepsNoBackup) {
  // With only a header there is nothing to keep, so --force must give the same output as a plain
  // run and leave no backup.
  folder_.Write("people.dat", HeaderBytes());
  const ProgramResult r = RunProgram(PAIRINIT_PATH, {"--force"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_EQ(r.Output, kOutput);
  EXPECT_TRUE(Backups().empty());
}

TEST_F(PairinitTest, ABackupThatCannotBeWrittenLeavesTheMemberFileAsItWas) {
  // The backup's open (the second open: people.dat is the first) and the
  // backup's first write fail: no half copy stays, the members stay.
  const struct {
    // Each case fails the nth call of one kind with the system error err, and expects status both
    // as the exit status and in the message. EACCES becomes 5, while a full disk and a failed sync
    // become 101.
    FileCall call;
    int nth;
    int err;
    int status;
  } cases[] = {
      {FileCall::kOpen, 2, EACCES, 5},
      {FileCall::kOpen, 2, ENOSPC, 101},
      {FileCall::kWrite, 1, ENOSPC, 101},
      {FileCall::kSync, 1, EIO, 101},
  };
  const std::string members = MemberFileBytes({MakeMember("Ann"), MakeMember("Bo", 'M')});
  for (const auto& c : cases) {
    folder_.Write("people.dat", members);
    ScriptedPlatform platform;
    // A new object for each case, with its failure set before the run, keeps one case's fault out
    // of the next. The function is called directly instead of through the program, so that the
    // fault set up in this process applies to it.
    FaultyFileSystem faulty;
    faulty.FailCall(c.call, c.nth, c.err);
    const ProgramResult r = RunForked(platform, [] { InitializeMemberFile(true); });
    EXPECT_EQ(r.Status, c.status) << r.Output;
    EXPECT_EQ(r.Output.rfind("Runtime error " + std::to_string(c.status) + ": ", 0), 0u)
        << r.Output;
    EXPECT_EQ(folder_.Slurp("people.dat"), members);
    EXPECT_TRUE(Backups().empty());
  }
}

TEST_F(PairinitTest, MemberFileThatCannotBeCreatedEndsWithTheErrorReport) {
  // CI runs as root, for whom permissions deny nothing: a folder in the
  // member file's place cannot be written as a file by anyone.
  std::filesystem::create_directory("people.dat");
  const ProgramResult r = RunProgram(PAIRINIT_PATH, {});
  // The start line is sent before the member file is opened for writing, so it precedes the error.
  // The number in the report is also the exit status.
  EXPECT_EQ(r.Output, "\r\nStarting initialization.\r\nRuntime error 5: access denied\r\n");
  EXPECT_EQ(r.Status, 5);
  EXPECT_TRUE(std::filesystem::is_directory("people.dat"));
}

TEST_F(PairinitTest, TheNextCallerBecomesMemberOne) {
  // Five records of filler, the header and four members, which the forced run must clear away. Any
  // left over would push the new caller to a higher record number.
  folder_.Write("people.dat", std::string(5 * 321, 'm'));
  ASSERT_EQ(RunProgram(PAIRINIT_PATH, {"--force"}).Status, 0);
  folder_.Write("door.sys", ParameterFileText(ParameterFields{}));
  // The caller hangs up at once; the door still registers and saves.
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"}, ChildProcess::InputFrom::kDevNull);
  ASSERT_TRUE(door.Wait());
  EXPECT_EQ(door.ExitStatus(), 0);
  const std::string members = folder_.Slurp("people.dat");
  // Exactly the header and one member. Record n starts at n * 321, so the caller at offset 321 is
  // member 1.
  ASSERT_EQ(members.size(), 2u * 321);
  EXPECT_EQ(members.substr(0, 321), HeaderBytes());
  // A name is stored as a length byte followed by its characters: 8, then the 8 letters and space
  // of the name, which makes the 9 bytes compared.
  EXPECT_EQ(members.substr(321, 9),
            "\x08"
            "Jane Doe");
  EXPECT_TRUE(folder_.Exists("dlog1.dat"));
}

}  // namespace
