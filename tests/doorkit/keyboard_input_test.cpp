// Keyboard input: the prompts, the line editor and its line time limit.
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "tests/support/door_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>


namespace {

const std::string kErase = "\b \b";

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void Reset() {
    platform_ = std::make_unique<ScriptedPlatform>();
    ResetDoorKit(*platform_);
  }
  // The next key that the caller has typed but nobody has read yet.
  char NextKey() {
    char key = 0;
    ReadKey(key);
    return key;
  }

  std::unique_ptr<ScriptedPlatform> platform_;
};

TEST_F(KeyboardTest, ReadKeyDeliversEveryByteUnchanged) {
  platform_->Keys(std::string("a\0\x03\x1a\xff\r", 6));
  for (unsigned char expected : {'a', '\0', '\x03', '\x1a', '\xff', '\r'}) {
    EXPECT_EQ(static_cast<unsigned char>(NextKey()), expected);
  }
  EXPECT_EQ(platform_->Output(), "") << "no echo";
}

TEST_F(KeyboardTest, NoKeyWaitingNeitherWaitsNorConsumes) {
  platform_->AfterOutput(1).Keys("k").Idle();
  EXPECT_TRUE(NoKeyWaiting());
  WriteText("x");
  EXPECT_FALSE(NoKeyWaiting());
  EXPECT_FALSE(NoKeyWaiting());
  EXPECT_EQ(NextKey(), 'k');
  EXPECT_TRUE(NoKeyWaiting());
}

TEST_F(KeyboardTest, AskYesNo) {
  const struct {
    std::string keys;
    bool answer;
    std::string echo;
  } cases[] = {
      {"y", true, "Yes\r\n"},
      {"Y", true, "Yes\r\n"},
      {"n", false, "No\r\n"},
      {"N", false, "No\r\n"},
      {"\r", false, "No\r\n"},
      {"x7 \x0e"
       "y",
       true, "Yes\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Reset();
    platform_->Keys(c.keys).Keys("z");
    EXPECT_EQ(AskYesNo(), c.answer);
    EXPECT_EQ(platform_->Output(), c.echo);
    EXPECT_EQ(NextKey(), 'z') << "reads up to the answer only";
  }
}

TEST_F(KeyboardTest, AskYesNoInAnAbortedSessionReadsNothing) {
  DoorSession.Aborted = true;
  platform_->Keys("y");
  EXPECT_FALSE(AskYesNo());
  EXPECT_EQ(platform_->Output(), "");
  EXPECT_EQ(NextKey(), 'y');
}

TEST_F(KeyboardTest, ReadHotkeyWaitsForAKeyOfTheSet) {
  const std::string eighty_a(80, 'A');
  const struct {
    std::string allowed;
    std::string keys;
    char key;
  } cases[] = {
      {"01234", "73", '3'},
      {"Q,.[]<>{}GM", "q", 'Q'},
      {"Q,.[]<>{}GM", "x\r{", '{'},
      {"01234567QAFMVURE",
       "\x1b"
       "e",
       'E'},
      {eighty_a + "B", "BA", 'A'},  // the set is cut to 80: B is not in it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    Reset();
    platform_->Keys(c.keys).Keys("z");
    char key = 0;
    ReadHotkey(key, c.allowed);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(platform_->Output(), std::string(1, c.key) + "\r\n");
    EXPECT_EQ(NextKey(), 'z');
  }
}

TEST_F(KeyboardTest, ReadHotkeyInAnAbortedSessionTakesOneKeyAndAnswersTheFirst) {
  DoorSession.Aborted = true;
  platform_->Keys("7z");
  char key = 0;
  ReadHotkey(key, "01234");
  EXPECT_EQ(key, '0');
  EXPECT_EQ(platform_->Output(), "");
  EXPECT_EQ(NextKey(), 'z') << "exactly one key was read";
}

struct LineCase {
  const char* what;
  int max;
  bool upper;
  std::string keys;  // the line, ending with its end key
  std::string text;
  std::string echo;
};

TEST_F(KeyboardTest, ReadLineEditsTheLine) {
  const std::vector<LineCase> cases = {
      {"the maximum drops further characters", 3, false, "abcd\r", "abc", "abc"},
      {"backspace erases one", 10, false, "ab\bc\r", "ac", "ab" + kErase + "c"},
      {"backspace on an empty line sends nothing", 10, false, "\b\ba\r", "a", "a"},
      {"backspace after a dropped character", 2, false, "abc\b\r", "a", "ab" + kErase},
      {"Ctrl-X erases the whole line", 10, false, "abc\x18\r", "", "abc" + Repeat(kErase, 3)},
      {"Ctrl-X on an empty line sends nothing", 10, false, "\x18\r", "", ""},
      {"Ctrl-X, then more", 10, false,
       "ab\x18"
       "cd\r",
       "cd", "ab" + Repeat(kErase, 2) + "cd"},
      {"upper-casing changes a to z only", 10, true, "m1,z{\xe9\r", "M1,Z{", "M1,Z{"},
      {"no upper-casing", 10, false, "mZ\r", "mZ", "mZ"},
      {"Tab, Escape, zero and high bytes are ignored", 10, false,
       std::string("a\t\x1b\0\xe9\xff"
                   "b\r",
                   8),
       "ab", "ab"},
      {"DEL erases one, as backspace does", 10, false, "ab\x7f" "c\r", "ac", "ab" + kErase + "c"},
      {"DEL on an empty line sends nothing", 10, false, "\x7f\x7f" "a\r", "a", "a"},
      {"DEL and backspace mixed", 10, false, "abc\x7f\b\x7f" "d\r", "d",
       "abc" + Repeat(kErase, 3) + "d"},
      {"DEL after a dropped character", 2, false, "abc\x7f\r", "a", "ab" + kErase},
      {"space and tilde are accepted", 10, false, " ~\r", " ~", " ~"},
      {"Ctrl-N ends the line like Enter", 10, false, "ab\x0e", "ab", "ab"},
      {"Ctrl-A is not stored", 10, false,
       "a\x01"
       "b\r",
       "ab", "ab"},
      {"maximum 0 accepts nothing", 0, false, "ab\r", "", ""},
      {"a negative maximum accepts nothing", -1, false, "ab\r", "", ""},
      {"Enter alone gives an empty line", 10, false, "\r", "", ""},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    platform_->Keys(c.keys).Keys("z");
    CountedString<80> line;
    line.Assign("previous");
    ReadLine(line, static_cast<std::int16_t>(c.max), c.upper);
    EXPECT_EQ(line.Text(), c.text);
    EXPECT_EQ(platform_->Output(), c.echo);
    EXPECT_FALSE(DoorSession.Aborted);
    EXPECT_EQ(NextKey(), 'z') << "the end key ends the line";
  }
}

TEST_F(KeyboardTest, ReadLineSetsOnlyTheLengthOfWhatWasTyped) {
  CountedString<10> line;
  line.Assign("XYZW");
  platform_->Keys("a\r");
  ReadLine(line, 10, false);
  EXPECT_EQ(line.Length, 1);
  EXPECT_EQ(std::string(line.Chars, 4), "aYZW");
}

TEST_F(KeyboardTest, ReadLineTakesAll255Characters) {
  CountedString<255> line;
  platform_->Keys(std::string(300, 'q') + "\r");
  ReadLine(line, 255, false);
  EXPECT_EQ(line.Length, 255);
  EXPECT_EQ(line.Text(), std::string(255, 'q'));
}

// The line limit acts while the editor waits: when 300 seconds pass with
// no key, the line ends there with what was typed, and the keys the caller
// types later are never read (every later wait ends at once).
TEST_F(KeyboardTest, ReadLineTimesOutAfter300SecondsUnlessCtrlARestartsTheClock) {
  constexpr double kStart = 1000;
  const struct {
    const char* what;
    double start;
    std::vector<std::pair<double, std::string>> keys;  // (clock, keys typed then)
    bool aborted;
    std::string text;
  } cases[] = {
      {"finished at 300 seconds", kStart, {{kStart, "ab"}, {kStart + 300, "\r"}}, false, "ab"},
      {"Enter at 301 seconds comes too late", kStart, {{kStart, "ab"}, {kStart + 301, "\r"}}, true,
       "ab"},
      {"Ctrl-A at 200 seconds",
       kStart,
       {{kStart, "a"}, {kStart + 200, "\x01"}, {kStart + 301, "b\r"}},
       false,
       "ab"},
      {"Ctrl-A at 200 seconds, Enter at 501",
       kStart,
       {{kStart, "a"}, {kStart + 200, "\x01"}, {kStart + 501, "\r"}},
       true,
       "a"},
      {"an ignored key at 301 seconds is not waited for",
       kStart,
       {{kStart, "a"}, {kStart + 301, "\x1b"}},
       true,
       "a"},
      {"a character at 400 seconds is not waited for",
       kStart,
       {{kStart, "a"}, {kStart + 400, "b"}},
       true,
       "a"},
      {"begun 23:58:00, Enter at 00:02:00",
       23 * 3600 + 58 * 60,
       {{23 * 3600 + 58 * 60, "a"}, {2 * 60, "\r"}},
       false,
       "a"},
      {"begun 23:58:00, Enter at 00:04:00: the limit holds across midnight",
       23 * 3600 + 58 * 60,
       {{23 * 3600 + 58 * 60, "a"}, {4 * 60, "\r"}},
       true,
       "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    platform_->SetClock(c.start);
    for (const auto& [clock, keys] : c.keys) platform_->At(clock).Keys(keys);
    platform_->Keys("z");
    CountedString<80> line;
    ReadLine(line, 80, false);
    EXPECT_EQ(DoorSession.Aborted, c.aborted);
    EXPECT_EQ(line.Text(), c.text);
    if (c.aborted) {
      EXPECT_EQ(platform_->Deadlines(), 1u) << "the line ended at its limit";
      EXPECT_EQ(platform_->KeysLeft(), c.keys.back().second.size() + 1) << "the late key unread";
      EXPECT_EQ(NextKey(), '\r') << "later waits end at once";
      EXPECT_EQ(platform_->KeysLeft(), c.keys.back().second.size() + 1);
    } else {
      EXPECT_EQ(NextKey(), 'z') << "the end key ends the line";
    }
  }
}

TEST_F(KeyboardTest, ReadLineInAnAbortedSessionLeavesTheBufferAlone) {
  DoorSession.Aborted = true;
  platform_->Keys("abc\r");
  CountedString<80> line;
  line.Assign("kept");
  ReadLine(line, 80, false);
  EXPECT_EQ(line.Text(), "kept");
  EXPECT_EQ(platform_->Output(), "");
  EXPECT_EQ(NextKey(), 'a');
}

// Cursor and function keys send escape sequences; every wait swallows
// them whole, however their bytes come: at once, a little apart, or cut
// short by a pause, by a byte that belongs to no sequence, or by the
// length bound.
TEST_F(KeyboardTest, EscapeSequencesAreNoKeys) {
  const struct {
    const char* what;
    std::vector<std::pair<double, std::string>> keys;  // (seconds later, keys typed then)
    std::string line;                                  // what ReadLine stores
  } cases[] = {
      {"the four cursor keys", {{0, "a\x1b[A\x1b[B\x1b[C\x1b[Db\r"}}, "ab"},
      {"SS3 forms: application cursor keys, F1 to F4",
       {{0, "a\x1bOA\x1bOD\x1bOP\x1bOSb\r"}},
       "ab"},
      {"parameters and a tilde: F5, Delete, Page Down", {{0, "a\x1b[15~\x1b[3~\x1b[6~b\r"}}, "ab"},
      {"modifiers: Ctrl-Right, Shift-F3", {{0, "a\x1b[1;5C\x1b[1;2Rb\r"}}, "ab"},
      {"bytes 0.15 s apart", {{0, "a\x1b"}, {0.15, "["}, {0.3, "1"}, {0.45, "~"}, {0.5, "b\r"}},
       "ab"},
      {"a pause of a second ends the sequence", {{0, "a\x1b["}, {1, "Db\r"}}, "aDb"},
      {"a lone ESC is ignored by the line editor", {{0, "a\x1b"}, {1, "b\r"}}, "ab"},
      {"ESC and a byte that begins no sequence", {{0, "a\x1bxb\r"}}, "axb"},
      {"a control byte ends the sequence and is a key", {{0, "a\x1b[1\bb\r"}}, "b"},
      {"Enter inside a sequence ends the line", {{0, "a\x1b[2\rb"}}, "a"},
      {"ESC ESC [ A", {{0, "a\x1b\x1b[Ab\r"}}, "ab"},
      {"at most 16 bytes", {{0, "a\x1b[" + std::string(14, '1') + "23~\r"}}, "a23~"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    const double start = platform_->Clock();
    for (const auto& [later, keys] : c.keys) platform_->At(start + later).Keys(keys);
    platform_->Keys("z");
    CountedString<80> line;
    ReadLine(line, 80, false);
    EXPECT_EQ(line.Text(), c.line);
    EXPECT_EQ(platform_->Output(), c.line == "b" ? "a" + kErase + "b" : c.line);
    EXPECT_FALSE(DoorSession.Aborted);
  }
}

TEST_F(KeyboardTest, EscapeSequencesAtTheOtherWaits) {
  // A hotkey, a yes or no, the pause: each waits on past a sequence.
  platform_->Keys("\x1b[A3\x1bOPy\x1b[6~kz");
  char key = 0;
  ReadHotkey(key, "01234");
  EXPECT_EQ(key, '3');
  EXPECT_TRUE(AskYesNo());
  PausePrompt();
  EXPECT_EQ(platform_->Output(), "3\r\nYes\r\n[PAUSE]" + Repeat(kErase, 7));
  EXPECT_EQ(NextKey(), 'z') << "the pause took the k";

  // A lone ESC is a key of its own.
  Reset();
  platform_->Keys("\x1b").At(platform_->Clock() + 1).Keys("z");
  EXPECT_EQ(NextKey(), '\x1b');
  EXPECT_EQ(NextKey(), 'z');

  // Cursor keys stand for the keys a hotkey prompt gives them.
  Reset();
  platform_->Keys("\x1b[D\x1b[C\x1bOA");
  const CursorKeys cursor = {.Up = '1', .Down = 0, .Right = '2', .Left = '3'};
  std::string got;
  for (int i = 0; i < 3; ++i) {
    ReadHotkey(key, "0123", cursor);
    got += key;
  }
  EXPECT_EQ(got, "321");
}

// While a text file is shown the display asks whether a key waits: an
// escape sequence that waits is no key (it is read and dropped), a lone ESC
// or a key after a sequence is one.
TEST_F(KeyboardTest, NoKeyWaitingSwallowsASequenceThatWaits) {
  platform_->Keys("\x1b[A").Idle().Keys("z");
  EXPECT_TRUE(NoKeyWaiting());
  EXPECT_EQ(platform_->KeysLeft(), 1u);
  EXPECT_EQ(NextKey(), 'z');

  Reset();
  platform_->Keys("\x1b[Ak").Idle().Keys("z");
  EXPECT_FALSE(NoKeyWaiting());
  EXPECT_EQ(NextKey(), 'k');

  Reset();
  platform_->Keys("\x1b").At(platform_->Clock() + 1).Keys("z");
  EXPECT_FALSE(NoKeyWaiting()) << "a lone ESC is a key";
  EXPECT_EQ(NextKey(), '\x1b');
  EXPECT_EQ(NextKey(), 'z');
}

// Once a limit has passed, every wait ends at once with CR: asking whether
// a key waits reads nothing from the line either (no sequence is swallowed,
// no byte is looked at), so a display that goes on winding down takes no
// more of the caller's keys.
TEST_F(KeyboardTest, NoKeyWaitingLeavesTheLineAloneOnceALimitHasPassed) {
  platform_->Keys("a").At(platform_->Clock() + 301).Keys("\x1b[Axyz");
  CountedString<80> line;
  ReadLine(line, 10, false);
  ASSERT_TRUE(DoorSession.Aborted);
  const std::size_t left = platform_->KeysLeft();
  EXPECT_FALSE(NoKeyWaiting());
  EXPECT_FALSE(NoKeyWaiting());
  EXPECT_EQ(platform_->KeysLeft(), left);
  EXPECT_EQ(NextKey(), '\r');
  EXPECT_EQ(platform_->KeysLeft(), left);
}

// Keys typed ahead are dropped; a key typed later is not waited for.
TEST_F(KeyboardTest, DiscardTypeAheadDropsWhatWaitsOnly) {
  platform_->Keys("line 6\r\x1b[A").Idle().Keys("z");
  DiscardTypeAhead();
  EXPECT_EQ(platform_->Output(), "");
  EXPECT_EQ(NextKey(), 'z');
}

TEST_F(KeyboardTest, PausePromptWaitsForOneKeyAndErasesItself) {
  platform_->Keys(" z");
  PausePrompt();
  EXPECT_EQ(platform_->Output(), "[PAUSE]" + Repeat(kErase, 7));
  EXPECT_EQ(NextKey(), 'z');

  Reset();
  DoorSession.Aborted = true;
  platform_->Keys("xz");
  PausePrompt();
  EXPECT_EQ(platform_->Output(), "");
  EXPECT_EQ(NextKey(), 'z') << "still waits for one key";
}

// Telnet clients send Enter as CR NUL or CR LF. The byte after the CR is
// no key: it never answers the wait that follows, whether it arrives with
// the CR or only once the door waits again.
TEST_F(KeyboardTest, TelnetEnterNeverAnswersTheNextWait) {
  const struct {
    const char* what;
    std::string key;        // what the caller types at the wait
    std::string (*wait)();  // the wait; its answer as text
    std::string answer;
    std::string shown;
  } waits[] = {
      {"[PAUSE]", "k",
       [] {
         PausePrompt();
         return std::string();
       },
       "", "[PAUSE]" + Repeat(kErase, 7)},
      {"Press [ENTER]", "\r",
       [] {
         CountedString<1> line;
         line.Assign("?");
         ReadLine(line, 1, true);
         return line.Text();
       },
       "", ""},
      {"a hotkey", "m",
       [] {
         char key = 0;
         ReadHotkey(key, "MF");
         return std::string(1, key);
       },
       "M", "M\r\n"},
      {"yes or no", "y", [] { return std::string(AskYesNo() ? "yes" : "no"); }, "yes", "Yes\r\n"},
      {"the key after Time expired", "k",
       [] {
         DoorSession.Aborted = true;
         char key = 0;
         ReadHotkey(key, "0Q");
         return std::string(1, key);
       },
       "0", ""},
  };
  for (const auto& w : waits) {
    for (const std::string& follower : {std::string(1, '\0'), std::string("\n")}) {
      for (const bool apart : {false, true}) {
        SCOPED_TRACE(std::string(w.what) + (follower[0] == 0 ? ", CR NUL" : ", CR LF") +
                     (apart ? ", the second byte later" : ", both at once"));
        Reset();
        platform_->Keys("ab\r");
        if (apart) platform_->Idle();  // arrives only when the door waits again
        platform_->Keys(follower + w.key);
        CountedString<80> line;
        ReadLine(line, 80, false);
        EXPECT_EQ(line.Text(), "ab");
        EXPECT_EQ(w.wait(), w.answer);
        EXPECT_EQ(platform_->Output(), "ab" + w.shown);
        EXPECT_EQ(platform_->KeysLeft(), 0u) << "the wait took the caller's key";
      }
    }
  }
}

TEST_F(KeyboardTest, OnlyANulOrLfRightAfterACrIsDropped) {
  const struct {
    const char* what;
    std::string typed;
    std::string keys;
  } cases[] = {
      {"CR NUL", std::string("\r\0a", 3), "\ra"},
      {"CR LF", "\r\na", "\ra"},
      {"CR CR LF", "\r\r\na", "\r\ra"},
      {"CR NUL NUL: the second NUL is a key", std::string("\r\0\0", 3), std::string("\r\0", 2)},
      {"CR LF LF: the second LF is a key", "\r\n\n", "\r\n"},
      {"a NUL not after a CR", std::string("\0a\0", 3), std::string("\0a\0", 3)},
      {"an LF not after a CR", "\na\n", "\na\n"},
      {"LF CR", "\n\r", "\n\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    platform_->Keys(c.typed);
    std::string keys;
    for (std::size_t i = 0; i < c.keys.size(); ++i) keys += NextKey();
    EXPECT_EQ(keys, c.keys);
    EXPECT_EQ(platform_->KeysLeft(), 0u);
  }
}

TEST_F(KeyboardTest, NoKeyWaitingLooksPastTheRestOfAnEnter) {
  // Only the NUL of CR NUL waits: no key.
  platform_->Keys(std::string("\r\0", 2)).Idle().Keys("z");
  EXPECT_EQ(NextKey(), '\r');
  EXPECT_TRUE(NoKeyWaiting());
  EXPECT_EQ(NextKey(), 'z');

  // The LF and a key wait: the key, kept for the next read.
  Reset();
  platform_->Keys("\r\nk").Idle().Keys("z");
  EXPECT_EQ(NextKey(), '\r');
  EXPECT_FALSE(NoKeyWaiting());
  EXPECT_FALSE(NoKeyWaiting());
  EXPECT_EQ(NextKey(), 'k');
  EXPECT_TRUE(NoKeyWaiting());
  EXPECT_EQ(NextKey(), 'z');

  // A CR after a CR is a key, and a NUL after that one is dropped again.
  Reset();
  platform_->Keys(std::string("\r\r\0", 3)).Idle().Keys("z");
  EXPECT_EQ(NextKey(), '\r');
  EXPECT_FALSE(NoKeyWaiting());
  EXPECT_EQ(NextKey(), '\r');
  EXPECT_TRUE(NoKeyWaiting());
  EXPECT_EQ(NextKey(), 'z');
}

}  // namespace
