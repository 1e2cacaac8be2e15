// Opening a text file for appending (the log file): written text goes at
// the end, or in place of the first Ctrl-Z within the last 128 bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "doorkit/text_file_open.h"
#include "tests/support/door_test_support.h"

namespace {

TEST(TextFileAppendTest, AppendsAtTheEndOrAtACtrlZNearIt) {
  WorkFolder folder;
  std::string z_far(300, 'a');
  z_far[100] = '\x1a';  // 200 bytes from the end
  std::string z_near(300, 'b');
  z_near[200] = '\x1a';
  z_near[250] = '\x1a';
  const struct {
    const char* what;
    std::string before;
    std::string after;
  } cases[] = {
      {"an empty file", "", "new\r\n"},
      {"no Ctrl-Z", "old\r\n", "old\r\nnew\r\n"},
      {"a Ctrl-Z at the very end", "old\r\n\x1a", "old\r\nnew\r\n"},
      {"a Ctrl-Z before the last 128 bytes stays", z_far, z_far + "new\r\n"},
      {"the first Ctrl-Z of the last 128 bytes", z_near, z_near.substr(0, 200) + "new\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("box.txt", c.before);
    const int fd = TryOpenForAppend("box.txt");
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new\r\n", 5), 5);
    ::close(fd);
    EXPECT_EQ(folder.Slurp("box.txt"), c.after);
  }
}

TEST(TextFileAppendTest, MissingFileIsNotCreated) {
  WorkFolder folder;
  EXPECT_EQ(TryOpenForAppend("missing.txt"), -1);
  EXPECT_FALSE(folder.Exists("missing.txt"));
}

}  // namespace
