// The door kit's output on a real line (a pipe): gathered into few writes,
// yet no byte is held back for long, even while the program writes nothing
// and does not wait for a key; the same bytes in the same order; and a stop
// key during a display still ends it within one more character.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "tests/support/child_process.h"
#include "tests/support/door_test_support.h"

namespace {

TEST(LineOutputTest, HeldOutputReachesTheLineWhileTheProgramComputes) {
  // Fewer bytes than are ever held, exactly that many, one more, and many
  // times as many.
  for (long dots : {1L, 3000L, 4096L, 4097L, 100000L}) {
    SCOPED_TRACE(dots);
    ChildProcess probe(LINE_PROBE_PATH, {"dots", std::to_string(dots)});
    // The probe now writes nothing for up to two seconds and waits for no
    // key: only the time bound hands its last dots to the line.
    ASSERT_TRUE(probe.WaitForOutput(std::string(static_cast<std::size_t>(dots), '.'), 1.5));
    EXPECT_EQ(probe.Output().find("key"), std::string::npos);
    probe.Send("k");
    ASSERT_TRUE(probe.Wait());
    EXPECT_EQ(probe.ExitStatus(), 0);
    EXPECT_EQ(probe.Output(), std::string(static_cast<std::size_t>(dots), '.') + "key\r\n");
  }
}

TEST(LineOutputTest, NothingIsWrittenWhileAFileLockIsHeld) {
  // A line that fills up while the door holds a lock would keep the lock
  // from the other sessions: held output waits for the lock to go, and is
  // handed over as it goes.
  WorkFolder folder;
  folder.Write("shared.dat", "x");
  ChildProcess probe(LINE_PROBE_PATH, {"locked", folder.Path() + "/shared.dat"});
  EXPECT_FALSE(probe.WaitForOutput("held", 0.3));
  probe.Send("k");
  ASSERT_TRUE(probe.WaitForOutput("held", 1.0));
  EXPECT_EQ(probe.Output(), "held");
  probe.Send("k");
  ASSERT_TRUE(probe.Wait());
  EXPECT_EQ(probe.ExitStatus(), 0);
  EXPECT_EQ(probe.Output(), "helddone\r\n");
}

TEST(LineOutputTest, HeldOutputIsHandedOverBeforeWaitingForALock) {
  WorkFolder folder;
  folder.Write("shared.dat", "x");
  const std::string path = folder.Path() + "/shared.dat";
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct flock held = {};
  held.l_type = F_WRLCK;
  held.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(fd, F_OFD_SETLK, &held), 0);
  ChildProcess probe(LINE_PROBE_PATH, {"contended", path});
  EXPECT_TRUE(probe.WaitForOutput("waiting", 1.0));
  EXPECT_EQ(probe.Output(), "waiting");
  ::close(fd);  // lets the lock go
  ASSERT_TRUE(probe.Wait());
  EXPECT_EQ(probe.ExitStatus(), 0);
  EXPECT_EQ(probe.Output(), "waitinggot it\r\n");
}

TEST(LineOutputTest, StopKeyDuringADisplayActsWithinOneMoreCharacter) {
  WorkFolder folder;
  std::string file, shown;
  for (int i = 0; i < 120; ++i) {
    const std::string line = "line " + std::to_string(i) + " " + std::string(60, 'a' + i % 26);
    file += line + "\r\n";
    shown += line + "\r\n";
  }
  folder.Write("long.txt", file);
  // Each stop key (Ctrl-C, Ctrl-K, Ctrl-N, Ctrl-X, space) reaches the
  // program once it has written this many bytes: in the first line, in a
  // later one, and past several flushes of held output.
  for (int key : {3, 11, 14, 24, 32})
    for (std::size_t after : {std::size_t{3}, std::size_t{150}, std::size_t{5000}}) {
      SCOPED_TRACE("key " + std::to_string(key) + " after " + std::to_string(after));
      ASSERT_NE(shown[after], '\r');
      ChildProcess probe(LINE_PROBE_PATH,
                         {"display", "long.txt", std::to_string(after), std::to_string(key)});
      ASSERT_TRUE(probe.Wait());
      EXPECT_EQ(probe.ExitStatus(), 0);
      const std::string end = "\r\n\r\nstopped\r\n";
      const std::string& out = probe.Output();
      EXPECT_TRUE(out == shown.substr(0, after) + end || out == shown.substr(0, after + 1) + end)
          << out.substr(out.size() > 80 ? out.size() - 80 : 0);
    }
}

}  // namespace
