// The real pairnet: its commands, its exit statuses (0 done, 1 refused, 2
// bad arguments, 3 a file problem) and the reason it gives for each.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <fstream>

#include "doorkit/file_system.h"
#include "tests/net/league_folder.h"
#include "tests/support/child_process.h"

namespace {

// Runs pairnet with standard error joined to standard output.
ProgramResult Pairnet(const std::vector<std::string>& args) {
  std::vector<std::string> shell_args = {"-c", "exec \"$0\" \"$@\" 2>&1", PAIRNET_PATH};
  shell_args.insert(shell_args.end(), args.begin(), args.end());
  return RunProgram("/bin/sh", shell_args);
}

TEST(PairnetCliTest, EachOutcomeHasItsExitStatusAndReason) {
  LeagueFolder board;
  WriteMemberFile(board.folder, {MakeMember("Lara Young", 'F')});
  WorkFolder empty;  // no settings file
  const std::string bad = empty.Path() + "/bad";
  std::filesystem::create_directories(bad);
  std::ofstream(bad + "/pairloom.ini") << "[board]\nname = X\naddress = 21:1/x\n[mailer]\n"
                                          "outbound = /o\ninbound = /i\n[boards]\n21:1/2 = Y\n";
  const struct {
    std::vector<std::string> args;
    int status;
    const char* said;
  } cases[] = {
      {{"--help"}, 0, "Usage: pairnet [OPTIONS] SUBCOMMAND"},
      {{"--version"}, 0, "pairnet 1.50\n"},
      {{}, 2, "usage: pairnet"},
      {{"send"}, 2, "pairnet: send: no such command\nusage: pairnet"},
      {{"-C", "/tmp", "send"}, 2, "pairnet: send: no such command\nusage: pairnet"},
      {{"export", "extra"}, 2, "usage: pairnet"},
      {{"-C", empty.Path(), "status"},
       1,
       "pairnet: pairloom.ini: no such file; no league is set up"},
      {{"-C", bad, "export"}, 1, "pairnet: pairloom.ini: line 3: "},
      {{"-C", empty.Path() + "/missing", "import"}, 3, "/missing: cannot change to this folder"},
      {{"-C", board.folder.Path(), "export"},
       0,
       "Dragon's Lair (21:1/100): 1 member(s), 0 message(s)"},
      {{"status", "-C", board.folder.Path()}, 0, "Messages waiting to go out: 0"},
      {{"-C", board.folder.Path(), "import"}, 0, ""},
  };
  for (const auto& c : cases) {
    const ProgramResult run = Pairnet(c.args);
    const std::string what = c.args.empty() ? "(none)" : c.args.back();
    EXPECT_EQ(run.Status, c.status) << what << ": " << run.Output;
    EXPECT_NE(run.Output.find(c.said), std::string::npos) << what << ": " << run.Output;
  }
  // One run at a time in a folder: a second is refused while the first holds net/lock.
  {
    const int fd = CurrentFileSystem().Open(board.folder.Path() + "/net/lock", O_RDWR, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(CurrentFileSystem().Lock(fd, LockKind::kExclusive, 0, 0, 0), 0);
    const ProgramResult second = Pairnet({"-C", board.folder.Path(), "import"});
    EXPECT_EQ(second.Status, 1);
    EXPECT_NE(second.Output.find("another pairnet runs in this folder now (net/lock)"),
              std::string::npos)
        << second.Output;
    CurrentFileSystem().Close(fd);
  }
  // An outbound or an inbound that is not there is a file problem, named.
  std::filesystem::remove_all(board.Outbound());
  const ProgramResult no_outbound = Pairnet({"-C", board.folder.Path(), "export"});
  EXPECT_EQ(no_outbound.Status, 3);
  EXPECT_NE(no_outbound.Output.find(board.Outbound() + ": no such folder ([mailer] outbound"),
            std::string::npos)
      << no_outbound.Output;
  std::filesystem::remove_all(board.Inbound());
  const ProgramResult run = Pairnet({"-C", board.folder.Path(), "import"});
  EXPECT_EQ(run.Status, 3);
  EXPECT_NE(run.Output.find(board.Inbound() + ": the folder cannot be read"), std::string::npos)
      << run.Output;
}

}  // namespace
