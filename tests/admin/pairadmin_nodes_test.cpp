// pairadmin while callers are on: real pairloom processes register and
// save in the same folder while the tool seeds and retires; every caller
// keeps their own record, every seeded member is stored once, and the
// board checks clean afterwards. And the tool's writes among door passes
// that never pause.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "admin/admin_error.h"
#include "admin/member_check.h"
#include "admin/member_retire.h"
#include "admin/member_seed.h"
#include "members/member_file.h"
#include "tests/admin/admin_tool.h"
#include "tests/support/child_process.h"
#include "tests/support/forked_session.h"
#include "tests/support/member_files.h"
#include "tests/support/scripted_platform.h"
#include "tests/support/transcript.h"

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
      ASSERT_TRUE(door->WaitForOutput(transcript::MenuPrompt(), kTimeout))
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

// Door passes (the lookup, the scoring pass) one after another without a
// break, on six opens at once, while the tool retires, seeds and repairs:
// each command takes the writers' gate as the door's writers do, so it
// gets its turn within a pass or so instead of waiting for a gap between
// passes that never comes (and giving up after 10 s). Run in a child,
// where a door pass that waited too long would end it with error 5.
TEST(PairadminWithCallersOnTest, PassesOneAfterAnotherNeverStarveTheTool) {
  WorkFolder folder;
  constexpr int kMembers = 3000;
  std::vector<PersonRecord> members;
  for (int i = 1; i <= kMembers; ++i) members.push_back(MakeMember("M" + std::to_string(i), 'F'));
  WriteMemberFile(folder, members);
  ScriptedPlatform platform;
  const ProgramResult r = RunForked(
      platform,
      [] {
        std::atomic<bool> done = false;
        std::atomic<long> passes = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
          threads.emplace_back([&] {
            while (!done) {
              MemberFile file;
              file.Seek(1);
              file.BeginPass();
              for (int i = 1; i <= kMembers; ++i) file.Next();
              file.EndPass();
              file.Close();
              ++passes;
            }
          });
        }
        int status = 0;
        double longest = 0;
        const auto timed = [&](const std::function<void(std::ostream&)>& command) {
          std::ostringstream out;
          const auto start = std::chrono::steady_clock::now();
          try {
            command(out);
          } catch (const AdminError&) {
            status = 5;
          }
          const double took =
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          if (took > longest) longest = took;
        };
        while (passes < 12) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int n = 1; n <= 5; ++n) {
          timed([n](std::ostream& out) { RetireMember(out, std::to_string(n)); });
          timed([](std::ostream& out) {
            SeedOptions seed;
            seed.Count = 1;
            SeedMembers(out, seed);
          });
          timed([](std::ostream& out) { CheckBoard(out, true); });
        }
        done = true;
        for (std::thread& t : threads) t.join();
        if (status != 0) std::_Exit(status);
        if (longest > 3.0) std::_Exit(6);  // far from the 10 s bound
      },
      120);
  EXPECT_EQ(r.Status, 0) << "5: a command gave up waiting for its lock, 6: one took over 3 s";
}

}  // namespace
