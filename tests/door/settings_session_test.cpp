// Whole sessions under the door's settings file, pairloom.ini: the screen
// is cleared as [screen] clear says; without the file every byte is as it
// always was; a file that cannot be used is named to the sysop on standard
// error and the door runs with the defaults.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/support/transcript.h"
#include "tests/support/child_process.h"
#include "tests/support/faulty_file_system.h"
#include "members/member_file.h"
#include "tests/support/member_files.h"

using namespace transcript;

namespace {

const std::string kAnsi = "\x1b[H\x1b[2J";

// `text` with every form feed replaced by the ANSI clear.
std::string WithAnsiClears(std::string text) {
  for (std::size_t at = 0; (at = text.find('\f', at)) != std::string::npos; at += kAnsi.size()) {
    text.replace(at, 1, kAnsi);
  }
  return text;
}

// A found member who quits at once; what reached the caller, and what the
// door wrote to standard error meanwhile.
std::string FoundMemberSession(const ParameterFields& fields, const std::string& settings,
                               std::string* errors = nullptr) {
  WorkFolder folder;
  WriteMemberFile(folder, {MakeMember(fields.UserName, 'F')});
  if (!settings.empty()) folder.Write("pairloom.ini", settings);
  ScriptedPlatform caller;
  Type(caller, " q");
  testing::internal::CaptureStderr();
  const std::string out = RunSession(caller, fields);
  const std::string err = testing::internal::GetCapturedStderr();
  if (errors != nullptr) *errors = err;
  return out;
}

std::string Expected() { return Banner() + Found() + MailScreen() + Menu('Q') + Saving(); }

TEST(SettingsSessionTest, ClearFollowsTheSettings) {
  ParameterFields ansi_caller;
  ansi_caller.Ansi = "1";
  ParameterFields plain_caller;
  plain_caller.Ansi = "0";
  const std::vector<std::tuple<const char*, ParameterFields, std::string, bool>> cases = {
      {"no settings file", ansi_caller, "", false},
      {"no [screen]", ansi_caller, "[board]\nname = Dragon's Lair\n", false},
      {"formfeed", ansi_caller, "[screen]\nclear = formfeed\n", false},
      {"ansi, a caller without ANSI", plain_caller, "[screen]\nclear = ansi\n", true},
      {"auto, a caller with ANSI", ansi_caller, "[screen]\nclear = auto\n", true},
      {"auto, a caller without ANSI", plain_caller, "[screen]\nclear = auto\n", false},
  };
  for (const auto& [what, fields, settings, ansi] : cases) {
    SCOPED_TRACE(what);
    std::string errors;
    const std::string out = FoundMemberSession(fields, settings, &errors);
    ASSERT_NE(Expected().find('\f'), std::string::npos);
    EXPECT_EQ(out, ansi ? WithAnsiClears(Expected()) : Expected());
    EXPECT_EQ(errors, "");
  }
}

TEST(SettingsSessionTest, UnusableSettingsAreNamedAndTheDefaultsUsed) {
  ParameterFields ansi_caller;
  ansi_caller.Ansi = "1";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"[screen]\nclear = fancy\n",
       "pairloom.ini: line 2: clear must be formfeed, ansi or auto, not \"fancy\""},
      {"[screen]\nclear = ansi\ncolour = yes\n",
       "pairloom.ini: line 3: unknown key \"colour\" in [screen]"},
      {"clear = ansi\n", "pairloom.ini: line 1: key before any [section]"},
      {"[screen\nclear = ansi\n", "pairloom.ini: line 1: '[' without ']'"},
  };
  for (const auto& [settings, problem] : cases) {
    SCOPED_TRACE(settings);
    std::string errors;
    EXPECT_EQ(FoundMemberSession(ansi_caller, settings, &errors), Expected());
    EXPECT_NE(errors.find(problem + "; running with the default settings\n"), std::string::npos)
        << errors;
  }
}

TEST(SettingsSessionTest, UnreadableSettingsAreNamedWithTheSystemsReason) {
  FaultyFileSystem fs;
  fs.FailCall(FileCall::kOpen, 0, EACCES, "pairloom.ini");
  std::string errors;
  EXPECT_EQ(FoundMemberSession(ParameterFields{}, "[screen]\nclear = ansi\n", &errors), Expected());
  EXPECT_NE(errors.find("pairloom.ini: Permission denied; running with the default settings\n"),
            std::string::npos)
      << errors;
}

// The real door, on a pipe: a DOOR32.SYS whose caller has ANSI (emulation
// 1), under clear = auto.
TEST(SettingsSessionTest, RealDoorClearsWithAnsiUnderAuto) {
  WorkFolder folder;
  CreateMemberFile();
  folder.Write("door32.sys", FixtureBytes("dropfiles/enigma/female/door32.sys"));
  folder.Write("pairloom.ini", "[screen]\nclear = auto\n");
  ChildProcess door(PAIRLOOM_PATH, {"door32.sys"});
  door.Send("f" + std::string(8, '\r') + "\r q");
  ASSERT_TRUE(door.Wait());
  EXPECT_EQ(door.ExitStatus(), 0);
  EXPECT_NE(door.Output().find(kAnsi + kMenuLines[0]), std::string::npos) << door.Output();
  EXPECT_EQ(door.Output().find('\f'), std::string::npos);
}

// The real door on a pseudo-terminal, as `make demo` runs it: clear = ansi
// clears with the ANSI sequence, and no form feed reaches the terminal.
TEST(SettingsSessionTest, RealDoorOnATerminalClearsWithAnsi) {
  if (!ChildProcess::TerminalAvailable()) GTEST_SKIP() << "no pseudo-terminal can be opened here";
  WorkFolder folder;
  WriteMemberFile(folder, {MakeMember("Jane Doe", 'F')});
  WriteParameterFile();
  folder.Write("pairloom.ini", "[screen]\nclear = ansi\n");
  ChildProcess door(PAIRLOOM_PATH, {"door.sys"}, ChildProcess::InputFrom::kTerminal);
  ASSERT_TRUE(door.WaitForOutput("[PAUSE]")) << door.Output();
  door.Send(" ");
  ASSERT_TRUE(door.WaitForOutput(MenuPrompt())) << door.Output();
  door.Send("q");
  ASSERT_TRUE(door.Wait());
  EXPECT_EQ(door.ExitStatus(), 0);
  EXPECT_NE(door.Output().find(kAnsi + kMenuLines[0]), std::string::npos) << door.Output();
  EXPECT_EQ(door.Output().find('\f'), std::string::npos);
}

}  // namespace
