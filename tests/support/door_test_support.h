// Shared pieces of the door's tests: a private working folder, door
// parameter files, and the door kit reset to a fresh session on a
// scripted platform.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/scripted_platform.h"

// A fresh folder under the system's temporary folder that becomes the
// current directory for the test's lifetime; removed afterwards.
class WorkFolder {
 public:
  WorkFolder();
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;

  const std::string& Path() const { return path_; }
  std::string Slurp(const std::string& name) const;  // a file's bytes ("" when missing)
  bool Exists(const std::string& name) const;
  void Write(const std::string& name, const std::string& bytes) const;

 private:
  std::string path_;
  std::string previous_;
};

// The bytes of a file under tests/fixtures, e.g.
// "dropfiles/enigma/male/door32.sys" ("" when missing).
std::string FixtureBytes(const std::string& relative_path);

// The values of a door parameter file that the door uses; the other lines
// get plausible values.
struct ParameterFields {
  std::string UserName = "Jane Doe";
  std::string Gender = "F";
  std::string ScreenWidth = "80";
  std::string Ansi = "0";
  std::string TimeLimit = "3600";
  std::string LogFolder = "";
  std::string LogName = "";
};

// The 19 lines, each ended by CR LF.
std::string ParameterFileText(const ParameterFields& fields);

// Clears the door kit's session state and installs `platform`.
void ResetDoorKit(ScriptedPlatform& platform);

// Makes a test fail when the code under test ends the program (for
// instance "Parameter file not found." with exit code 0, which the test
// runner would otherwise take for a pass). Not for death tests.
void FailIfProgramEndsDuringATest();
