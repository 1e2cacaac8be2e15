// How the real door ends without a usable parameter file and when a file
// operation fails: one report line "Runtime error N: text" with CR LF on
// standard output, and N as the exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/door_test_support.h"
#include "tests/support/member_files.h"

namespace {

// Runs the built door program as a child process and compares its output, exit status and leftover
// files with fixed expectations. The fixture puts a default door.sys in place before each test; a
// test then swaps in a variant from WithLine or LogAt, and adds or removes people.dat and the log
// folder to steer which step of the start-up fails. The order of those steps shows in the output:
// parameter and log errors come before anything else is shown, a people.dat error only after the
// search line.
const std::string kNotFound = "Parameter file not found.\r\n";
const std::string kSearching = "Searching for your account...\r\n";

// The size test must come first: with a text shorter than the ending, the subtraction would wrap
// and compare would throw instead of giving false.
bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// Gives the default parameter file with one line replaced. Lines count from 1, so WithLine(9,
// "wide") changes lines[8]; the number must lie within the file, as the index is not checked.
std::string WithLine(int line_no, const std::string& text) {
  std::vector<std::string> lines;
  std::string all = ParameterFileText(ParameterFields{});
  for (std::size_t at = 0; at < all.size();) {
    // Relies on each line, the last included, ending in CR LF. Without one, find returns npos, and
    // npos + 2 wraps round to 1, so the scan would start over.
    const std::size_t end = all.find("\r\n", at);
    lines.push_back(all.substr(at, end - at));
    at = end + 2;
  }
  lines[static_cast<std::size_t>(line_no - 1)] = text;
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

// Folder and name go into separate fields, so the tests using this also cover how the door joins
// them to a path.
std::string LogAt(const std::string& folder, const std::string& name) {
  ParameterFields fields;
  fields.LogFolder = folder;
  fields.LogName = name;
  return ParameterFileText(fields);
}

class RunTimeErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Write("door.sys", ParameterFileText(ParameterFields{})); }
  WorkFolder folder_;
};

TEST_F(RunTimeErrorTest, WithoutAUsableParameterFileTheDoorEndsOrderly) {
  std::filesystem::create_directory("folder.sys");
  const std::vector<std::vector<std::string>> cases = {
      {}, {"door.sys", "door.sys"}, {"missing.sys"}, {"folder.sys"}, {""},
  };
  for (const auto& args : cases) {
    // The count tells the case with two arguments from one with a single door.sys, and the empty
    // list must be caught before args[0] is read.
    SCOPED_TRACE(args.empty() ? "no argument" : args[0] + " (" + std::to_string(args.size()) + ")");
    const ProgramResult r = RunProgram(PAIRLOOM_PATH, args);
    EXPECT_EQ(r.Output, kNotFound);
    EXPECT_EQ(r.Status, 0);
  }
}

TEST_F(RunTimeErrorTest, NoMemberFileIsReportedAfterTheSearchLine) {
  const ProgramResult r = RunProgram(PAIRLOOM_PATH, {"door.sys"});
  EXPECT_TRUE(EndsWith(r.Output, kSearching + "Runtime error 2: file not found\r\n")) << r.Output;
  // Equal first and last positions mean a single report; that there is one at all is proved by the
  // line above, since two failed searches would be equal too.
  EXPECT_EQ(r.Output.find("Runtime error"), r.Output.rfind("Runtime error")) << "one report";
  EXPECT_EQ(r.Status, 2);
}

TEST_F(RunTimeErrorTest, ReportReachesAPlainFileAfterEverythingBefore) {
  {
    ChildProcess door(PAIRLOOM_PATH, {"door.sys"}, ChildProcess::InputFrom::kDevNull,
                      ChildProcess::OutputTo::kFile, "out.txt");
    ASSERT_TRUE(door.Wait());
    EXPECT_EQ(door.ExitStatus(), 2);
  }
  const std::string out = folder_.Slurp("out.txt");
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test. Together with the ending below it shows that earlier output is in the file and comes
  // before the report.
  EXPECT_EQ(out.rfind("\r\n\r\nWelcome to the Pairloom v1.50!!!\r\n", 0), 0u) << out;
  EXPECT_TRUE(EndsWith(out, kSearching + "Runtime error 2: file not found\r\n")) << out;
}

TEST_F(RunTimeErrorTest, FailedFileOperationsGiveTheirErrorNumbers) {
  const struct {
    const char* what;
    std::string parameter_file;
    bool member_file_is_folder;
    std::string report;
  } cases[] = {
      {"a number line holding a word", WithLine(9, "wide"), false,
       "Runtime error 106: invalid numeric format\r\n"},
      {"an integer line holding a real", WithLine(1, "1.5"), false,
       "Runtime error 106: invalid numeric format\r\n"},
      {"a flag line holding a word", WithLine(12, "yes"), false,
       "Runtime error 106: invalid numeric format\r\n"},
      {"a real line holding a number and letters", WithLine(16, "60min"), false,
       "Runtime error 106: invalid numeric format\r\n"},
      {"a log file in a missing folder", LogAt("nowhere/", "door.log"), false,
       "Runtime error 3: path not found\r\n"},
      {"a log path naming a folder", LogAt("", "logs"), false,
       "Runtime error 5: access denied\r\n"},
      {"a member file that is a folder", ParameterFileText(ParameterFields{}), true,
       "Runtime error 5: access denied\r\n"},
  };
  std::filesystem::create_directory("logs");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears either a plain file or a folder. In the cases without the folder people.dat is then
    // absent, which would give error 2 if the door got past the parameter file and the log.
    std::filesystem::remove_all("people.dat");
    if (c.member_file_is_folder) std::filesystem::create_directory("people.dat");
    folder_.Write("door.sys", c.parameter_file);
    const ProgramResult r = RunProgram(PAIRLOOM_PATH, {"door.sys"});
    if (c.member_file_is_folder) {
      EXPECT_TRUE(EndsWith(r.Output, kSearching + c.report)) << r.Output;
    } else {
      EXPECT_EQ(r.Output, c.report) << "reported before anything is shown";
    }
    // "Runtime error " is 14 characters long, and stoi stops at the colon: "106: invalid numeric
    // format" gives 106. This needs the report to stand without the search line in front.
    EXPECT_EQ(r.Status, std::stoi(c.report.substr(14)));
  }
  EXPECT_FALSE(folder_.Exists("nowhere")) << "no folder is made for the log";
}

// A NUL byte makes the parameter file binary data: it is refused before
// any file is touched, never opened as the shorter path before the NUL
// ("logs/door", "lo").
TEST_F(RunTimeErrorTest, NulByteInTheLogPathRefusesTheParameterFile) {
  // With the folder present, a path cut at the NUL could really be created, so the checks for
  // leftover files below can fail.
  std::filesystem::create_directory("logs");
  // The lengths 9 and 6 are needed because a string built from a bare literal would end at the
  // NUL.
  const std::string cases[] = {LogAt("logs/", std::string("door\0.log", 9)),
                               LogAt(std::string("lo\0gs/", 6), "door.log")};
  for (const std::string& parameter_file : cases) {
    folder_.Write("door.sys", parameter_file);
    const ProgramResult r = RunProgram(PAIRLOOM_PATH, {"door.sys"});
    EXPECT_EQ(r.Output, "The parameter file is not a text file.\r\n");
    EXPECT_EQ(r.Status, 1);
  }
  EXPECT_FALSE(folder_.Exists("logs/door"));
  EXPECT_FALSE(folder_.Exists("logs/door.log"));
  EXPECT_FALSE(folder_.Exists("lo"));
}

TEST_F(RunTimeErrorTest, FailingStandardOutputIsADiskWriteError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  // Creates the member file first, so that the door does not end with error 2 before the failing
  // output matters.
  ASSERT_EQ(RunProgram(PAIRINIT_PATH, {}).Status, 0);
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"}, ChildProcess::InputFrom::kDevNull,
                    ChildProcess::OutputTo::kFile, "/dev/full");
  ASSERT_TRUE(door.Wait());
  EXPECT_EQ(door.ExitStatus(), 101);
  // Nothing of the session is saved. Depending on when the output first
  // fails, the new caller's number was reserved before: then the record
  // reserved holds the name and gender alone.
  const std::string file = folder_.Slurp("people.dat");
  const std::string reserved = HeaderBytes() + RecordBytes(MakeMember("Jane Doe", 'F'));
  EXPECT_TRUE(file == HeaderBytes() || file == reserved) << file.size() << " bytes";
}

// The real door names the file it could not open, its folder and the
// system's reason on standard error; the caller's line shows the report
// alone.
TEST_F(RunTimeErrorTest, OpenFailuresAreNamedOnStandardError) {
  // A relative name is reported with this folder behind it, an absolute one without.
  const std::string here = std::filesystem::current_path().string();
  std::filesystem::create_directory("logs");
  const struct {
    const char* what;
    std::string parameter_file;
    bool member_file;
    std::string report;
    std::string named;
  } cases[] = {
      {"a log file in a missing folder", LogAt("nowhere", "door.log"), true,
       "Runtime error 3: path not found\r\n",
       "pairloom: cannot open nowhere/door.log (in " + here + "): No such file or directory\n"},
      {"a log path naming a folder", LogAt("", "logs"), true, "Runtime error 5: access denied\r\n",
       "pairloom: cannot open logs (in " + here + "): Is a directory\n"},
      {"an absolute log path", LogAt(here + "/nowhere", "door.log"), true,
       "Runtime error 3: path not found\r\n",
       "pairloom: cannot open " + here + "/nowhere/door.log: No such file or directory\n"},
      {"no member file", ParameterFileText(ParameterFields{}), false,
       kSearching + "Runtime error 2: file not found\r\n",
       "pairloom: cannot open people.dat (in " + here + "): No such file or directory\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts without the member file; the last one needs that, because the cases before
    // it created one.
    std::filesystem::remove("people.dat");
    if (c.member_file) {
      ASSERT_EQ(RunProgram(PAIRINIT_PATH, {}).Status, 0);
    }
    folder_.Write("door.sys", c.parameter_file);
    // The shell takes the argument after the command text as $0, and exec replaces the shell with
    // the door, so status and standard output are the door's own. The redirection empties
    // errors.txt for each case, which allows the exact comparison below.
    const ProgramResult r =
        RunProgram("/bin/sh", {"-c", "exec \"$0\" door.sys 2>errors.txt", PAIRLOOM_PATH});
    EXPECT_TRUE(EndsWith(r.Output, c.report)) << r.Output;
    EXPECT_EQ(r.Output.find("cannot open"), std::string::npos) << "nothing of it to the caller";
    EXPECT_EQ(folder_.Slurp("errors.txt"), c.named);
  }
}

}  // namespace
