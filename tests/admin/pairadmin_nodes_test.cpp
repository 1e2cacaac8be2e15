// pairadmin while callers are on: real pairloom processes register and
// save in the same folder while the tool seeds and retires; every caller
// keeps their own record, every seeded member is stored once, and the
// board checks clean afterwards.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/admin/admin_tool.h"
#include "tests/support/child_process.h"
#include "tests/support/member_files.h"

namespace {

constexpr int kCallers = 8;
constexpr int kRounds = 3;
constexpr int kSeeded = 40;
constexpr double kTimeout = 20;

std::string CallerName(int round, int i) {
  return "Caller " + std::to_string(round) + "-" + std::to_string(i);
}

TEST(PairadminWithCallersOnTest, SeedAndRetireWhileNewCallersRegister) {
  WorkFolder folder;
  WriteMemberFile(folder, {MakeMember("Bo Lind", 'M'), MakeMember("Jane Doe", 'F')});
  for (int round = 1; round <= kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<ChildProcess>> doors;
    for (int i = 0; i < kCallers; ++i) {
      ParameterFields fields;
      fields.UserName = CallerName(round, i);
      fields.Gender = i % 2 ? "M" : "F";
      const std::string sys = "node" + std::to_string(i) + ".sys";
      folder.Write(sys, ParameterFileText(fields));
      doors.push_back(std::make_unique<ChildProcess>(PAIRLOOM_PATH, std::vector<std::string>{sys}));
      // The form (a phone number, then Enter for the rest), [ENTER], the
      // mail pause.
      doors.back()->Send("555-" + std::to_string(round) + std::to_string(i) + std::string(9, '\r') +
                         " ");
    }
    // The tool, while the doors register.
    const ProgramResult seed =
        RunAdmin({"seed", std::to_string(kSeeded), "--seed", std::to_string(round)});
    EXPECT_EQ(seed.Status, 0) << seed.Errors;
    if (round == 1) {
      const ProgramResult retire = RunAdmin({"retire", "2"});
      EXPECT_EQ(retire.Status, 0) << retire.Errors;
    }
    for (auto& door : doors) {
      ASSERT_TRUE(door->WaitForOutput(" 7/E> Re-read your E-mail.\r\n\r\n>", kTimeout))
          << door->Output();
      door->Send("q");
    }
    for (auto& door : doors) {
      ASSERT_TRUE(door->Wait(kTimeout));
      EXPECT_EQ(door->ExitStatus(), 0) << door->Output();
    }
  }

  const std::string file = folder.Slurp("people.dat");
  const std::size_t members = 2 + kRounds * (kCallers + kSeeded);
  ASSERT_EQ(file.size(), (members + 1) * kRecordBytes);
  std::map<std::string, int> numbers;
  for (std::size_t n = 1; n <= members; ++n) {
    const std::string name = RecordAt(file, n).Name();
    EXPECT_EQ(numbers.count(name), 0u) << name << " stored twice";
    numbers[name] = static_cast<int>(n);
  }
  EXPECT_EQ(RecordAt(file, 1).Name(), "Bo Lind");
  EXPECT_EQ(RecordAt(file, 2).Name(), "(retired member)" + std::string(24, ' '));
  for (int round = 1; round <= kRounds; ++round) {
    for (int i = 0; i < kCallers; ++i) {
      const std::string name = CallerName(round, i);
      ASSERT_EQ(numbers.count(name), 1u) << name;
      const StoredRecord r = RecordAt(file, static_cast<std::size_t>(numbers[name]));
      EXPECT_EQ(r.Phone(), "555-" + std::to_string(round) + std::to_string(i)) << name;
      EXPECT_EQ(r.Gender(), i % 2 ? 'M' : 'F') << name;
    }
  }
  const ProgramResult check = RunAdmin({"check"});
  EXPECT_EQ(check.Status, 0) << check.Output;
}

}  // namespace
