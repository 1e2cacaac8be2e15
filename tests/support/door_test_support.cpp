/*
 * Sets up what a door test runs in: a temporary working folder, fixture bytes, parameter file text
 * and a door kit put back to its starting state. WorkFolder changes the current directory of the
 * whole process while it lives, so relative names used by the code under test land inside it. A
 * separate exit handler turns an early end of the program during a test into a failing status.
 */
#include "tests/support/door_test_support.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "doorkit/door_session.h"
#include "doorkit/platform.h"

WorkFolder::WorkFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "pairloom-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer, and pattern holds the real
  // name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

WorkFolder::~WorkFolder() {
  std::error_code ignored;
  // Step out before the folder is deleted. The error_code overloads store a failure instead of
  // throwing, which a destructor must not do.
  std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string WorkFolder::Slurp(const std::string& name) const {
  std::ifstream in(path_ + "/" + name, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool WorkFolder::Exists(const std::string& name) const {
  return std::filesystem::exists(path_ + "/" + name);
}

void WorkFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::trunc);
  out << bytes;
}

std::string FixtureBytes(const std::string& relative_path) {
  std::ifstream in(std::string(PAIRLOOM_FIXTURES) + "/" + relative_path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string ParameterFileText(const ParameterFields& f) {
  const std::vector<std::string> lines = {"1",         f.UserName,  "555-1234", "PASSWORD",    "10",
                                          f.Gender,    "2400.0",    "12/22/26", f.ScreenWidth, "30",
                                          "20",        "0",         "1",        f.Ansi,        "0",
                                          f.TimeLimit, f.LogFolder, "",         f.LogName};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

void ResetDoorKit(ScriptedPlatform& platform) {
  DoorSession = DoorSessionRecord{};
  InstallPlatform(&platform);
}

namespace {
void EndedDuringATest() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  // No test is current once the runner has finished, so its normal end keeps its own exit status.
  if (test == nullptr) return;
  std::fprintf(stderr, "\nFAILED: the program ended during %s.%s\n", test->test_suite_name(),
               test->name());
  // _Exit replaces the status the program asked for, even 0, and runs no further exit handlers.
  std::_Exit(1);
}
}  // namespace

void FailIfProgramEndsDuringATest() {
  static const bool registered = std::atexit(EndedDuringATest) == 0;
  (void)registered;
}
