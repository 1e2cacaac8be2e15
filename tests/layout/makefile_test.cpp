// What the Makefile's targets would run (make -n, nothing is run): `make
// demo` and `make install` install only the packages that building the
// programs needs and build the programs alone, without the tests; `make
// test` installs the rest as well.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "doorkit/screen_clear.h"
#include "doorkit/settings_file.h"
#include "tests/support/door_test_support.h"

namespace {

// The commands `make -n TARGET` prints, for a build folder not made yet.
std::string DryRun(const std::string& target) {
  const std::string command = "env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -n -C '" +
                              std::string(PAIRLOOM_SOURCE_DIR) + "' " + target +
                              " BUILD=/nonexistent/pairloom-build 2>&1";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

// The packages the dpkg check of the commands goes through.
std::string CheckedPackages(const std::string& commands) {
  const std::size_t start = commands.find("for p in ");
  if (start == std::string::npos) return "";
  return commands.substr(start + 9, commands.find(';', start) - start - 9);
}

const std::vector<std::string> kBuildPackages = {"build-essential", "cmake", "libcli11-dev",
                                                 "nlohmann-json3-dev"};
const std::vector<std::string> kTestPackages = {
    "libgtest-dev", "libgmock-dev", "libbenchmark-dev", "clang", "libclang-rt-14-dev", "man-db",
    "groff-base",   "binkd",        "clang-format"};

TEST(MakefileTest, DemoAndInstallNeedOnlyTheBuildsPackagesAndBuildOnlyThePrograms) {
  for (const char* target : {"demo", "install"}) {
    const std::string commands = DryRun(target);
    const std::string packages = " " + CheckedPackages(commands) + " ";
    for (const std::string& p : kBuildPackages) {
      EXPECT_NE(packages.find(" " + p + " "), std::string::npos) << target << ": " << p;
    }
    for (const std::string& p : kTestPackages) {
      EXPECT_EQ(packages.find(" " + p + " "), std::string::npos) << target << ": " << p;
    }
    EXPECT_NE(commands.find("-DPAIRLOOM_TESTS=OFF"), std::string::npos) << commands;
    // Every program that is installed (each has its man page) is built.
    const std::size_t targets = commands.find("--target ");
    ASSERT_NE(targets, std::string::npos) << commands;
    const std::string built =
        " " + commands.substr(targets + 9, commands.find('\n', targets) - targets - 9) + " ";
    for (const auto& page :
         std::filesystem::directory_iterator(std::string(PAIRLOOM_SOURCE_DIR) + "/man")) {
      if (page.path().extension() != ".1") continue;
      const std::string program = page.path().stem().string();
      EXPECT_NE(built.find(" " + program + " "), std::string::npos) << target << ": " << program;
    }
    // Every build command names its targets: nothing builds everything.
    for (std::size_t at = commands.find("cmake --build"); at != std::string::npos;
         at = commands.find("cmake --build", at + 1)) {
      const std::string line = commands.substr(at, commands.find('\n', at) - at);
      EXPECT_NE(line.find("--target"), std::string::npos) << target << ": " << line;
    }
  }
}

TEST(MakefileTest, TestInstallsEveryPackageAndBuildsTheTests) {
  const std::string commands = DryRun("test");
  const std::string packages = " " + CheckedPackages(commands) + " ";
  for (const auto* list : {&kBuildPackages, &kTestPackages}) {
    for (const std::string& p : *list) {
      EXPECT_NE(packages.find(" " + p + " "), std::string::npos) << p;
    }
  }
  EXPECT_NE(commands.find("-DPAIRLOOM_TESTS=ON"), std::string::npos) << commands;
  EXPECT_NE(commands.find("ctest"), std::string::npos) << commands;
}

// Every build the Makefile configures for the tests, the benchmarks and
// the fuzz targets treats warnings as errors.
TEST(MakefileTest, DevelopersBuildsTreatWarningsAsErrors) {
  for (const char* target : {"test", "sanitize", "release", "fuzz-build", "bench-build"}) {
    const std::string commands = DryRun(target);
    const std::size_t configure = commands.find("cmake -S . -B");
    ASSERT_NE(configure, std::string::npos) << target << ": " << commands;
    const std::string line = commands.substr(configure, commands.find("cmake --build") - configure);
    EXPECT_NE(line.find("-DPAIRLOOM_WERROR=ON"), std::string::npos) << target << ": " << line;
  }
}

// `make demo` gives the demo board a settings file that clears the screen
// with the ANSI sequence; one the user changed is kept.
TEST(MakefileTest, DemoBoardClearsTheScreenWithAnsi) {
  WorkFolder folder;
  const std::string make = "env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS make -s -C '" +
                           std::string(PAIRLOOM_SOURCE_DIR) + "' demo-settings BUILD='" +
                           folder.Path() + "' 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  SettingsFile settings;
  std::string error;
  ASSERT_EQ(LoadSettings(folder.Path() + "/demo/pairloom.ini", settings, error),
            SettingsStatus::kLoaded)
      << error;
  ClearMode mode = ClearMode::kFormFeed;
  ASSERT_TRUE(ReadScreenSettings(settings, mode, error)) << error;
  EXPECT_EQ(mode, ClearMode::kAnsi);

  folder.Write("demo/pairloom.ini", "[screen]\nclear = auto\n");
  ASSERT_EQ(std::system(make.c_str()), 0);
  EXPECT_EQ(folder.Slurp("demo/pairloom.ini"), "[screen]\nclear = auto\n");
}

}  // namespace
