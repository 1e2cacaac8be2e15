#include "doorkit/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/door_test_support.h"
#include "tests/support/forwarding_file_system.h"

namespace {

// Every read of the file: where in the file, how much, and into which
// memory.
class ReadLog final : public ForwardingFileSystem {
 public:
  struct Read {
    off_t offset;
    std::size_t count;
    std::uintptr_t memory;
  };
  std::vector<Read> reads;
  ssize_t ReadAt(int fd, void* buffer, std::size_t count, off_t offset) override {
    reads.push_back({offset, count, reinterpret_cast<std::uintptr_t>(buffer)});
    return ForwardingFileSystem::ReadAt(fd, buffer, count, offset);
  }
};

// Every lock asked for.
class LockLog final : public ForwardingFileSystem {
 public:
  struct Asked {
    LockKind kind;
    off_t start, length;
  };
  std::vector<Asked> locks;
  int Lock(int fd, LockKind kind, off_t start, off_t length, double timeout) override {
    locks.push_back({kind, start, length});
    return ForwardingFileSystem::Lock(fd, kind, start, length, timeout);
  }
};

// Records of `size` bytes, each byte telling its record and its place in it,
// then `tail` bytes of a partial record.
std::string Records(std::size_t size, long count, std::size_t tail) {
  std::string bytes;
  for (long r = 0; r < count; ++r) {
    for (std::size_t i = 0; i < size; ++i) bytes += static_cast<char>((r * 7 + i) % 251);
  }
  return bytes + std::string(tail, '\xff');
}

std::string RecordAt(const std::string& bytes, std::size_t size, long r) {
  return bytes.substr(static_cast<std::size_t>(r) * size, size);
}

struct PassCase {
  std::size_t record_size;
  long records;
  long first;  // where the pass begins
};

// A pass reads blocks that begin on a page of the file and land on a page
// of memory, and sees every record from where it began to the last whole
// one exactly as the file holds it, also those that two blocks share: sizes
// that divide the block (records never cut), that do not (cut in every
// block), the largest a record may be, and passes that begin inside a page.
TEST(RecordFileTest, APassReadsAlignedBlocksAndEveryRecordWhole) {
  const std::size_t block = RecordFile::kBlockBytes;
  const PassCase cases[] = {
      {321, 2000, 1},  {321, 2000, 777}, {350, 1500, 0}, {256, 1600, 3},  {4096, 100, 0},
      {4096, 100, 31}, {1, 300000, 5},   {321, 5, 1},    {321, 409, 407}, {7, 1, 0},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE("records of " + std::to_string(c.record_size) + " bytes, " +
                 std::to_string(c.records) + " of them, from " + std::to_string(c.first));
    WorkFolder folder;
    const std::string bytes = Records(c.record_size, c.records, c.record_size - 1);
    folder.Write("records.dat", bytes);
    ReadLog log;
    RecordFile file("records.dat", c.record_size);
    file.Seek(c.first);
    file.BeginPass();
    ASSERT_EQ(file.RecordCount(), c.records);
    for (long r = c.first; r < c.records; ++r) {
      const unsigned char* record = file.Next();
      ASSERT_EQ(std::string(reinterpret_cast<const char*>(record), c.record_size),
                RecordAt(bytes, c.record_size, r))
          << "record " << r;
    }
    file.EndPass();
    ASSERT_FALSE(log.reads.empty());
    off_t next = -1;
    for (const ReadLog::Read& read : log.reads) {
      EXPECT_EQ(read.offset % static_cast<off_t>(RecordFile::kPageBytes), 0);
      EXPECT_EQ(read.memory % RecordFile::kPageBytes, 0u);
      EXPECT_LE(read.count, block);
      if (next >= 0) {
        EXPECT_EQ(read.offset, next) << "the blocks follow one another";
      }
      next = read.offset + static_cast<off_t>(read.count);
    }
    // Nothing past the last whole record is read, and every block but the
    // last is a whole one.
    EXPECT_EQ(next, static_cast<off_t>(c.records * static_cast<long>(c.record_size)));
    const std::size_t span = static_cast<std::size_t>(next - log.reads.front().offset);
    EXPECT_EQ(log.reads.size(), (span + block - 1) / block);
  }
}

// A pass that jumps back reads from the record it jumped to; after the pass
// the reads outside it take whole records again, starting with that one.
TEST(RecordFileTest, PositioningInAndAfterAPass) {
  WorkFolder folder;
  const std::string bytes = Records(321, 1000, 0);
  folder.Write("records.dat", bytes);
  ReadLog log;
  RecordFile file("records.dat", 321);
  file.BeginPass();
  file.RecordCount();
  for (long r = 0; r < 900; ++r) file.Next();
  file.Seek(3);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Next()), 321), RecordAt(bytes, 321, 3));
  file.EndPass();
  const std::size_t in_pass = log.reads.size();
  file.Seek(999);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Next()), 321),
            RecordAt(bytes, 321, 999));
  ASSERT_EQ(log.reads.size(), in_pass + 1);
  EXPECT_EQ(log.reads.back().offset, 999 * 321);
  EXPECT_EQ(log.reads.back().count, 321u);
}

// Whether another open of `path` could have an exclusive lock on the
// record at `offset` now (it is taken and given back at once).
bool WriterCouldLock(const std::string& path, off_t offset, off_t length) {
  const int fd = ::open(path.c_str(), O_RDWR);
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = offset;
  lock.l_len = length;
  const bool got = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
  ::close(fd);
  return got;
}

// A pass lets go of the front of the file it has read, a megabyte at a
// time, so that a writer there need not wait for the end of the pass; what
// it has not read whole stays locked until its end. A jump back before what
// it let go of reads under a lock of its own.
TEST(RecordFileTest, APassLetsGoOfWhatItHasReadAsItGoesOn) {
  WorkFolder folder;
  constexpr long kRecords = 10000;  // 3.2 MB
  const std::string bytes = Records(321, kRecords, 0);
  folder.Write("records.dat", bytes);
  RecordFile file("records.dat", 321);
  file.BeginPass();
  file.RecordCount();
  const off_t last = (kRecords - 1) * 321;
  file.Next();
  EXPECT_FALSE(WriterCouldLock("records.dat", 0, 321)) << "the pass has just begun";
  EXPECT_FALSE(WriterCouldLock("records.dat", last, 321));
  const long past_a_megabyte = (static_cast<long>(RecordFile::kPassReleaseBytes) +
                                static_cast<long>(RecordFile::kBlockBytes)) /
                                   321 +
                               1;
  for (long r = 1; r < past_a_megabyte; ++r) file.Next();
  EXPECT_TRUE(WriterCouldLock("records.dat", 0, 321)) << "read and let go of";
  EXPECT_TRUE(WriterCouldLock("records.dat", 321 * 1000, 321));
  EXPECT_FALSE(WriterCouldLock("records.dat", last, 321)) << "not read yet";
  EXPECT_FALSE(WriterCouldLock("records.dat", past_a_megabyte * 321, 321));

  LockLog log;
  file.Seek(2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.Next()), 321), RecordAt(bytes, 321, 2));
  ASSERT_EQ(log.locks.size(), 1u);
  EXPECT_EQ(log.locks[0].kind, LockKind::kShared);
  EXPECT_EQ(log.locks[0].start, 0);
  EXPECT_GE(log.locks[0].length, static_cast<off_t>(RecordFile::kPassReleaseBytes));
  EXPECT_EQ(log.locks[0].length % 321, 0);
  EXPECT_FALSE(WriterCouldLock("records.dat", last, 321)) << "the pass goes on";
  file.EndPass();
  EXPECT_TRUE(WriterCouldLock("records.dat", last, 321));
  EXPECT_TRUE(WriterCouldLock("records.dat", 0, 0));
}

}  // namespace
