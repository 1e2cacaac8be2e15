// The settings file: sections, keys and values as a sysop writes them, the
// comments around them, the lines that are refused (and which line), and
// loading it through the file seam.
#include "doorkit/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/support/door_test_support.h"
#include "tests/support/faulty_file_system.h"

namespace {

// Feeds settings text to ParseSettings and files to LoadSettings, then checks the stored sections,
// the lookups through Value and Section, and the error texts. The parser reports a line number;
// the loader puts the file name in front and sorts failures into missing, unreadable and bad. A
// refused text leaves no sections behind, so a caller never sees half a file.
struct ValueCase {
  const char* text;
  const char* section;
  const char* key;
  const char* expected;  // nullptr: no such value
};

TEST(SettingsFileTest, ValuesAsWritten) {
  // A semicolon or hash begins a comment only at the start of a line or value or after white
  // space, so "a;b#c" stays whole. The first equals sign splits the line, which leaves "a=b=c" as
  // the value of url, and quotes are kept as part of the value.
  const std::vector<ValueCase> cases = {
      {"[screen]\nclear = ansi\n", "screen", "clear", "ansi"},
      {"[screen]\nclear=ansi", "screen", "clear", "ansi"},
      {"  [ Screen ]  \n\tCLEAR\t=\tansi  \n", "SCREEN", "clear", "ansi"},
      {"[league]\nname = Dragon's Lair   ; comment\n", "league", "name", "Dragon's Lair"},
      {"[league]\nname = Dragon's Lair\t# comment\n", "league", "name", "Dragon's Lair"},
      {"[league]\nname = a;b#c\n", "league", "name", "a;b#c"},
      {"[league]\nname = \"quoted\"\n", "league", "name", "\"quoted\""},
      {"[league]\nname =\n", "league", "name", ""},
      {"[league]\nname = ; only a comment\n", "league", "name", ""},
      {"[league]\nurl = a=b=c\n", "league", "url", "a=b=c"},
      {"; heading\n# another\n\n[screen] ; the screen\n\nclear = ansi\n", "screen", "clear",
       "ansi"},
      {"[screen]\r\nclear = ansi\r\n", "screen", "clear", "ansi"},
      {"[screen]\rclear = ansi\r", "screen", "clear", "ansi"},
      {"\xEF\xBB\xBF[screen]\nclear = ansi\n", "screen", "clear", "ansi"},
      // The first section of a name, and the first key of a name in it.
      {"[screen]\nclear = ansi\nclear = auto\n[screen]\nclear = formfeed\n", "screen", "clear",
       "ansi"},
      {"[screen]\nclear = ansi\n", "screen", "width", nullptr},
      {"[screen]\nclear = ansi\n", "league", "clear", nullptr},
      {"[screen]\n[league]\nclear = ansi\n", "screen", "clear", nullptr},
      {"", "screen", "clear", nullptr},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.text);
    SettingsFile file;
    // A leftover text shows that a successful parse empties the error.
    std::string error = "stale";
    ASSERT_TRUE(ParseSettings(c.text, file, error)) << error;
    EXPECT_EQ(error, "");
    const std::string* value = file.Value(c.section, c.key);
    // A null pointer means the key is absent, while a key with nothing after the equals sign gives
    // a pointer to an empty string.
    if (c.expected == nullptr) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(*value, c.expected);
    }
  }
}

TEST(SettingsFileTest, SectionsAndLinesAreKept) {
  SettingsFile file;
  std::string error;
  ASSERT_TRUE(ParseSettings("; top\n[screen]\nclear = ansi\n\n[League]\nname = X\nnet = 1\n",
                            file, error));
  ASSERT_EQ(file.sections.size(), 2u);
  // Names keep the case they were written in, as "League" below shows; only the lookup ignores
  // case.
  EXPECT_EQ(file.sections[0].name, "screen");
  EXPECT_EQ(file.sections[0].line, 2);
  ASSERT_EQ(file.sections[0].settings.size(), 1u);
  EXPECT_EQ(file.sections[0].settings[0].line, 3);
  EXPECT_EQ(file.sections[1].name, "League");
  EXPECT_EQ(file.sections[1].line, 5);
  ASSERT_EQ(file.sections[1].settings.size(), 2u);
  EXPECT_EQ(file.sections[1].settings[1].key, "net");
  EXPECT_EQ(file.sections[1].settings[1].value, "1");
  EXPECT_EQ(file.sections[1].settings[1].line, 7);
  // Section points into the file's own vector, so the result is valid only as long as the sections
  // are not changed.
  EXPECT_EQ(file.Section("league"), &file.sections[1]);
  EXPECT_EQ(file.Section("leagu"), nullptr);
}

TEST(SettingsFileTest, RefusedLinesAreNamed) {
  const std::vector<std::pair<const char*, const char*>> cases = {
      {"clear = ansi\n", "line 1: key before any [section]"},
      {"; comment\n\nclear = ansi\n[screen]\n", "line 3: key before any [section]"},
      {"[screen]\nclear ansi\n", "line 2: neither \"[section]\" nor \"key = value\""},
      {"[screen\nclear = ansi\n", "line 1: '[' without ']'"},
      {"[screen]\n[league ; note]\n", "line 2: '[' without ']'"},
      {"[screen] clear = ansi\n", "line 1: text after ']'"},
      {"[ ]\n", "line 1: empty section name"},
      {"[screen]\r\n= ansi\r\n", "line 2: no key before '='"},
      {"[screen]\r\n\r\n\r\nclear\r\n", "line 4: neither \"[section]\" nor \"key = value\""},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    SettingsFile file;
    std::string error;
    EXPECT_FALSE(ParseSettings(text, file, error));
    EXPECT_EQ(error, expected);
    // Holds even where a good section came before the refused line.
    EXPECT_TRUE(file.sections.empty());
  }
}

TEST(SettingsFileTest, LoadNamesTheFileAndTheProblem) {
  WorkFolder folder;
  SettingsFile file;
  std::string error;

  EXPECT_EQ(LoadSettings("pairloom.ini", file, error), SettingsStatus::kMissing);
  EXPECT_TRUE(file.sections.empty());

  folder.Write("pairloom.ini", "[screen]\nclear = ansi\n");
  EXPECT_EQ(LoadSettings("pairloom.ini", file, error), SettingsStatus::kLoaded) << error;
  ASSERT_NE(file.Value("screen", "clear"), nullptr);
  EXPECT_EQ(*file.Value("screen", "clear"), "ansi");

  folder.Write("bad.ini", "[screen]\nclear ansi\n");
  EXPECT_EQ(LoadSettings("bad.ini", file, error), SettingsStatus::kBad);
  EXPECT_EQ(error, "bad.ini: line 2: neither \"[section]\" nor \"key = value\"");
  // The same object held the loaded settings a moment ago, so a failed load must also drop the old
  // contents.
  EXPECT_TRUE(file.sections.empty());

  ASSERT_EQ(mkdir("folder.ini", 0755), 0);
  EXPECT_EQ(LoadSettings("folder.ini", file, error), SettingsStatus::kUnreadable);
  EXPECT_EQ(error, "folder.ini: Is a directory");

  // A FIFO is refused at once instead of waiting for a writer; a device too.
  ASSERT_EQ(mkfifo("fifo.ini", 0644), 0);
  EXPECT_EQ(LoadSettings("fifo.ini", file, error), SettingsStatus::kUnreadable);
  EXPECT_EQ(error, "fifo.ini: not a plain file");
  EXPECT_EQ(LoadSettings("/dev/zero", file, error), SettingsStatus::kUnreadable);
  EXPECT_EQ(error, "/dev/zero: not a plain file");

  // 2 << 20 is 2097152 spaces, twice the limit. The text would parse as a section and a blank
  // line, so only its size can cause the refusal.
  folder.Write("huge.ini", "[screen]\n" + std::string(2 << 20, ' ') + "\n");
  EXPECT_EQ(LoadSettings("huge.ini", file, error), SettingsStatus::kBad);
  EXPECT_EQ(error, "huge.ini: larger than 1048576 bytes");

  FaultyFileSystem fs;
  // The file still holds the good text from above. A file that exists but may not be opened counts
  // as unreadable, not as missing.
  fs.FailCall(FileCall::kOpen, 0, EACCES, "pairloom.ini");
  EXPECT_EQ(LoadSettings("pairloom.ini", file, error), SettingsStatus::kUnreadable);
  EXPECT_EQ(error, "pairloom.ini: Permission denied");
  EXPECT_TRUE(file.sections.empty());
}

TEST(SettingsFileTest, ReadFailureIsUnreadable) {
  WorkFolder folder;
  folder.Write("pairloom.ini", "[screen]\nclear = ansi\n");
  FaultyFileSystem fs;
  fs.FailCall(FileCall::kRead, 1, EIO, "pairloom.ini");
  SettingsFile file;
  std::string error;
  // The contents are valid, so taking the failed read for the end of the file could show up here
  // as a successful load.
  EXPECT_EQ(LoadSettings("pairloom.ini", file, error), SettingsStatus::kUnreadable);
  EXPECT_EQ(error, "pairloom.ini: Input/output error");
  // One close: the descriptor is neither leaked nor closed twice after the failure.
  EXPECT_EQ(fs.Calls(FileCall::kClose), 1);
}

}  // namespace
