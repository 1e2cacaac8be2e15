// The member file: the record layout byte for byte, whole-record access by
// number, the record count, and the file the initializer creates.
#include "members/member_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "doorkit/posix_file_system.h"
#include "members/retired_member.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forked_session.h"
#include "tests/support/member_files.h"

namespace {

// A record image with every field at its offset, built byte by byte.
std::string RecordImage() {
  std::string bytes(kRecordBytes, '\0');
  auto put = [&bytes](std::size_t offset, const std::string& text) {
    bytes[offset] = static_cast<char>(text.size());
    bytes.replace(offset + 1, text.size(), text);
  };
  put(0, "Ann Example");
  put(41, "555-0142");
  put(82, "olive");
  put(123, "170cm");
  put(134, "60kg");
  put(145, "black");
  put(156, "brown");
  put(167, "1/2/1965");
  bytes[178] = 'f';
  put(179, "Plays the cello.");
  for (int i = 1; i <= 60; ++i) bytes[259 + i] = static_cast<char>(i % 5);
  bytes[320] = 0;
  bytes[30] = 'Q';  // a slack byte of Name: no meaning, but kept
  return bytes;
}

TEST(MemberFileTest, ReadsTheFieldsAtTheirOffsets) {
  WorkFolder folder;
  folder.Write("people.dat", HeaderBytes() + RecordImage());
  PersonRecord r{};
  MemberFile file;
  EXPECT_EQ(file.RecordCount(), 2);
  file.Seek(1);
  file.Read(r);
  file.Close();
  EXPECT_EQ(r.Name.View(), "Ann Example");
  EXPECT_EQ(r.Phone.View(), "555-0142");
  EXPECT_EQ(r.SkinColor.View(), "olive");
  EXPECT_EQ(r.Height.View(), "170cm");
  EXPECT_EQ(r.Weight.View(), "60kg");
  EXPECT_EQ(r.HairColor.View(), "black");
  EXPECT_EQ(r.EyeColor.View(), "brown");
  EXPECT_EQ(r.Age.View(), "1/2/1965");
  EXPECT_EQ(r.Gender, 'f');
  EXPECT_EQ(r.Description.View(), "Plays the cello.");
  EXPECT_EQ(r.Answer(1), 1);
  EXPECT_EQ(r.Answer(4), 4);
  EXPECT_EQ(r.Answer(5), 0);
  EXPECT_EQ(r.Answer(60), 0);
  EXPECT_EQ(r.Answer(59), 4);
  EXPECT_EQ(RecordBytes(r), RecordImage());  // slack bytes come along unchanged
}

TEST(MemberFileTest, CountsWholeRecordsOnly) {
  const struct {
    std::size_t size;
    long count;
  } cases[] = {{0, 0}, {320, 0}, {321, 1}, {641, 1}, {642, 2}, {742, 2}};
  for (const auto& c : cases) {
    WorkFolder folder;
    folder.Write("people.dat", std::string(c.size, 'x'));
    MemberFile file;
    EXPECT_EQ(file.RecordCount(), c.count) << c.size << " bytes";
  }
}

TEST(MemberFileTest, ReadsInOrderAndWritesOneRecordInPlace) {
  WorkFolder folder;
  const PersonRecord a = MakeMember("A"), b = MakeMember("B"), c = MakeMember("C");
  WriteMemberFile(folder, {a, b, c});
  const std::string before = folder.Slurp("people.dat");

  PersonRecord first{}, second{};
  {
    MemberFile file;
    file.Seek(1);
    file.Read(first);
    file.Read(second);  // each read moves on by one record
  }
  EXPECT_EQ(first.Name.View(), "A");
  EXPECT_EQ(second.Name.View(), "B");

  PersonRecord changed = MakeMember("Bee", 'M');
  changed.Answer(47) = 3;
  {
    MemberFile file;
    file.Seek(2);
    file.Write(changed);
  }
  const std::string after = folder.Slurp("people.dat");
  ASSERT_EQ(after.size(), before.size());
  EXPECT_EQ(after.substr(0, 642), before.substr(0, 642));
  EXPECT_EQ(after.substr(642, 321), RecordBytes(changed));
  EXPECT_EQ(after.substr(963), before.substr(963));

  // Writing at the record count appends exactly one record.
  {
    MemberFile file;
    file.Seek(file.RecordCount());
    file.Write(a);
  }
  const std::string appended = folder.Slurp("people.dat");
  ASSERT_EQ(appended.size(), 5 * kRecordBytes);
  EXPECT_EQ(appended.substr(4 * kRecordBytes), RecordBytes(a));
}

// Members 1 to n named "M1", "M2", ..., each with its number in answer 1.
std::vector<PersonRecord> Numbered(int n) {
  std::vector<PersonRecord> members;
  for (int i = 1; i <= n; ++i) {
    members.push_back(MakeMember("M" + std::to_string(i)));
    members.back().Answer(1) = static_cast<std::uint8_t>(i);
  }
  return members;
}

TEST(MemberFileTest, RecordsLookedAtInPlaceAcrossReadBlocks) {
  WorkFolder folder;
  const std::vector<PersonRecord> members = Numbered(1300);  // several read blocks
  WriteMemberFile(folder, members);
  MemberFile file;
  file.Seek(1);
  for (std::size_t i = 0; i < members.size(); ++i) {
    const PersonRecord& r = file.Next();
    ASSERT_EQ(RecordBytes(r), RecordBytes(members[i])) << "record " << i + 1;
  }
  // A jump back re-reads from there; Read copies the record.
  PersonRecord copy{};
  file.Seek(204);
  file.Read(copy);
  EXPECT_EQ(copy.Name.View(), "M204");
  EXPECT_EQ(file.Next().Name.View(), "M205");
}

TEST(MemberFileTest, ARecordReadAfterPositioningIsReadAlone) {
  WorkFolder folder;
  const std::vector<PersonRecord> members = Numbered(10);
  WriteMemberFile(folder, members);
  MemberFile file;
  file.Seek(5);
  EXPECT_EQ(file.Next().Name.View(), "M5");
  // Another session rewrites records 6 and 9 meanwhile: record 6 was not
  // read ahead, but the reads that go on from it take the rest in one block.
  std::string bytes = folder.Slurp("people.dat");
  bytes.replace(6 * kRecordBytes, kRecordBytes, RecordBytes(MakeMember("Six")));
  folder.Write("people.dat", bytes);
  EXPECT_EQ(file.Next().Name.View(), "Six");
  bytes.replace(9 * kRecordBytes, kRecordBytes, RecordBytes(MakeMember("Nine")));
  folder.Write("people.dat", bytes);
  for (const char* name : {"M7", "M8", "M9"}) EXPECT_EQ(file.Next().Name.View(), name);
}

TEST(MemberFileTest, FileThatGrowsDuringAnOpenIsReadToItsNewEnd) {
  WorkFolder folder;
  WriteMemberFile(folder, Numbered(3));
  MemberFile file;
  EXPECT_EQ(file.RecordCount(), 4);
  file.Seek(1);
  EXPECT_EQ(file.Next().Name.View(), "M1");
  // Another session appends a member meanwhile.
  folder.Write("people.dat", folder.Slurp("people.dat") + RecordBytes(MakeMember("M4")));
  for (const char* name : {"M2", "M3", "M4"}) EXPECT_EQ(file.Next().Name.View(), name);
  // A record written through this open is what a later read sees.
  file.Seek(2);
  file.Write(MakeMember("Two"));
  file.Seek(2);
  EXPECT_EQ(file.Next().Name.View(), "Two");
  EXPECT_EQ(file.RecordCount(), 5);
}

TEST(MemberFileTest, ReadPastTheLastWholeRecordIsErrorHundred) {
  WorkFolder folder;
  const struct {
    const char* what;
    long seek;
    int reads;
  } cases[] = {{"at the count", 3, 1},
               {"past the count", 9, 1},
               {"running off the end", 1, 3},
               {"before the file", -1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder.Write("people.dat", HeaderBytes() + RecordBytes(MakeMember("A")) +
                                   RecordBytes(MakeMember("B")) + "partial");
    EXPECT_EXIT(
        {
          MemberFile file;
          file.Seek(c.seek);
          for (int i = 0; i < c.reads; ++i) file.Next();
          std::exit(0);
        },
        ::testing::ExitedWithCode(100), "");
  }
  // The file shrinks under an open: the next block read fails the same way.
  folder.Write("people.dat", HeaderBytes() + RecordBytes(MakeMember("A")));
  EXPECT_EXIT(
      {
        MemberFile file;
        file.RecordCount();
        folder.Write("people.dat", HeaderBytes());
        file.Seek(1);
        file.Next();
        std::exit(0);
      },
      ::testing::ExitedWithCode(100), "");
}

TEST(MemberFileTest, InitializerWritesTheHeaderRecordAlone) {
  WorkFolder folder;
  WriteMemberFile(folder, {MakeMember("Gone Soon")});
  CreateMemberFile();
  EXPECT_EQ(folder.Slurp("people.dat"), HeaderBytes());
}

TEST(MemberFileTest, InitializerThatCannotLockTheFileLeavesItAsItWas) {
  WorkFolder folder;
  WriteMemberFile(folder, {MakeMember("Still Here")});
  const std::string before = folder.Slurp("people.dat");
  ScriptedPlatform platform;
  FaultyFileSystem faulty;
  faulty.UnobtainableLocks("people.dat");
  const ProgramResult r = RunForked(platform, [] { CreateMemberFile(); });
  EXPECT_EQ(r.Status, 5);
  EXPECT_EQ(r.Output, "Runtime error 5: access denied\r\n");
  EXPECT_EQ(folder.Slurp("people.dat"), before);
}

TEST(MemberFileTest, AppendedRecordTakesTheNextNumberOverAPartialTail) {
  WorkFolder folder;
  const std::string members =
      HeaderBytes() + RecordBytes(MakeMember("One")) + RecordBytes(MakeMember("Two"));
  folder.Write("people.dat", members + std::string(244, 'T'));  // a torn record
  MemberFile file;
  EXPECT_EQ(file.AppendRecord(MakeMember("Three")), 3);
  EXPECT_EQ(file.RecordCount(), 4);
  file.Seek(3);
  EXPECT_EQ(file.Next().Name.View(), "Three");
  EXPECT_EQ(file.AppendRecord(MakeMember("Four")), 4);
  file.Close();
  EXPECT_EQ(folder.Slurp("people.dat"),
            members + RecordBytes(MakeMember("Three")) + RecordBytes(MakeMember("Four")));
}

TEST(MemberFileTest, AFullFileTakesNoRecord) {
  WorkFolder folder;
  folder.Write("people.dat", HeaderBytes());
  ASSERT_EQ(::truncate("people.dat", kMaxRecords * static_cast<off_t>(kRecordBytes)), 0);
  MemberFile file;
  EXPECT_EQ(file.AppendRecord(MakeMember("One Too Many")), 0);
  file.Close();
  EXPECT_EQ(folder.Slurp("people.dat").size(), kMaxRecords * kRecordBytes);
}

// Sessions registering at the same moment, each through its own open of
// the file, as separate door processes do: every one gets its own number
// and its record lands whole at that number.
TEST(MemberFileTest, SimultaneousAppendsEachGetTheirOwnNumber) {
  WorkFolder folder;
  CreateMemberFile();
  constexpr int kSessions = 16;
  constexpr int kRounds = 64;
  std::vector<std::vector<long>> numbers(kSessions);
  std::vector<std::thread> sessions;
  std::latch start(kSessions);
  for (int s = 0; s < kSessions; ++s) {
    sessions.emplace_back([s, &numbers, &start] {
      start.arrive_and_wait();
      for (int round = 0; round < kRounds; ++round) {
        MemberFile file;
        PersonRecord r = MakeMember("Caller " + std::to_string(s) + "/" + std::to_string(round));
        SetAllAnswers(r, static_cast<std::uint8_t>(1 + s % 4));
        numbers[s].push_back(file.AppendRecord(r));
        file.Close();
      }
    });
  }
  for (std::thread& t : sessions) t.join();
  const std::string bytes = folder.Slurp("people.dat");
  ASSERT_EQ(bytes.size(), (1 + kSessions * kRounds) * kRecordBytes);
  std::set<long> seen;
  for (int s = 0; s < kSessions; ++s) {
    for (int round = 0; round < kRounds; ++round) {
      const long n = numbers[s][round];
      EXPECT_TRUE(seen.insert(n).second) << "number " << n << " given twice";
      PersonRecord r = MakeMember("Caller " + std::to_string(s) + "/" + std::to_string(round));
      SetAllAnswers(r, static_cast<std::uint8_t>(1 + s % 4));
      EXPECT_EQ(RecordAt(bytes, static_cast<std::size_t>(n)).bytes, RecordBytes(r));
    }
  }
}

// Sessions saving records in place while others scan the file, each
// through its own open: every record read is one whole record, never half
// of one save and half of another, whichever page boundaries it crosses.
TEST(MemberFileTest, ReadersNeverSeeHalfASave) {
  WorkFolder folder;
  constexpr int kMembers = 300;  // records straddle pages and read blocks
  std::vector<PersonRecord> members;
  for (int i = 1; i <= kMembers; ++i) members.push_back(MakeMember("M", 'F'));
  WriteMemberFile(folder, members);
  // A save writes the record with every answer set to one value; readers
  // check that all 47 agree.
  std::atomic<bool> stop = false;
  std::atomic<long> torn = 0, reads = 0;
  std::vector<std::thread> threads;
  for (int w = 0; w < 4; ++w) {
    threads.emplace_back([w, &stop] {
      MemberFile file;
      for (int round = 0; !stop; ++round) {
        PersonRecord r = MakeMember("M", 'F');
        SetAllAnswers(r, static_cast<std::uint8_t>(1 + (round + w) % 4));
        file.Seek(1 + (round * 7 + w * 13) % kMembers);
        file.Write(r);
        // A breath between saves, as sessions save seconds apart: writers
        // that lock without pause could starve a reader's block lock past
        // its 10 s wait (run-time error 5) on a busy machine.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
      }
      file.Close();
    });
  }
  for (int r = 0; r < 4; ++r) {
    threads.emplace_back([&] {
      for (int pass = 0; pass < 40; ++pass) {
        MemberFile file;
        file.Seek(1);
        for (int i = 1; i <= kMembers; ++i) {
          const PersonRecord& record = file.Next();
          for (int q = 2; q <= 47; ++q) {
            if (record.Answer(q) != record.Answer(1)) {
              ++torn;
              break;
            }
          }
          ++reads;
        }
        file.Close();
      }
    });
  }
  for (std::size_t t = 4; t < threads.size(); ++t) threads[t].join();
  stop = true;
  for (std::size_t t = 0; t < 4; ++t) threads[t].join();
  EXPECT_EQ(torn, 0) << "of " << reads << " records read";
}

// Between two calls, while the door may be waiting for the caller, the
// member file holds no lock: another session can lock all of it at once.
TEST(MemberFileTest, NoLockIsHeldBetweenCalls) {
  WorkFolder folder;
  WriteMemberFile(folder, {MakeMember("A"), MakeMember("B"), MakeMember("C")});
  FileSystem& posix = PosixFileSystem::Instance();
  const int other_session = posix.Open("people.dat", O_RDWR, 0);
  MemberFile file;
  auto whole_file_is_free = [&] {
    if (posix.Lock(other_session, LockKind::kExclusive, 0, 0, 0) != 0) return false;
    return posix.Unlock(other_session, 0, 0) == 0;
  };
  file.Seek(1);
  EXPECT_EQ(file.Next().Name.View(), "A");  // the block of all three is read
  EXPECT_TRUE(whole_file_is_free());
  file.Seek(2);
  file.Write(MakeMember("B2"));
  EXPECT_TRUE(whole_file_is_free());
  EXPECT_EQ(file.AppendRecord(MakeMember("D")), 4);
  EXPECT_TRUE(whole_file_is_free());
  file.Close();
  posix.Close(other_session);
}

// Every access to the member file waits for the lock that keeps other
// sessions off the records concerned; one that cannot have it ends with
// error 5 and changes nothing. Another open of the file holds the lock.
TEST(MemberFileTest, AccessesTakeTheirLocksOrEndWithAccessDenied) {
  enum class Access { kReadRecord1, kReadRecord3, kWriteRecord1, kWriteRecord3, kAppend };
  const struct {
    const char* what;
    LockKind held;
    off_t start, length;  // in records
    Access access;
    int status;
  } cases[] = {
      {"read under a writer", LockKind::kExclusive, 1, 1, Access::kReadRecord1, 5},
      {"read beside a writer", LockKind::kExclusive, 1, 1, Access::kReadRecord3, 0},
      {"read beside a reader", LockKind::kShared, 0, 0, Access::kReadRecord1, 0},
      {"write under a reader", LockKind::kShared, 1, 1, Access::kWriteRecord1, 5},
      {"write beside a reader", LockKind::kShared, 1, 1, Access::kWriteRecord3, 0},
      {"append beside a reader", LockKind::kShared, 0, 4, Access::kAppend, 0},
      {"append under another append", LockKind::kExclusive, 4, 0, Access::kAppend, 5},
  };
  WorkFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMemberFile(folder, {MakeMember("A"), MakeMember("B"), MakeMember("C")});
    const std::string before = folder.Slurp("people.dat");
    FileSystem& posix = PosixFileSystem::Instance();
    const int holder = posix.Open("people.dat", O_RDWR, 0);
    ASSERT_EQ(posix.Lock(holder, c.held, c.start * static_cast<off_t>(kRecordBytes),
                         c.length * static_cast<off_t>(kRecordBytes), 0),
              0);
    ScriptedPlatform platform;
    FaultyFileSystem faulty;
    faulty.LimitLockWait(0);
    const Access access = c.access;
    const ProgramResult r = RunForked(platform, [access] {
      MemberFile file;
      switch (access) {
        case Access::kReadRecord1: file.Seek(1), file.Next(); break;
        case Access::kReadRecord3: file.Seek(3), file.Next(); break;
        case Access::kWriteRecord1: file.Seek(1), file.Write(MakeMember("New")); break;
        case Access::kWriteRecord3: file.Seek(3), file.Write(MakeMember("New")); break;
        case Access::kAppend: file.AppendRecord(MakeMember("New")); break;
      }
      file.Close();
    });
    posix.Close(holder);
    EXPECT_EQ(r.Status, c.status);
    if (c.status == 5) {
      EXPECT_EQ(r.Output, "Runtime error 5: access denied\r\n");
      EXPECT_EQ(folder.Slurp("people.dat"), before);
    }
  }
}

// A registration or a save that fails part-way (a full disk, a file-size
// limit, an I/O error) leaves the member file exactly as it was.
TEST(MemberFileTest, FailedWritesLeaveTheFileAsItWas) {
  const struct {
    const char* what;
    bool append;
    bool torn_tail;
    bool disk_full;  // else an I/O error part-way
    std::size_t bytes;
  } cases[] = {
      {"new record, disk full at once", true, false, true, 0},
      {"new record, disk full after 244 bytes", true, false, true, 244},
      {"new record over a torn one, disk full", true, true, true, 30},
      {"new record, I/O error part-way", true, false, false, 128},
      {"save in place, I/O error part-way", false, false, false, 200},
  };
  WorkFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteMemberFile(folder, {MakeMember("A"), MakeMember("B")});
    if (c.torn_tail) folder.Write("people.dat", folder.Slurp("people.dat") + "torn");
    const std::string before = folder.Slurp("people.dat");
    ScriptedPlatform platform;
    FaultyFileSystem faulty;
    if (c.disk_full) {
      faulty.ShortWrites("people.dat", c.bytes);
    } else {
      faulty.StopShort("people.dat", c.bytes);
    }
    const bool append = c.append;
    const ProgramResult r = RunForked(platform, [append] {
      MemberFile file;
      if (append) {
        file.AppendRecord(MakeMember("New"));
      } else {
        file.Seek(2);
        file.Write(MakeMember("New"));
      }
      file.Close();
    });
    EXPECT_EQ(r.Status, 101);
    EXPECT_EQ(r.Output, "Runtime error 101: disk write error\r\n");
    EXPECT_EQ(folder.Slurp("people.dat"), before);
  }
}

}  // namespace

namespace {

// Passes that follow one another without a break, on six opens at once,
// while two writers save records: every save gets its turn within a pass
// or so (the writers' gate), however long the passes go on; no pass sees
// half a save. Run in a child, where a writer starved past its 10 s wait
// would end the program with error 5.
TEST(MemberFileTest, PassesOneAfterAnotherNeverStarveAWriter) {
  WorkFolder folder;
  constexpr int kMembers = 3000;
  std::vector<PersonRecord> members;
  for (int i = 1; i <= kMembers; ++i) members.push_back(MakeMember("M", 'F'));
  WriteMemberFile(folder, members);
  ScriptedPlatform platform;
  const ProgramResult r = RunForked(
      platform,
      [] {
        std::atomic<int> writers_left = 2;
        std::atomic<int> readers_started = 0;
        std::atomic<long> passes = 0, torn = 0;
        std::atomic<double> longest_save = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < 6; ++t) {
          threads.emplace_back([&] {
            ++readers_started;
            while (writers_left > 0) {
              MemberFile file;
              file.Seek(1);
              file.BeginPass();
              for (int i = 1; i <= kMembers; ++i) {
                const PersonRecord& record = file.Next();
                for (int q = 2; q <= 47; ++q) {
                  if (record.Answer(q) != record.Answer(1)) {
                    ++torn;
                    break;
                  }
                }
              }
              file.EndPass();
              file.Close();
              ++passes;
            }
          });
        }
        for (int w = 0; w < 2; ++w) {
          threads.emplace_back([&, w] {
            // The saves start once every reader runs, and go on until the
            // readers have made passes beside them (on two cores the 25
            // saves can otherwise be over before six passes are).
            while (readers_started < 6) std::this_thread::yield();
            const auto began = std::chrono::steady_clock::now();
            const auto passes_wanted = [&] {
              return passes < 6 &&
                     std::chrono::steady_clock::now() - began < std::chrono::seconds(30);
            };
            MemberFile file;
            for (int round = 0; round < 25 || passes_wanted(); ++round) {
              PersonRecord record = MakeMember("M", 'F');
              SetAllAnswers(record, static_cast<std::uint8_t>(1 + (round + w) % 4));
              file.Seek(1 + (round * 97 + w * 13) % kMembers);
              const auto start = std::chrono::steady_clock::now();
              file.Write(record);
              const double took =
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
              double seen = longest_save;
              while (took > seen && !longest_save.compare_exchange_weak(seen, took)) {
              }
            }
            file.Close();
            --writers_left;
          });
        }
        for (std::thread& t : threads) t.join();
        if (torn != 0) std::_Exit(3);
        if (passes < 6) std::_Exit(4);
        if (longest_save > 5.0) std::_Exit(6);  // far from the 10 s bound, on a busy machine too
      },
      60);
  EXPECT_EQ(r.Status, 0)
      << "3: a torn record, 4: no passes, 5: a save starved, 6: one waited over 5 s";
}

PersonRecord Stored(const WorkFolder& folder, std::size_t n) {
  PersonRecord record;
  const std::string bytes = RecordAt(folder.Slurp("people.dat"), n).bytes;
  std::memcpy(&record, bytes.data(), kRecordBytes);
  return record;
}

// The save at the end of a session, when another session of the same
// member saved it meanwhile: what this session changed (field by field,
// each answer on its own) goes over the newer stored record, the rest of
// that record stays; for a field both changed, this session's value wins.
// Nobody else saved: the session's copy is written byte for byte. A
// retired member stays retired.
TEST(MemberFileTest, AStaleSessionWritesOnlyWhatItChanged) {
  PersonRecord as_read = MakeMember("Ann", 'F');
  as_read.Phone.Assign("555");
  as_read.Description.Assign("Old words.");
  SetAllAnswers(as_read, 2, 1, 10);
  as_read.Answer(12) = 9;  // out of range: every session reads it as 0

  PersonRecord newer = as_read;  // another node's save meanwhile
  newer.Phone.Assign("555-0142");
  SetAllAnswers(newer, 3, 1, 13);
  newer.Height.Assign("5'6");

  PersonRecord mine = as_read;  // this (stale) session's copy
  mine.Answer(12) = 0;
  mine.Description.Assign("New words.");
  mine.Answer(5) = 4;
  mine.Height.Assign("170cm");

  WorkFolder folder;
  {
    SCOPED_TRACE("another session saved meanwhile");
    WriteMemberFile(folder, {MakeMember("Other"), newer});
    MemberFile file;
    file.Seek(2);
    EXPECT_TRUE(file.SaveSession(mine, as_read));
    file.Close();
    const StoredRecord got = RecordAt(folder.Slurp("people.dat"), 2);
    EXPECT_EQ(got.Name(), "Ann");
    EXPECT_EQ(got.Phone(), "555-0142");           // theirs: this session left it
    EXPECT_EQ(got.Description(), "New words.");  // mine
    EXPECT_EQ(got.Height(), "170cm");            // both changed it: mine
    for (int q = 1; q <= 13; ++q) EXPECT_EQ(got.Answer(q), q == 5 ? 4 : 3) << "answer " << q;
    EXPECT_EQ(got.Answer(14), 0);
    EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 1).Name(), "Other");
  }
  {
    SCOPED_TRACE("nobody else saved");
    PersonRecord slack = mine;
    slack.Phone.Chars[30] = 'Q';  // bytes after a text go in unchanged too
    WriteMemberFile(folder, {as_read});
    MemberFile file;
    file.Seek(1);
    EXPECT_TRUE(file.SaveSession(slack, as_read));
    file.Close();
    EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 1).bytes, RecordBytes(slack));
  }
  {
    SCOPED_TRACE("retired meanwhile");
    PersonRecord retired;
    RetireRecord(retired);
    WriteMemberFile(folder, {retired});
    MemberFile file;
    file.Seek(1);
    EXPECT_FALSE(file.SaveSession(mine, as_read));
    file.Close();
    EXPECT_EQ(RecordAt(folder.Slurp("people.dat"), 1).bytes, RecordBytes(retired));
  }
  {
    SCOPED_TRACE("a stored answer this session did not touch");
    PersonRecord other = as_read;
    other.Answer(12) = 3;
    WriteMemberFile(folder, {other});
    MemberFile file;
    file.Seek(1);
    EXPECT_TRUE(file.SaveSession(mine, as_read));
    file.Close();
    EXPECT_EQ(Stored(folder, 1).Answer(12), 3) << "clearing 9 to 0 is no change of this session";
    EXPECT_EQ(Stored(folder, 1).Answer(5), 4);
  }
}

}  // namespace
