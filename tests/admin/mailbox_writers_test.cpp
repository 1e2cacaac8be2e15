// The two writers of a mailbox, the door's message composer and the sysop's
// tool, pinned to each other: the same message appended to the same mailbox
// gives the same bytes, and a write that fails part-way leaves every byte
// of the mailbox in place with both.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "admin/admin_error.h"
#include "admin/mailbox_text.h"
#include "mail/mailbox.h"
#include "tests/support/door_test_support.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forked_session.h"

namespace {

struct Case {
  const char* what;
  bool exists;
  std::string before;
  std::string sender;
  std::vector<std::string> typed;
  std::string after;  // written out here, independently of both writers
};

const std::string kRule(79, '-');

std::string Line(const std::string& text) { return text + "\r\n"; }

std::vector<Case> Cases() {
  const std::string hi = Line(kRule) + Line("Message from Bo Lind") + Line("          Hi") + Line(kRule);
  const std::string long_sender = "Jane Doe@" + std::string(70, 'b');
  return {
      {"no mailbox yet", false, "", "Bo Lind", {"Hi"}, hi},
      {"an empty mailbox", true, "", "Bo Lind", {"Hi"}, hi},
      {"a message waiting", true, hi, "Bo Lind", {"Hi"}, hi + hi},
      {"empty typed lines are left out", true, "", "Bo Lind", {"", "Hi", ""}, hi},
      {"a Ctrl-Z, and less after it than the block", true, hi + "\x1A" + "junk", "Bo Lind", {"Hi"},
       hi + hi},
      {"a Ctrl-Z, and more after it than the block", true, hi + "\x1A" + std::string(400, 'j'),
       "Bo Lind", {"Hi"}, hi + hi},
      {"a sender line past 80 characters is cut", true, "", long_sender, {"Hi"},
       Line(kRule) + Line(("Message from " + long_sender).substr(0, 80)) + Line("          Hi") +
           Line(kRule)},
  };
}

// What the mailbox of member 4 holds after `write`, in a folder of its own.
template <typename Write>
std::string Appended(const Case& c, Write write) {
  WorkFolder folder;
  if (c.exists) folder.Write("dlog4.dat", c.before);
  write(MessageBlock(c.sender, c.typed));
  return folder.Slurp("dlog4.dat");
}

TEST(MailboxWritersTest, TheDoorAndTheToolWriteTheSameBytes) {
  ScriptedPlatform line;
  ResetDoorKit(line);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const std::string door =
        Appended(c, [](const std::vector<std::string>& block) { AppendToMailbox(4, block); });
    const std::string tool =
        Appended(c, [](const std::vector<std::string>& block) { AppendToMailboxWhole(4, block); });
    EXPECT_EQ(door, tool);
    EXPECT_EQ(door, c.after);
  }
}

// A disk that fills up in the middle of the block: the door ends with the
// run-time error 101, the tool names the file, and the mailbox keeps its
// bytes, those after the Ctrl-Z included.
TEST(MailboxWritersTest, AWriteThatFailsPartWayLeavesTheMailboxAsItWas) {
  const std::string before =
      Line(kRule) + Line("Message from Ann") + Line(kRule) + "\x1A" + std::string(300, 'j');
  const std::vector<std::string> block = MessageBlock("Bo Lind", {"Hi"});
  {
    WorkFolder folder;
    folder.Write("dlog4.dat", before);
    FaultyFileSystem fs;
    fs.StopShort("dlog4.dat", 50);
    ScriptedPlatform line;
    ResetDoorKit(line);
    EXPECT_EQ(RunForked(line, [&] { AppendToMailbox(4, block); }).Status, 101);
    EXPECT_EQ(folder.Slurp("dlog4.dat"), before);
  }
  {
    WorkFolder folder;
    folder.Write("dlog4.dat", before);
    FaultyFileSystem fs;
    fs.StopShort("dlog4.dat", 50);
    bool failed = false;
    try {
      AppendToMailboxWhole(4, block);
    } catch (const AdminError& e) {
      failed = std::string(e.what()).starts_with("dlog4.dat: ");
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(folder.Slurp("dlog4.dat"), before);
  }
}

}  // namespace
