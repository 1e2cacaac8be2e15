// The file seam: the POSIX file system's record locks, the bounded lock
// wait, the checked lock and the writes that land whole or not at all, and
// the fault-injecting file system the other tests use.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "doorkit/checked_file.h"
#include "doorkit/file_lock.h"
#include "doorkit/posix_file_system.h"
#include "doorkit/whole_write.h"
#include "tests/support/door_test_support.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/forked_session.h"

namespace {

// Two clocks, one for elapsed and one for processor time, let the lock tests check that a wait
// lasts as long as asked and sleeps meanwhile. Every test gets a new fixture with its own
// shared.dat, then works on real files through the POSIX file system, through a fault-injecting
// one, or in a forked child. The child inherits the faults because they are set before the fork,
// and the parent judges it by exit status, output and the file left behind. Conflicts are staged
// with two opens of one file, since a lock here belongs to the open and not to the process.
double MonotonicNow() {
  struct timespec t;
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// User and system time of the whole process, all threads included, so a caller must compare two
// readings. A sleeping wait adds almost nothing to it, a polling loop without sleep nearly its
// full length.
double CpuSeconds() {
  struct rusage usage;
  ::getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

class FileSystemTest : public ::testing::Test {
 protected:
  // With records of 321 bytes, 1000 bytes hold three whole ones, at 0, 321 and 642, and 37 bytes
  // more.
  void SetUp() override { folder_.Write("shared.dat", std::string(1000, 'x')); }
  int OpenShared() { return fs_.Open("shared.dat", O_RDWR, 0); }

  WorkFolder folder_;
  // Stays bound to the POSIX file system even while a test's FaultyFileSystem is the current one,
  // so calls through fs_ meet no injected faults.
  FileSystem& fs_ = PosixFileSystem::Instance();
};

TEST_F(FileSystemTest, LocksOfTwoOpensConflictLikeTwoSessions) {
  const int holder = OpenShared();
  const int other = OpenShared();
  ASSERT_GE(holder, 0);
  ASSERT_GE(other, 0);
  ASSERT_EQ(fs_.Lock(holder, LockKind::kExclusive, 321, 321, 0), 0);
  const struct {
    LockKind kind;
    // A length of 0 reaches to the end of the file. The holder has bytes 321 to 641, so 0+321
    // stops at byte 320 and is granted, while 600+10 falls inside and is refused.
    off_t start, length;
    bool granted;
  } cases[] = {
      {LockKind::kShared, 321, 321, false},    // the same record
      {LockKind::kExclusive, 600, 10, false},  // inside it
      {LockKind::kShared, 0, 0, false},        // all of the file
      {LockKind::kExclusive, 0, 321, true},    // the record before
      {LockKind::kShared, 642, 321, true},     // the record after
      {LockKind::kExclusive, 642, 0, true},    // from the record after to the end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + "+" + std::to_string(c.length));
    const int r = fs_.Lock(other, c.kind, c.start, c.length, 0);
    EXPECT_EQ(r == 0, c.granted);
    if (r == 0) {
      // Given back at once, so that each case meets the holder's lock alone.
      EXPECT_EQ(fs_.Unlock(other, c.start, c.length), 0);
    } else {
      EXPECT_EQ(errno, EAGAIN);
    }
  }
  // Closing a third open of the file keeps the holder's lock.
  fs_.Close(OpenShared());
  // One byte of the held range is enough to show the lock is still there. Classic process-owned
  // record locks would have gone with the close of any descriptor of the file.
  EXPECT_NE(fs_.Lock(other, LockKind::kShared, 321, 1, 0), 0);
  // Shared locks of two opens live side by side once the exclusive one goes.
  ASSERT_EQ(fs_.Unlock(holder, 321, 321), 0);
  EXPECT_EQ(fs_.Lock(holder, LockKind::kShared, 0, 0, 0), 0);
  EXPECT_EQ(fs_.Lock(other, LockKind::kShared, 0, 0, 0), 0);
  EXPECT_NE(fs_.Lock(other, LockKind::kExclusive, 0, 1, 0), 0);
  fs_.Close(holder);
  // The other open still has its own shared lock on the whole file. That does not stand in its
  // way: the request turns it into an exclusive one.
  EXPECT_EQ(fs_.Lock(other, LockKind::kExclusive, 0, 0, 0), 0) << "closing drops the lock";
  fs_.Close(other);
}

TEST_F(FileSystemTest, ABoundedWaitEndsOnTimeWithoutSpinning) {
  const int holder = OpenShared();
  const int waiter = OpenShared();
  ASSERT_EQ(fs_.Lock(holder, LockKind::kExclusive, 0, 0, 0), 0);
  const double cpu = CpuSeconds();
  const double start = MonotonicNow();
  EXPECT_NE(fs_.Lock(waiter, LockKind::kShared, 0, 321, 0.3), 0);
  EXPECT_EQ(errno, EAGAIN);
  const double waited = MonotonicNow() - start;
  EXPECT_GE(waited, 0.3);
  // The margin above 0.3 s allows for a slow machine; the lower bound shows that the wait does not
  // give up early.
  EXPECT_LT(waited, 1.5);
  EXPECT_LT(CpuSeconds() - cpu, 0.05) << "the wait sleeps";

  // A lock let go during the wait is taken soon after.
  std::thread release([&] {
    // 0.1 s, well inside the 5 s wait below. Success within 1 s then shows that the waiter noticed
    // the release and did not sleep out its time.
    const struct timespec nap = {0, 100'000'000};
    ::nanosleep(&nap, nullptr);
    fs_.Unlock(holder, 0, 0);
  });
  const double again = MonotonicNow();
  EXPECT_EQ(fs_.Lock(waiter, LockKind::kShared, 0, 321, 5), 0);
  EXPECT_LT(MonotonicNow() - again, 1.0);
  // The thread uses holder by reference, so it must finish before the descriptor is closed.
  release.join();
  fs_.Close(holder);
  fs_.Close(waiter);
}

TEST_F(FileSystemTest, FaultsHitTheChosenCallsAndPathsOnly) {
  folder_.Write("other.dat", "abc");
  FaultyFileSystem faulty;
  EXPECT_EQ(&CurrentFileSystem(), &faulty);
  // The count runs over matching calls on this path alone: the read of other.dat does not advance
  // it, and ReadAt counts as a read, so it is the second.
  faulty.FailCall(FileCall::kRead, 2, EIO, "shared.dat");
  faulty.FailCall(FileCall::kOpen, 0, EACCES, "locked.dat");
  const int fd = faulty.Open("shared.dat", O_RDWR, 0);
  const int other = faulty.Open("other.dat", O_RDWR, 0);
  char byte;
  EXPECT_EQ(faulty.Read(other, &byte, 1), 1) << "another path";
  EXPECT_EQ(faulty.Read(fd, &byte, 1), 1);
  EXPECT_EQ(faulty.ReadAt(fd, &byte, 1, 0), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(faulty.Read(fd, &byte, 1), 1) << "only the second";
  EXPECT_EQ(faulty.Open("locked.dat", O_RDWR | O_CREAT, 0644), -1);
  EXPECT_EQ(errno, EACCES);
  EXPECT_FALSE(folder_.Exists("locked.dat")) << "a failed call does nothing";
  // Counts every path and failed calls too: one read of other.dat and three of shared.dat.
  EXPECT_EQ(faulty.Calls(FileCall::kRead), 4);

  // The allowance is for growth, not for bytes written. Ten bytes at 998 replace 2 and add 7, so 9
  // land and the size becomes 1007; the next write at 1007 finds no allowance left.
  faulty.ShortWrites("shared.dat", 7);
  EXPECT_EQ(faulty.WriteAt(fd, "0123456789", 10, 998), 9) << "the file may grow by 7";
  EXPECT_EQ(faulty.WriteAt(fd, "0123456789", 10, 1007), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_EQ(faulty.WriteAt(fd, "ab", 2, 0), 2) << "over bytes the file holds";
  EXPECT_EQ(faulty.Write(other, "de", 2), 2) << "another path";
  EXPECT_EQ(folder_.Slurp("shared.dat"), "ab" + std::string(996, 'x') + "012345678");

  faulty.UnobtainableLocks("shared.dat");
  EXPECT_EQ(faulty.Lock(fd, LockKind::kShared, 0, 0, 10), -1);
  EXPECT_EQ(errno, EAGAIN);
  EXPECT_EQ(faulty.Lock(other, LockKind::kExclusive, 0, 0, 10), 0);
  faulty.Close(fd);
  faulty.Close(other);
}

TEST_F(FileSystemTest, FoldersAreMadeAndListedAndTheirFaultsInjected) {
  ASSERT_EQ(fs_.MakeFolder("sub", 0755), 0);
  EXPECT_EQ(fs_.MakeFolder("sub", 0755), -1);
  EXPECT_EQ(errno, EEXIST);
  folder_.Write("sub/b.txt", "b");
  folder_.Write("sub/a.txt", "a");
  // The stale entry shows that a listing replaces the vector's contents instead of adding to them.
  std::vector<std::string> names = {"left over"};
  ASSERT_EQ(fs_.ListFolder("sub", names), 0);
  // A folder is listed in no promised order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "b.txt"}));
  EXPECT_EQ(fs_.ListFolder("missing", names), -1);
  EXPECT_EQ(errno, ENOENT);

  FaultyFileSystem faulty;
  faulty.FailCall(FileCall::kListFolder, 1, EIO, "sub");
  faulty.FailCall(FileCall::kMakeFolder, 0, ENOSPC);
  EXPECT_EQ(faulty.ListFolder("sub", names), -1);
  EXPECT_EQ(errno, EIO);
  EXPECT_EQ(faulty.ListFolder("sub", names), 0) << "only the first";
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(faulty.MakeFolder("other", 0755), -1);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_FALSE(folder_.Exists("other"));
}

// A lock the door cannot get ends the session with "access denied" at once
// when the wait is cut short, whether no lock is to be had or another
// session really holds one.
TEST_F(FileSystemTest, ALockThatCannotBeHadIsAccessDenied) {
  const int holder = OpenShared();
  // Covers the first record only, yet the child's request for bytes 0 to 641 overlaps it and must
  // fail as a whole.
  ASSERT_EQ(fs_.Lock(holder, LockKind::kExclusive, 0, 321, 0), 0);
  for (const bool really_held : {false, true}) {
    SCOPED_TRACE(really_held ? "held by another open" : "unobtainable");
    ScriptedPlatform platform;
    FaultyFileSystem faulty;
    if (really_held) {
      // With no time to wait, the real conflict with holder is reported at once.
      faulty.LimitLockWait(0);
    } else {
      faulty.UnobtainableLocks();
    }
    const double start = MonotonicNow();
    const ProgramResult r = RunForked(platform, [] {
      const int fd = CheckedOpen("shared.dat", O_RDWR);
      FileLock lock(fd, LockKind::kShared, 0, 642);
      CheckedWriteAll(fd, "y", 1);  // never reached
    });
    EXPECT_LT(MonotonicNow() - start, 2.0);
    EXPECT_EQ(r.Status, 5);
    EXPECT_EQ(r.Output, "Runtime error 5: access denied\r\n");
    EXPECT_EQ(folder_.Slurp("shared.dat"), std::string(1000, 'x'));
  }
  fs_.Close(holder);
}

TEST_F(FileSystemTest, WholeWritesLandWholeOrLeaveTheFileAsItWas) {
  // 742 bytes: two whole records and 100 bytes of a third. Distinct letters make any misplaced or
  // unrestored byte visible.
  const std::string before = std::string(642, 'a') + std::string(100, 'p');  // a partial tail
  const std::string record(321, 'N');
  enum class Write { kAppend, kInPlace, kOverTail, kPastEnd };
  enum class Fault { kNone, kDiskFull, kStopShort, kFail };
  const struct {
    const char* what;
    Write write;
    Fault fault;
    int error;
    // For kDiskFull this is how far the file may grow. Over the tail, 150 lets the size reach 892,
    // so 250 bytes from 642 on could land. An in-place write never grows the file, so its cases
    // use the other faults.
    std::size_t bytes;  // bytes that land before the fault
  } cases[] = {
      {"append", Write::kAppend, Fault::kNone, 0, 0},
      {"append, disk full at once", Write::kAppend, Fault::kDiskFull, ENOSPC, 0},
      {"append, disk full after 244 bytes", Write::kAppend, Fault::kDiskFull, ENOSPC, 244},
      {"append, file-size limit", Write::kAppend, Fault::kDiskFull, EFBIG, 100},
      {"append, I/O error part-way", Write::kAppend, Fault::kStopShort, EIO, 17},
      {"in place", Write::kInPlace, Fault::kNone, 0, 0},
      {"in place, I/O error", Write::kInPlace, Fault::kFail, EIO, 0},
      {"in place, I/O error part-way", Write::kInPlace, Fault::kStopShort, EIO, 200},
      {"over the partial tail", Write::kOverTail, Fault::kNone, 0, 0},
      {"over the partial tail, disk full", Write::kOverTail, Fault::kDiskFull, ENOSPC, 150},
      {"over the partial tail, part-way", Write::kOverTail, Fault::kStopShort, EIO, 50},
      {"past the end, disk full", Write::kPastEnd, Fault::kDiskFull, ENOSPC, 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    folder_.Write("people.dat", before);
    ScriptedPlatform platform;
    FaultyFileSystem faulty;
    switch (c.fault) {
      case Fault::kNone: break;
      case Fault::kDiskFull: faulty.ShortWrites("people.dat", c.bytes, c.error); break;
      case Fault::kStopShort: faulty.StopShort("people.dat", c.bytes, c.error); break;
      // Only the first write fails, so any later write that restores the file goes through.
      case Fault::kFail: faulty.FailCall(FileCall::kWrite, 1, c.error, "people.dat"); break;
    }
    const Write write = c.write;
    const ProgramResult r = RunForked(platform, [&] {
      const int fd = CheckedOpen("people.dat", O_RDWR);
      switch (write) {
        case Write::kAppend: CheckedAppendWhole(fd, record); break;
        case Write::kInPlace: CheckedWriteWholeAt(fd, record.data(), 321, 321); break;
        case Write::kOverTail: CheckedWriteWholeAt(fd, record.data(), 321, 642); break;
        // Starts 221 bytes beyond the end at 742, so a failure must leave neither a gap nor a
        // longer file.
        case Write::kPastEnd: CheckedWriteWholeAt(fd, record.data(), 321, 963); break;
      }
      CheckedClose(fd);
    });
    if (c.fault != Fault::kNone) {
      EXPECT_EQ(r.Status, 101);
      EXPECT_EQ(r.Output, "Runtime error 101: disk write error\r\n");
      // Bytes that landed must be undone: added ones cut off, overwritten ones put back. In place,
      // 200 bytes from 321 on must read 'a' again.
      EXPECT_EQ(folder_.Slurp("people.dat"), before) << "the file as it was";
      continue;
    }
    EXPECT_EQ(r.Status, 0);
    const std::string after = folder_.Slurp("people.dat");
    switch (write) {
      case Write::kAppend: EXPECT_EQ(after, before + record); break;
      case Write::kInPlace:
        EXPECT_EQ(after, before.substr(0, 321) + record + before.substr(642));
        break;
      // Only the tail write gets here, since kPastEnd has no case without a fault. The record
      // replaces the 100 partial bytes and ends at 963, whereas an append keeps them and ends at
      // 1063.
      default: EXPECT_EQ(after, before.substr(0, 642) + record); break;
    }
  }
}

}  // namespace
