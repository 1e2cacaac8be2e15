// Showing a text file: wrapping to the screen width, control codes, the
// file's line rules, and the stop and pause keys.
#include "doorkit/text_file_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "tests/support/door_test_support.h"

namespace {

// Shows small files through ShowTextFile on a scripted platform and compares everything sent to
// the caller byte for byte. Each case runs Reset, then scripts its keys, then calls Show, which
// writes the file, sets the width and returns the output gathered since the reset. Keys can be
// timed by the amount of output already sent, which lets the tests place a stop or pause at an
// exact character.
class TextFileDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void Reset() {
    // The assignment destroys the previous platform, so ResetDoorKit has to follow before anything
    // else uses the door kit. Scripted keys and output go with the old object, so keys must be
    // scripted after this.
    platform_ = std::make_unique<ScriptedPlatform>();
    ResetDoorKit(*platform_);
  }

  // Shows `bytes` as the file "show.txt" at the given width. Unless the
  // test scripted keys, no key is typed while the file is shown.
  std::string Show(int width, const std::string& bytes) {
    folder_.Write("show.txt", bytes);
    // The field is one byte wide, so the widths used here must stay within 0 to 255.
    DoorSession.DoorInfo.ScreenWidth = static_cast<std::uint8_t>(width);
    platform_->Idle();
    ShowTextFile("show.txt");
    EXPECT_FALSE(DoorSession.Aborted);
    return platform_->Output();
  }

  WorkFolder folder_;
  std::unique_ptr<ScriptedPlatform> platform_;
};

// Adds CR LF to each entry, the last too: {"a", ""} gives "a", CR LF, CR LF. The line end after
// the whole file is not included; the cases add kEnd for it.
std::string Lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

const std::string kEnd = "\r\n";  // the line end after the whole file

struct DisplayCase {
  const char* what;
  int width;
  std::string file;
  std::string shown;
};

TEST_F(TextFileDisplayTest, WrapsEachLineToTheScreenWidth) {
  const std::string b30(30, 'b');
  const std::string x80(80, 'x');
  // A screen line holds one column less than the width. At width 20 "The quick brown fox" fills
  // all 19 columns, and as the next character is not examined, "fox" moves down. In the second
  // case the back-off would be 17 columns, not less than half of 20, so the word is cut instead.
  // Backspaces lower the count: 8 letters, less 2, plus "ij" and a space make 9, which is full at
  // width 10.
  const std::vector<DisplayCase> cases = {
      {"words wrap before the width; the character past it is not looked at", 20,
       "The quick brown fox jumps over the lazy dog\r\n",
       Lines({"The quick brown", "fox jumps over the", "lazy dog"}) + kEnd},
      {"a back-off of half the width or more is given up", 20, "a " + b30 + "\r\n",
       Lines({"a " + b30.substr(0, 17), b30.substr(0, 13)}) + kEnd},
      {"80 letters at width 80", 80, x80 + "\r\nnext\r\n",
       Lines({x80.substr(0, 79), "x", "next"}) + kEnd},
      {"width 10", 10, "one two three four five six seven\r\n",
       Lines({"one two", "three", "four", "five six", "seven"}) + kEnd},
      {"a word ending at the width moves on", 10, "abcd efgh ij\r\n",
       Lines({"abcd", "efgh ij"}) + kEnd},
      {"width 2 shows one character per screen line", 2, "abc\r\n", Lines({"a", "b", "c"}) + kEnd},
      {"width 0 is taken as 80", 0, x80 + "\r\n", Lines({x80.substr(0, 79), "x"}) + kEnd},
      {"width 1 is taken as 80", 1, x80 + "\r\n", Lines({x80.substr(0, 79), "x"}) + kEnd},
      {"width 255", 255, x80 + "\r\n", Lines({x80}) + kEnd},
      {"one trailing space of a piece is dropped", 80, "hello  \r\n", Lines({"hello "}) + kEnd},
      {"a backspace counts back one column and is sent", 10, "abcdefgh\b\bij kl\r\n",
       Lines({"abcdefgh\b\bij", "kl"}) + kEnd},
      {"a line feed takes no column and is sent", 10, "abc\ndefghij\r\n",
       Lines({"abc\ndefghi", "j"}) + kEnd},
      {"a line feed is a break", 10, "abcdef\nghijk\r\n", Lines({"abcdef\n", "ghijk"}) + kEnd},
      {"a space right after ^C is no break", 20,
       std::string(15, 'a') + "\x03 " + std::string(10, 'b') + "\r\n",
       Lines({std::string(15, 'a') + "bbbb", "bbbbbb"}) + kEnd},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    EXPECT_EQ(Show(c.width, c.file), c.shown);
  }
}

TEST_F(TextFileDisplayTest, FollowsTheTextFileRules) {
  const std::string x100(100, 'x');
  // Some literals are split after a control code because a hex escape takes in all hex digits that
  // follow: the "5" or "def" would otherwise become part of the code.
  const std::vector<DisplayCase> cases = {
      {"an empty line gives one line end", 80, "a\r\n\r\nb\r\n", Lines({"a", "", "b"}) + kEnd},
      {"an empty file gives one line end in all", 80, "", kEnd},
      {"a last line without CR LF is shown", 80, "one\r\nlast", Lines({"one", "last"}) + kEnd},
      {"CR alone ends a line, an LF not after CR is a character", 80, "one\rtwo\r\n\nthree",
       Lines({"one", "two", "\nthree"}) + kEnd},
      {"a line is read up to 80 characters, the rest skipped", 80, x100 + "\r\nnext\r\n",
       Lines({x100.substr(0, 79), "x", "next"}) + kEnd},
      {"a ^C code is dropped with its character", 80,
       "ab\x03"
       "5cd\r\n",
       Lines({"abcd"}) + kEnd},
      {"a ^C last in a line is dropped", 80, "ab\x03\r\nc\r\n", Lines({"ab", "c"}) + kEnd},
      {"a ^C code takes no column", 10,
       "\x03"
       "1abcdefghi\r\n",
       Lines({"abcdefghi"}) + kEnd},
      {"a last character of code 1 is dropped", 80, "hi\x01\r\n", Lines({"hi"}) + kEnd},
      {"code 1 elsewhere is sent", 80, "h\x01i\r\n", Lines({"h\x01i"}) + kEnd},
      {"a line of only code 1 is an empty line", 80, "\x01\r\nz\r\n", Lines({"", "z"}) + kEnd},
      {"Ctrl-Z in mid-line ends the file", 80,
       "abc\x1a"
       "def\r\nmore\r\n",
       Lines({"abc"}) + kEnd},
      {"Ctrl-Z at a line start", 80,
       "abc\r\n\x1a"
       "def\r\n",
       Lines({"abc"}) + kEnd},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    EXPECT_EQ(Show(c.width, c.file), c.shown);
  }
}

TEST_F(TextFileDisplayTest, MissingFileIsReportedOnTheScreen) {
  std::filesystem::create_directory("folder");
  // A folder gets the same answer as a missing name.
  for (const char* name : {"missing.txt", "folder"}) {
    SCOPED_TRACE(name);
    Reset();
    DoorSession.DoorInfo.ScreenWidth = 80;
    ShowTextFile(name);
    EXPECT_EQ(platform_->Output(), "File not found.\r\n\r\n");
  }
}

TEST_F(TextFileDisplayTest, FileNameIsCutTo80) {
  const std::string name(80, 'n');
  folder_.Write(name, "shown\r\n");
  DoorSession.DoorInfo.ScreenWidth = 80;
  platform_->Idle();
  // The name passed has 84 characters; cut to 80 it loses exactly ".txt" and so matches the file
  // written above.
  ShowTextFile(name + ".txt");
  EXPECT_EQ(platform_->Output(), Lines({"shown"}) + kEnd);
}

TEST_F(TextFileDisplayTest, AbortedSessionShowsNothing) {
  folder_.Write("show.txt", "text\r\n");
  DoorSession.DoorInfo.ScreenWidth = 80;
  // These calls bypass Show, which expects a session that is not aborted. Even the report for the
  // missing file must stay unsent.
  DoorSession.Aborted = true;
  ShowTextFile("show.txt");
  ShowTextFile("missing.txt");
  EXPECT_EQ(platform_->Output(), "");
}

TEST_F(TextFileDisplayTest, StopKeyEndsTheDisplayAfterAtMostOneMoreCharacter) {
  const std::string file = "abcdefghij\r\nsecond line\r\n";
  for (char stop : {' ', '\x03', '\x0b', '\x0e', '\x18'}) {
    // Printed as a number, since most of these keys are control codes.
    SCOPED_TRACE(static_cast<int>(stop));
    Reset();
    // The key arrives once "abc" has been sent.
    platform_->AfterOutput(3).Keys(std::string(1, stop)).Keys("z");
    // The fourth letter still goes out after the key arrives at three; then come the line end of
    // the broken line and the one after the file.
    EXPECT_EQ(Show(80, file), "abcd\r\n" + kEnd);
    char next = 0;
    ReadKey(next);
    EXPECT_EQ(next, 'z') << "keys after the stop key stay waiting";
  }
}

TEST_F(TextFileDisplayTest, OtherKeysAreThrownAway) {
  platform_->AfterOutput(3).Keys("xq\r");
  EXPECT_EQ(Show(80, "abcdefghij\r\n"), Lines({"abcdefghij"}) + kEnd);
  // Nothing is left waiting, so these keys cannot turn up as answers to a later prompt.
  EXPECT_EQ(platform_->KeysLeft(), 0u);
}

TEST_F(TextFileDisplayTest, TypedAheadKeysAreReadUpToTheStopKey) {
  platform_->Keys("x\x18yz");  // waiting before the display begins
  // The "x" is thrown away and Ctrl-X stops the display, so the "y" behind it is the next key
  // read.
  EXPECT_EQ(Show(80, "abc\r\n"), kEnd) << "stopped before the line was begun";
  char next = 0;
  ReadKey(next);
  EXPECT_EQ(next, 'y');
}

TEST_F(TextFileDisplayTest, StopBetweenLines) {
  // The stop key arrives right after the first line's line end.
  const DisplayCase cases[] = {
      {"the next line shows nothing", 80, "ab\r\ncd\r\n", Lines({"ab"}) + kEnd},
      {"an empty next line still gives its line end", 80, "ab\r\n\r\ncd\r\n",
       Lines({"ab", ""}) + kEnd},
  };
  for (const DisplayCase& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    // "ab" with its CR LF is 4 bytes, which puts the key exactly between the two lines.
    platform_->AfterOutput(4).Keys(" ");
    EXPECT_EQ(Show(c.width, c.file), c.shown);
  }
}

TEST_F(TextFileDisplayTest, StopInAWrappedLineEndsThatScreenLineAndNoMorePieces) {
  platform_->AfterOutput(2).Keys(" ");
  // The pieces would be "one two", "three" and "four". The key comes after "on", one more letter
  // is sent, and neither the later pieces nor the next line follow.
  EXPECT_EQ(Show(10, "one two three four\r\nnext\r\n"), "one\r\n" + kEnd);
}

TEST_F(TextFileDisplayTest, PauseKeysWaitForOneKeyThatOnlyResumes) {
  // Space and Ctrl-X would stop the display at any other time; as the key that ends a pause they
  // must not.
  for (const char* keys : {"p ", "P\x18",
                           "\x13"
                           "x"}) {
    SCOPED_TRACE(keys);
    Reset();
    platform_->AfterOutput(3).Keys(keys);
    EXPECT_EQ(Show(80, "abcdefghij\r\nsecond\r\n"), Lines({"abcdefghij", "second"}) + kEnd);
    EXPECT_EQ(platform_->KeysLeft(), 0u);
  }
}

TEST_F(TextFileDisplayTest, PauseWaitsEvenWhenTheResumingKeyComesLate) {
  // The resuming key is not waiting when the pause begins: the pause reads
  // it anyway (a pause waits), and the display goes on.
  platform_->AfterOutput(3).Keys("p").AfterOutput(1000).Keys(" ");
  // The whole display is only 14 bytes, so output alone never reaches the mark of 1000; the space
  // can come only through a read that waits.
  EXPECT_EQ(Show(80, "abcdefghij\r\n"), Lines({"abcdefghij"}) + kEnd);
  EXPECT_EQ(platform_->KeysLeft(), 0u);
}

}  // namespace
