// pairquery's file work on a file system that fails on purpose: a question
// file that cannot be written whole leaves the old one in place and no
// temporary file behind; a read that fails is reported.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "query/question_text.h"
#include "tests/support/door_test_support.h"
#include "tests/support/faulty_file_system.h"

namespace {

// Lists the current folder in whatever order the system gives. No sort is needed, since the one
// caller expects a single name.
std::vector<std::string> FolderEntries() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(QuestionFileFaultTest, AFailedWriteKeepsTheOldFileAndLeavesNoTemporary) {
  // The faults below are aimed at this exact name, process id included. If the writer named its
  // temporary file otherwise, no fault would fire and the write would wrongly succeed.
  const std::string temp = "query.dat.tmp" + std::to_string(::getpid());
  const struct {
    const char* what;
    std::function<void(FaultyFileSystem&)> fault;
    int err;
  } cases[] = {
      {"write", [&](auto& fs) { fs.FailCall(FileCall::kWrite, 1, ENOSPC, temp); }, ENOSPC},
      {"disk full part-way", [&](auto& fs) { fs.ShortWrites(temp, 500); }, ENOSPC},
      {"sync", [&](auto& fs) { fs.FailCall(FileCall::kSync, 1, EIO, temp); }, EIO},
      {"close", [&](auto& fs) { fs.FailCall(FileCall::kClose, 1, EIO, temp); }, EIO},
      {"rename", [&](auto& fs) { fs.FailCall(FileCall::kRename, 1, EACCES, temp); }, EACCES},
  };
  WorkFolder folder;
  // Three records of 'o' differ from the new file in both content and size, so a partly replaced
  // file can't pass for the old one.
  const std::string old_file(3 * pairquery::kRecordSize, 'o');
  const std::vector<QuestionRecord> questions(4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("query.dat", old_file);
    // Made anew on each pass, so no fault carries over to the next case or to the plain write
    // after the loop.
    FaultyFileSystem faulty;
    c.fault(faulty);
    std::string error;
    EXPECT_FALSE(pairquery::WriteQuestionFile("query.dat", questions, &error));
    EXPECT_NE(error.find(std::strerror(c.err)), std::string::npos) << error;
    EXPECT_EQ(folder.Slurp("query.dat"), old_file);
    EXPECT_EQ(FolderEntries(), std::vector<std::string>{"query.dat"});
  }
  // Without a fault the new file replaces the old one.
  std::string error;
  EXPECT_TRUE(pairquery::WriteQuestionFile("query.dat", questions, &error)) << error;
  // Four questions give five records, because record 0 comes before the first question.
  EXPECT_EQ(folder.Slurp("query.dat").size(), 5 * pairquery::kRecordSize);
}

TEST(QuestionFileFaultTest, AFailedReadIsReported) {
  WorkFolder folder;
  folder.Write("query.dat", std::string(2 * pairquery::kRecordSize, '\0'));
  FaultyFileSystem faulty;
  faulty.FailCall(FileCall::kRead, 1, EIO, "query.dat");
  // Filled beforehand to show that a failed read leaves the caller's string alone, not emptied or
  // half filled.
  std::string contents = "untouched", error;
  EXPECT_FALSE(pairquery::ReadWholeFile("query.dat", &contents, &error));
  EXPECT_EQ(error, std::string("query.dat: cannot read: ") + std::strerror(EIO));
  EXPECT_EQ(contents, "untouched");
}

}  // namespace
