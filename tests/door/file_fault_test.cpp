// Whole door sessions on a file system that fails on purpose: every
// run-time error that a sysop may meet, produced at the place where a
// caller meets it, with the report line, the exit status and the files
// left behind; and the writes that must land whole or not at all.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "door/door_run.h"
#include "doorkit/run_error.h"
#include "doorkit/posix_file_system.h"
#include "tests/support/transcript.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forked_session.h"
#include "tests/support/member_files.h"

using namespace transcript;

namespace {

const std::vector<std::string> kEmptyForm(8, "");

const std::map<int, std::string> kReportTexts = {
    {2, "file not found"},  {3, "path not found"},           {4, "too many open files"},
    {5, "access denied"},   {100, "disk read error"},        {101, "disk write error"},
    {103, "file not open"}, {106, "invalid numeric format"},
};

// Jane Doe is member 1, with a note in her mailbox.
class FileFaultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"dlog3.dat", "door.log"}) std::filesystem::remove(name);
    jane_ = MakeMember("Jane Doe", 'F');
    SetAllAnswers(jane_, 3);
    WriteMemberFile(folder_, {jane_, MakeMember("Bob Roe", 'M')});
    folder_.Write("dlog1.dat", "note\r\n");
    members_ = folder_.Slurp("people.dat");
  }

  // Runs one session of the caller named in `fields` typing `keys`.
  ProgramResult RunSessionOn(FaultyFileSystem& faulty, const ParameterFields& fields,
                             const std::string& keys) {
    (void)faulty;  // installed: the child works through it
    WriteParameterFile(fields);
    ScriptedPlatform caller;
    Type(caller, keys);
    ResetDoorKit(caller);
    return RunForked(caller, [] { std::exit(RunDoor({"door.sys"})); });
  }

  WorkFolder folder_;
  PersonRecord jane_;
  std::string members_;
};

TEST_F(FileFaultTest, EveryRunTimeErrorAtThePlaceACallerMeetsIt) {
  const std::string searching = Banner();
  const std::string found = Banner() + Found();
  const std::string at_save = Banner() + Found() + MailScreen({"note"}) + Menu('Q') + Saving();
  struct Case {
    const char* what;
    std::function<void(FaultyFileSystem&)> fault;
    std::string log;  // the log file's name; none by default
    std::string parameter_line9 = "80";
    std::string shown;  // what the caller saw before the report
    int code;
  };
  const Case cases[] = {
      {"no member file", [](auto& fs) { fs.FailCall(FileCall::kOpen, 0, ENOENT, "people.dat"); },
       "", "80", searching, 2},
      {"log folder is a file",
       [](auto& fs) { fs.FailCall(FileCall::kOpen, 0, ENOTDIR, "door.log"); }, "door.log", "80", "",
       3},
      {"no descriptor left for the save",
       [](auto& fs) { fs.FailCall(FileCall::kOpen, 2, EMFILE, "people.dat"); }, "", "80", at_save,
       4},
      {"member file not writable",
       [](auto& fs) { fs.FailCall(FileCall::kOpen, 0, EACCES, "people.dat"); }, "", "80", searching,
       5},
      {"member file locked by another session",
       [](auto& fs) { fs.UnobtainableLocks("people.dat"); }, "", "80", searching, 5},
      {"mailbox locked against emptying",
       [](auto& fs) { fs.FailCall(FileCall::kOpen, 2, EACCES, "dlog1.dat"); }, "", "80", at_save,
       5},
      {"member file unreadable",
       [](auto& fs) { fs.FailCall(FileCall::kRead, 0, EIO, "people.dat"); }, "", "80", searching,
       100},
      {"save stops part-way on a full disk",
       [](auto& fs) { fs.StopShort("people.dat", 100, ENOSPC); }, "", "80", at_save, 101},
      {"member file lost its descriptor",
       [](auto& fs) { fs.FailCall(FileCall::kClose, 1, EBADF, "people.dat"); }, "", "80", found,
       103},
      {"screen width not a number", [](auto&) {}, "", "wide", "", 106},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    FaultyFileSystem faulty;
    c.fault(faulty);
    ParameterFields fields;
    fields.LogName = c.log;
    fields.ScreenWidth = c.parameter_line9;
    const ProgramResult r = RunSessionOn(faulty, fields, " q");  // the pause key, then Quit
    EXPECT_EQ(r.Status, c.code);
    EXPECT_EQ(r.Output, c.shown + "Runtime error " + std::to_string(c.code) + ": " +
                            kReportTexts.at(c.code) + "\r\n");
    EXPECT_EQ(folder_.Slurp("people.dat"), members_) << "no record is stored";
    EXPECT_EQ(folder_.Slurp("dlog1.dat"), "note\r\n") << "the mail is kept";
    EXPECT_FALSE(folder_.Exists("dlog3.dat")) << "nobody was registered";
  }
}

// A full disk, a file-size limit or an I/O error part-way through any write
// the door makes leaves that file exactly as it was before the write, and
// the session ends with error 101.
TEST_F(FileFaultTest, AWriteThatFailsPartWayLeavesTheFileAsItWas) {
  const std::string note_to_self = MailBlock("Jane Doe", {"later"});
  const std::string hyphens(79, '-');
  const std::string to_self_typed = Banner() + Found() + MailScreen({"note"}) + Menu('5') +
                                    ProfileScreen(1, jane_, 100, true) + Line("Yes") +
                                    Composer({"later", ""}, false);
  const std::string to_self = to_self_typed + kCrLf + Line("Message sent...");
  const struct {
    const char* what;
    std::function<void(FaultyFileSystem&)> fault;
    std::string user;
    std::string keys;
    std::string shown;
    std::string mailbox;  // dlog1.dat afterwards
  } cases[] = {
      {"member record at the save", [](auto& fs) { fs.StopShort("people.dat", 300, ENOSPC); },
       "Jane Doe", " q", Banner() + Found() + MailScreen({"note"}) + Menu('Q') + Saving(),
       "note\r\n"},
      {"new record at registration", [](auto& fs) { fs.ShortWrites("people.dat", 244); },
       "New Caller", std::string(9, '\r') + " q", Banner(), "note\r\n"},
      {"new record, file-size limit", [](auto& fs) { fs.ShortWrites("people.dat", 0, EFBIG); },
       "New Caller", std::string(9, '\r') + " q", Banner(), "note\r\n"},
      {"mailbox append of a message, disk full", [](auto& fs) { fs.ShortWrites("dlog1.dat", 40); },
       "Jane Doe", " 5ylater\r\rq", to_self_typed + kCrLf, "note\r\n"},  // not "Message sent..."
      {"mailbox emptying, what came after the display stops part-way",
       [&](auto& fs) { fs.StopShort("dlog1.dat", note_to_self.size() + 30); }, "Jane Doe",
       " 5ylater\r\rq", to_self + Menu('Q') + Saving(), "note\r\n" + note_to_self},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    FaultyFileSystem faulty;
    c.fault(faulty);
    ParameterFields fields;
    fields.UserName = c.user;
    const ProgramResult r = RunSessionOn(faulty, fields, c.keys);
    EXPECT_EQ(r.Status, 101);
    EXPECT_EQ(r.Output, c.shown + "Runtime error 101: disk write error\r\n");
    EXPECT_EQ(folder_.Slurp("people.dat"), members_);
    EXPECT_EQ(folder_.Slurp("dlog1.dat"), c.mailbox);
  }
}

// Another session holds a lock on Jane's record through its own open of
// the member file. The wait is cut short, so the door gives up at once
// where it would wait 10 seconds: with error 5, touching nothing.
TEST_F(FileFaultTest, ALockHeldByAnotherSessionEndsTheDoorWithAccessDenied) {
  const struct {
    const char* what;
    LockKind held;
    std::string shown;
  } cases[] = {
      {"a writer on the record: the lookup cannot read it", LockKind::kExclusive, Banner()},
      {"a reader on the record: the save cannot write it", LockKind::kShared,
       Banner() + Found() + MailScreen({"note"}) + Menu('Q') + Saving()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    FileSystem& posix = PosixFileSystem::Instance();
    const int other_session = posix.Open("people.dat", O_RDWR, 0);
    ASSERT_EQ(posix.Lock(other_session, c.held, 321, 321, 0), 0);
    FaultyFileSystem faulty;
    faulty.LimitLockWait(0);
    const ProgramResult r = RunSessionOn(faulty, ParameterFields{}, " q");
    posix.Close(other_session);
    EXPECT_EQ(r.Status, 5);
    EXPECT_EQ(r.Output, c.shown + "Runtime error 5: access denied\r\n");
    EXPECT_EQ(folder_.Slurp("people.dat"), members_);
    EXPECT_EQ(folder_.Slurp("dlog1.dat"), "note\r\n");
  }
}

// A file that cannot be opened at start-up is named to the sysop on
// standard error, with its folder and the system's reason, beside the
// report the caller sees.
TEST_F(FileFaultTest, StartUpOpenFailuresAreNamedOnStandardError) {
  const std::string here = std::filesystem::current_path().string();
  ParameterFields with_log;
  with_log.LogFolder = "logs";
  with_log.LogName = "door.log";
  std::filesystem::create_directory("logs");
  const struct {
    const char* path;
    std::string shown;
  } cases[] = {
      {"logs/door.log", RunErrorLine(5)},
      {"people.dat", Banner() + RunErrorLine(5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FaultyFileSystem faulty;
    faulty.FailCall(FileCall::kOpen, 0, EACCES, c.path);
    testing::internal::CaptureStderr();
    const ProgramResult r = RunSessionOn(faulty, with_log, " q");
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.Status, 5);
    EXPECT_EQ(r.Output, c.shown);
    EXPECT_NE(errors.find(std::string(": cannot open ") + c.path + " (in " + here +
                          "): Permission denied\n"),
              std::string::npos)
        << errors;
  }
}

}  // namespace
