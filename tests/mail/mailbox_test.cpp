// Mailboxes and the message composer: file names, appending (with the
// Ctrl-Z rule of text files), emptying, the new-mail screen, and the rules
// by which a message ends.
#include "mail/mailbox.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "doorkit/door_session.h"
#include "doorkit/posix_file_system.h"
#include "doorkit/text_file_display.h"
#include "mail/message_composer.h"
#include "members/door_state.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forked_session.h"
#include "tests/support/forwarding_file_system.h"
#include "tests/support/member_files.h"
#include "tests/support/transcript.h"

using transcript::Composer;
using transcript::MailBlock;

namespace {

class MailboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Begin(caller_);
    ResetDoorState();
    CallerRecord = MakeMember("Not The Sender Name", 'F');  // the sender is UserName
    CallerRecordNo = 3;
  }

  // A fresh session of the door kit for `caller`.
  static void Begin(ScriptedPlatform& caller) {
    ResetDoorKit(caller);
    DoorSession.DoorInfo.ScreenWidth = 80;
    DoorSession.DoorInfo.UserName.Assign("Sally Sender");
  }

  WorkFolder folder_;
  ScriptedPlatform caller_;
};

TEST_F(MailboxTest, FileNamesCarryTheRecordNumberWithoutLeadingZeros) {
  EXPECT_EQ(MailboxFileName(1), "dlog1.dat");
  EXPECT_EQ(MailboxFileName(7), "dlog7.dat");
  EXPECT_EQ(MailboxFileName(45), "dlog45.dat");
  EXPECT_EQ(MailboxFileName(120), "dlog120.dat");
  EXPECT_EQ(MailboxFileName(32766), "dlog32766.dat");
}

TEST_F(MailboxTest, AppendCreatesTheFileAndAddsOneLineEach) {
  AppendToMailbox(45, {"first"});
  AppendToMailbox(45, {std::string(85, 'x'), ""});  // cut to 80
  AppendToMailbox(45, {""});
  EXPECT_EQ(folder_.Slurp("dlog45.dat"), "first\r\n" + std::string(80, 'x') + "\r\n\r\n\r\n");
}

// Readers stop at the first Ctrl-Z wherever it is, so an append cuts the
// file there: a message written after it would never be shown.
TEST_F(MailboxTest, AppendCutsTheFileAtItsFirstCtrlZ) {
  const struct {
    std::string before;
    std::string after;
  } cases[] = {
      {"abc\r\n\x1Ajunk\x1Amore", "abc\r\nnew\r\n"},
      {"\x1A", "new\r\n"},
      {"a\x1A" + std::string(128, 'b'), "a" + std::string("new\r\n")},
      {std::string(72, 'c') + "\x1A" + std::string(127, 'd'), std::string(72, 'c') + "new\r\n"},
      {MailBlock("Old", {"seen"}) + "\x1A" + std::string(5000, 'e') + "\x1A",
       MailBlock("Old", {"seen"}) + "new\r\n"},
      {"no Ctrl-Z\r\n", "no Ctrl-Z\r\nnew\r\n"},
  };
  for (const auto& c : cases) {
    folder_.Write("dlog9.dat", c.before);
    AppendToMailbox(9, {"new"});
    EXPECT_EQ(folder_.Slurp("dlog9.dat"), c.after);
  }
}

TEST_F(MailboxTest, ClearMailboxCreatesOrEmpties) {
  ClearMailbox(4);
  EXPECT_TRUE(folder_.Exists("dlog4.dat"));
  EXPECT_EQ(folder_.Slurp("dlog4.dat"), "");
  folder_.Write("dlog4.dat", MailBlock("Someone", {"hello"}));
  ClearMailbox(4);
  EXPECT_EQ(folder_.Slurp("dlog4.dat"), "");
}

// The end of a session removes what the caller's last display showed;
// whatever another door appended since stays for the next visit.
TEST_F(MailboxTest, EmptyingRemovesOnlyWhatTheLastDisplayShowed) {
  const std::string a = MailBlock("Ann", {"first"});
  const std::string b = MailBlock("Bob", {"arrived later"});
  const std::vector<std::string> b_lines = {std::string(79, '-'), "Message from Bob",
                                            "          arrived later", std::string(79, '-')};
  struct Case {
    const char* what;
    std::string at_display;  // "-" for no mailbox file
    bool shown;              // false: the session was winding down, nothing showed
    std::string append;      // b when another door appends it after the display
    std::string replace;     // or the whole file replaced by another session
    std::string after;
  };
  const std::vector<Case> cases = {
      {"nothing new", a, true, "", "", ""},
      {"one block arrived since", a, true, b, "", b},
      {"shown up to a Ctrl-Z, a block arrived since", a + "\x1Ajunk", true, b, "", b},
      {"shown up to a Ctrl-Z, nothing new", a + "\x1Ajunk", true, "", "", ""},
      {"empty when shown", "", true, b, "", b},
      {"missing when shown", "-", true, b, "", b},
      {"missing throughout: created empty", "-", true, "", "", ""},
      {"nothing was shown", a, false, b, "", a + b},
      {"emptied and refilled by another session", a, true, "", b, b},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink("dlog3.dat");
    if (c.at_display != "-") folder_.Write("dlog3.dat", c.at_display);
    ScriptedPlatform caller;
    Begin(caller);
    DoorSession.Aborted = !c.shown;
    Type(caller, "x");
    ShowNewMail();
    if (!c.append.empty()) AppendToMailbox(3, b_lines);
    if (!c.replace.empty()) folder_.Write("dlog3.dat", c.replace);
    RemoveShownMail(3);
    EXPECT_TRUE(folder_.Exists("dlog3.dat"));
    EXPECT_EQ(folder_.Slurp("dlog3.dat"), c.after);
  }
}

// What was shown belongs to the caller's own mailbox: emptying another
// number removes nothing that was not shown.
TEST_F(MailboxTest, WhatWasShownCountsForThatMailboxOnly) {
  const std::string a = MailBlock("Ann", {"first"});
  folder_.Write("dlog3.dat", a);
  folder_.Write("dlog4.dat", a);
  Type(caller_, "x");
  ShowNewMail();
  RemoveShownMail(4);
  EXPECT_EQ(folder_.Slurp("dlog4.dat"), a);
  RemoveShownMail(3);
  EXPECT_EQ(folder_.Slurp("dlog3.dat"), "");
}

// Every change of a mailbox lands whole or leaves the file exactly as it
// was (bytes after a Ctrl-Z included), and a lock another session holds
// ends the door with "access denied" before anything changes.
TEST_F(MailboxTest, FailedChangesAndLocksHeldElsewhereLeaveTheMailboxAsItWas) {
  const std::string before = MailBlock("Ann", {"first"}) + "\x1A" + std::string(30, 'j');
  const std::vector<std::string> block = {std::string(79, '-'), "Message from Bob",
                                          std::string(79, '-')};
  const auto append = [&block] { AppendToMailbox(3, block); };
  const auto remove = [&block] {
    ShowNewMail();
    AppendToMailbox(3, block);
    RemoveShownMail(3);
  };
  struct Case {
    const char* what;
    std::function<void(FaultyFileSystem&)> fault;
    int held;  // a lock another session holds on the mailbox: -1 none
    std::function<void()> body;
    int status;
    std::string after;
  };
  const std::string appended = MailBlock("Ann", {"first"}) + MailBlock("Bob", {});
  const std::vector<Case> cases = {
      {"append stops part-way", [](auto& fs) { fs.StopShort("dlog3.dat", 50); }, -1, append, 101,
       before},
      {"append on a full disk", [](auto& fs) { fs.ShortWrites("dlog3.dat", 0); }, -1, append, 101,
       before},
      {"append while another session writes", nullptr, F_WRLCK, append, 5, before},
      {"append while another session reads", nullptr, F_RDLCK, append, 5, before},
      {"display while another session writes", nullptr, F_WRLCK, [] { ShowMailbox(3); }, 5, before},
      {"emptying stops part-way", [](auto& fs) { fs.StopShort("dlog3.dat", 300, EIO); }, -1, remove,
       101, appended},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("dlog3.dat", before);
    FileSystem& posix = PosixFileSystem::Instance();
    const int other = posix.Open("dlog3.dat", O_RDWR, 0);
    if (c.held >= 0) {
      const LockKind kind = c.held == F_WRLCK ? LockKind::kExclusive : LockKind::kShared;
      ASSERT_EQ(posix.Lock(other, kind, 0, 0, 0), 0);
    }
    FaultyFileSystem faulty;
    faulty.LimitLockWait(0);
    if (c.fault) c.fault(faulty);
    ScriptedPlatform caller;
    Begin(caller);
    Type(caller, "x");  // the pause after the display
    const ProgramResult r = RunForked(caller, c.body);
    posix.Close(other);
    EXPECT_EQ(r.Status, c.status);
    EXPECT_EQ(folder_.Slurp("dlog3.dat"), c.after);
  }
}

// A change that writes over old bytes and then cuts the file after them:
// when the cut fails, the bytes written over are put back and the mailbox
// holds exactly what it held (bytes after a Ctrl-Z included).
TEST_F(MailboxTest, AFailedCutAfterTheWritePutsTheMailboxBack) {
  const std::string long_tail = std::string("\x1A") + std::string(400, 'j');
  const std::string before = MailBlock("Ann", {"first"}) + long_tail;
  const std::vector<std::string> block = {std::string(79, '-'), "Message from Bob",
                                          std::string(79, '-')};
  struct Case {
    const char* what;
    std::function<void()> body;
    int failing_cut;  // which cut of the mailbox fails
    std::string after;
  };
  const std::vector<Case> cases = {
      // the block lands over the Ctrl-Z and part of what follows it
      {"append over a long tail", [&block] { AppendToMailbox(3, block); }, 1, before},
      // what arrived after the display moves to the front
      {"emptying of what was shown",
       [&block] {
         ShowNewMail();
         AppendToMailbox(3, block);  // lands, with its cut
         RemoveShownMail(3);
       },
       2, MailBlock("Ann", {"first"}) + MailBlock("Bob", {})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("dlog3.dat", before);
    FaultyFileSystem faulty;
    faulty.FailCall(FileCall::kTruncate, c.failing_cut, EIO, "dlog3.dat");
    ScriptedPlatform caller;
    Begin(caller);
    Type(caller, "x");  // the pause after the display
    const ProgramResult r = RunForked(caller, c.body);
    EXPECT_EQ(r.Status, 101);
    EXPECT_EQ(folder_.Slurp("dlog3.dat"), c.after);
  }
}

// The display reads a mailbox a block at a time and shows exactly what the
// display of the same text held in memory shows: line ends, an LF after a
// CR in the next block, a Ctrl-Z, lines far longer than a block.
TEST_F(MailboxTest, ShownBlockByBlockAsTheTextIsShown) {
  const std::size_t block = 65536;
  const std::string cases[] = {
      MailBlock("Ann", {"first"}) + MailBlock("Bob", {"second"}),
      std::string(block - 1, 'a') + "\r\nafter the block\r\n",
      std::string(block - 3, 'b') + "\r\n\r" + std::string(block, 'c') + "\nlf alone\r",
      std::string(3 * block + 17, 'x'),  // one line, no CR
      std::string(2 * block, 'd') + "\r\nend\x1A" + std::string(block, 'e'),
      "\x1Anothing",
      "",
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text.size());
    folder_.Write("dlog3.dat", text);
    ScriptedPlatform from_file;
    Begin(from_file);
    ShowMailbox(3);
    ScriptedPlatform from_memory;
    Begin(from_memory);
    ShowText(text);
    EXPECT_EQ(from_file.Output(), from_memory.Output());
  }
}

// Another session of the same member removes the mail it showed while this
// display is between two blocks: the display ends there (it shows none of
// the moved text again), and the end of this session removes nothing, since
// the mailbox no longer begins with what this display showed.
TEST_F(MailboxTest, AChangeBetweenTwoBlocksEndsTheDisplayAndRemovesNothing) {
  std::string first, later;
  for (int i = 0; first.size() < 70000; ++i)
    first += MailBlock("Ann", {"old " + std::to_string(i)});
  for (int i = 0; i < 5; ++i) later += MailBlock("Bob", {"new " + std::to_string(i)});
  folder_.Write("dlog3.dat", first + later);
  // Much mail arrived after the removal: the file is longer than what the
  // display had read.
  for (int i = 5; later.size() < 2 * first.size(); ++i) {
    later += MailBlock("Bob", {"new " + std::to_string(i)});
  }
  // The other session's removal lands just before the display locks the
  // mailbox for its second block.
  class RemovedMeanwhile final : public ForwardingFileSystem {
   public:
    explicit RemovedMeanwhile(const WorkFolder& folder, std::string rest)
        : folder_(folder), rest_(std::move(rest)) {}
    int Lock(int fd, LockKind kind, off_t start, off_t length, double timeout) override {
      if (++locks_ == 2) folder_.Write("dlog3.dat", rest_);
      return ForwardingFileSystem::Lock(fd, kind, start, length, timeout);
    }

   private:
    const WorkFolder& folder_;
    std::string rest_;
    int locks_ = 0;
  };
  {
    RemovedMeanwhile other(folder_, later);
    Type(caller_, "x");
    ShowNewMail();
  }
  EXPECT_EQ(caller_.Output().find("new "), std::string::npos) << "nothing of the moved text";
  EXPECT_NE(caller_.Output().find("old 0"), std::string::npos);
  RemoveShownMail(3);
  EXPECT_TRUE(folder_.Slurp("dlog3.dat") == later);
}

// Mailboxes larger than a block: the end of the session moves what came
// after the display to the front block by block; a write that fails
// part-way (on any block, where the shown part is the longer or the
// shorter one) leaves the file exactly as it was.
TEST_F(MailboxTest, LargeMailboxesMoveInBlocksAndArePutBackOnFailure) {
  auto blocks = [](const char* who, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
      out += MailBlock(who + std::to_string(i), {"a note " + std::to_string(i)});
    }
    return out;
  };
  const struct {
    const char* what;
    int shown_blocks, later_blocks;
    long fail_after;  // bytes written before an I/O error; 0 for none, below 0: before the end
    bool unnamed_files = true;  // false: the file system has no O_TMPFILE
  } cases[] = {
      {"shown longer, no failure", 900, 500, 0},
      {"shown longer, fails in the second block", 900, 500, 70000},
      {"shown longer, fails in the last block", 900, 500, -50},
      {"shown shorter, no failure", 300, 1200, 0},
      {"shown shorter, fails in the fourth block", 300, 1200, 200000},
      {"shown within a block, fails at once", 100, 900, 10},
      {"no unnamed files, fails in the second block", 900, 500, 70000, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string shown = blocks("Ann", c.shown_blocks);
    const std::string later = blocks("Bob", c.later_blocks);
    folder_.Write("dlog3.dat", shown);
    FaultyFileSystem faulty;
    const long fail_after = c.fail_after < 0 ? static_cast<long>(later.size()) + c.fail_after
                                             : c.fail_after;
    if (fail_after > 0) faulty.StopShort("dlog3.dat", static_cast<std::size_t>(fail_after), EIO);
    if (!c.unnamed_files) faulty.FailCall(FileCall::kOpen, 0, EOPNOTSUPP, ".");
    ScriptedPlatform caller;
    Begin(caller);
    Type(caller, "x");  // the pause after the display
    const ProgramResult r = RunForked(caller, [&] {
      ShowNewMail();
      folder_.Write("dlog3.dat", shown + later);  // arrived meanwhile
      RemoveShownMail(3);
    });
    EXPECT_EQ(r.Status, fail_after > 0 ? 101 : 0);
    const std::string after = folder_.Slurp("dlog3.dat");
    EXPECT_TRUE(after == (fail_after > 0 ? shown + later : later)) << after.size() << " bytes left";
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
      ++files;
    }
    EXPECT_EQ(files, 1u) << "nothing is left beside the mailbox";
  }
}

// A mailbox the door cannot open for reading and writing (a folder, a
// read-only file) ends the door with "access denied" and stays as it was;
// a missing one is created.
TEST_F(MailboxTest, AppendWantsAMailboxOpenForReadingAndWriting) {
  const auto append = [] { AppendToMailbox(1, {"hello"}); };
  {
    ScriptedPlatform caller;
    Begin(caller);
    EXPECT_EQ(RunForked(caller, append).Status, 0);
    EXPECT_EQ(folder_.Slurp("dlog1.dat"), "hello\r\n");
  }
  ASSERT_EQ(::mkdir("dlog2.dat", 0755), 0);
  {
    ScriptedPlatform caller;
    Begin(caller);
    EXPECT_EQ(RunForked(caller, [] { AppendToMailbox(2, {"hello"}); }).Status, 5);
  }
  if (::geteuid() != 0) {  // the superuser may write any file
    folder_.Write("dlog3.dat", "old\r\n");
    ASSERT_EQ(::chmod("dlog3.dat", 0444), 0);
    ScriptedPlatform caller;
    Begin(caller);
    EXPECT_EQ(RunForked(caller, [] { AppendToMailbox(3, {"hello"}); }).Status, 5);
    EXPECT_EQ(folder_.Slurp("dlog3.dat"), "old\r\n");
  }
}

TEST_F(MailboxTest, NewMailScreenWithoutMailAndWithoutAMailbox) {
  folder_.Write("dlog3.dat", "");
  Type(caller_, "x");
  ShowNewMail();
  EXPECT_EQ(caller_.Output(), transcript::MailScreen());

  // A mailbox the operator deleted.
  ::unlink("dlog3.dat");
  caller_.ClearOutput();
  Type(caller_, "x");
  ShowNewMail();
  EXPECT_EQ(caller_.Output(), transcript::MailScreen({"File not found."}));
  EXPECT_TRUE(caller_.ScriptUsedUp());
}

TEST_F(MailboxTest, MessageEndsOnAnEmptyLineAOneCharacterLineOrTheFifthLine) {
  const std::string sixty = std::string(59, 'm') + "M";
  struct Case {
    const char* what;
    std::string keys;
    std::vector<std::string> echoes;
    std::vector<std::string> stored;
  };
  const std::vector<Case> cases = {
      {"Enter on the first line", "\r", {""}, {}},
      {"one character", "x\r", {"x"}, {"x"}},
      {"two lines, then Enter", "Hi\rSee you\r\r", {"Hi", "See you", ""}, {"Hi", "See you"}},
      {"Mixed Case kept", "Hello There\r\r", {"Hello There", ""}, {"Hello There"}},
      {"five lines",
       "l1\rl2\rl3\rl4\rl5\r",
       {"l1", "l2", "l3", "l4", "l5"},
       {"l1", "l2", "l3", "l4", "l5"}},
      {"keys past the 60th ignored", sixty + "xyz\r\r", {sixty, ""}, {sixty}},
      {"a one-character line after others", "ab\rc\r", {"ab", "c"}, {"ab", "c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::unlink("dlog5.dat");
    ScriptedPlatform caller;
    Begin(caller);
    Type(caller, c.keys);
    Type(caller, "zz\r");  // typed afterwards: never part of the message
    ComposeMessage(5);
    EXPECT_EQ(caller.Output(), Composer(c.echoes));
    EXPECT_EQ(folder_.Slurp("dlog5.dat"), MailBlock("Sally Sender", c.stored));
    EXPECT_FALSE(caller.ScriptUsedUp());
  }
}

TEST_F(MailboxTest, TwoMessagesFollowEachOtherInSendingOrder) {
  Type(caller_, "first one\r\rsecond\r\r");
  ComposeMessage(6);
  DoorSession.DoorInfo.UserName.Assign("Other Sender");
  ComposeMessage(6);
  const std::string file = folder_.Slurp("dlog6.dat");
  EXPECT_EQ(file, MailBlock("Sally Sender", {"first one"}) + MailBlock("Other Sender", {"second"}));
  EXPECT_NE(file.find(std::string(79, '-') + "\r\n" + std::string(79, '-') + "\r\n"),
            std::string::npos);
}

// The line limit runs out while a message is typed: the text typed so far
// is stored, the closing line follows, and the caller sees nothing more.
TEST_F(MailboxTest, LineLimitInTheMiddleOfAMessage) {
  Type(caller_, "ab\rcde");
  caller_.At(caller_.Clock() + 301);  // the limit passes before the next key
  Type(caller_, "more\r");           // never read
  ComposeMessage(7);
  EXPECT_TRUE(DoorSession.Aborted);
  EXPECT_EQ(caller_.Output(), Composer({"ab"}, false) + "cde");
  EXPECT_EQ(folder_.Slurp("dlog7.dat"), MailBlock("Sally Sender", {"ab", "cde"}));
  EXPECT_FALSE(caller_.ScriptUsedUp());
}

TEST_F(MailboxTest, LineLimitOnAnEmptyLineStillClosesTheBlock) {
  Type(caller_, "ab\r");
  caller_.At(caller_.Clock() + 400);
  Type(caller_, "\r");
  ComposeMessage(7);
  EXPECT_EQ(caller_.Output(), Composer({"ab"}, false));
  EXPECT_EQ(folder_.Slurp("dlog7.dat"), MailBlock("Sally Sender", {"ab"}));
}

}  // namespace
