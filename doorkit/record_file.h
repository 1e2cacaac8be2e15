// A file of fixed-size records that several sessions share (the member
// file, and any other file laid out the same way): one self-contained
// access at a time. Open the existing file (never created here), take the
// record count, position, read or write whole records, close. Every
// failure ends the program with the run-time error report.
//
// Locks (doorkit/file_lock.h), all on the open file:
// - a pass (BeginPass .. EndPass) holds one shared lock on the whole file
//   from its start; each time it has read another kPassReleaseBytes it
//   lets go of the front of the file up to the first record it has not
//   read whole (those before are in memory), and of the rest at its end.
//   The reads inside it take no lock of their own, but for a read back
//   before what the pass let go of;
// - a read outside a pass takes a shared lock on the records it reads;
// - a write or an append takes the writers' gate, then an exclusive lock on
//   its records.
// The gate is one byte far beyond any record (kWriterGate): a pass asks for
// it together with the whole file and lets go of it at once, a writer holds
// it from before it waits for its records until it is done. So a writer
// waits for the passes running when it came to read past its records
// (milliseconds) but no pass begins after it: however many passes follow
// each other, the writer is never starved, and a pass waits at most for
// one write.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

// The byte that writers hold while they wait for their records and write.
inline constexpr off_t kWriterGate = static_cast<off_t>(1) << 46;

class RecordFile {
 public:
  // A pass reads the file in blocks of kBlockBytes that begin on a page of
  // the file (kPageBytes) and land on a page of memory, as a plain
  // sequential read does: the kernel's copy runs fastest so. A record that
  // a block ends in the middle of is completed by the next block, its first
  // part copied to just before that block's page (room for it: a page
  // before the block). Reads outside a pass take whole records.
  static constexpr std::size_t kBlockBytes = 131072;
  static constexpr std::size_t kPageBytes = 4096;
  // How far a pass reads before it lets go of the front of the file that
  // it has read.
  static constexpr std::size_t kPassReleaseBytes = 1 << 20;

  enum class Access { kReadWrite, kReadOnly };
  // Opens the existing file for reading and writing, or, for a file this
  // program only reads, for reading (then nothing may be written). A record
  // is at most kPageBytes long.
  RecordFile(const std::string& path, std::size_t record_size, Access access = Access::kReadWrite);
  // Closes a file still open (a failing close ends the program from here,
  // as FileLock's destructor may).
  ~RecordFile() noexcept(false);
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  std::size_t RecordSize() const { return record_size_; }
  // Whole records in the file, taken afresh; trailing bytes of a partial
  // record do not count.
  long RecordCount();
  void Seek(long record_no);
  long Position() const { return position_; }

  // The record at the position, looked at where it lies in the read block;
  // the position moves on by one. The bytes stay good until the next read,
  // write or close: a caller copies out only what it keeps.
  //
  // Outside a pass, the first read after opening or positioning takes just
  // that record; reads that go on from there take whole records, a block's
  // worth at most. Inside a pass every read takes a whole block. The
  // record count is taken once per open and taken again only when the
  // position reaches it, so a file that grew meanwhile is still read to
  // its end; a read at or past the last whole record ends the program with
  // error 100.
  const unsigned char* Next() {
    if (!InBlock()) FillBlock();
    const long index = position_++ - block_first_;
    return records_ + static_cast<std::size_t>(index) * record_size_;
  }
  // True when Next is served from the block, without reading the file.
  bool InBlock() const {
    return position_ >= block_first_ && position_ < block_first_ + block_records_;
  }

  // A pass over the file: one shared lock on all of it, taken here (after
  // a writer already waiting at the gate), given back from the front as the
  // pass reads on, and let go of by EndPass or Close.
  // Nothing may wait for the caller while it is held (the door kit holds
  // the caller's output back meanwhile); no write may be made in a pass.
  void BeginPass();
  void EndPass();
  bool InPass() const { return in_pass_; }

  // Writes `record` at the position under the gate and an exclusive lock
  // on the record; it lands whole or the file stays as it was (then
  // run-time error 101). `decide`, when given, runs under that lock with
  // the record as stored (nullptr when the file does not reach the
  // position yet) and the bytes about to be written, which it may change;
  // it returns false to write nothing. True when the record was written;
  // the position then moves on by one.
  using Decide = bool (*)(const unsigned char* stored, unsigned char* record, const void* context);
  bool WriteRecord(const void* record, Decide decide = nullptr, const void* context = nullptr);
  // Under the gate and an exclusive lock on the end of the file, writes
  // `record` whole as the next record and returns its number (the record
  // count before it). Returns 0 and writes nothing when the file already
  // holds `max_records` records. Each session appending at the same time
  // gets its own number. `before_write`, when given, runs with that number
  // under the same lock just before the record is written, while no other
  // session can know the number yet. A partial record at the end is
  // written over.
  long AppendRecord(const void* record, long max_records, void (*before_write)(long number));
  void Close();

 private:
  // Reads the block that starts at the position: the one place where the
  // file is read.
  void FillBlock();
  // FillBlock in a pass: the next page-aligned block of the file, or the
  // one holding the position's record when the pass does not go on from
  // the last block read.
  std::size_t FillPassBlock();
  long BlockRecords() const { return static_cast<long>(kBlockBytes / record_size_); }
  off_t Offset(long record_no) const {
    return static_cast<off_t>(record_no) * static_cast<off_t>(record_size_);
  }

  int fd_ = -1;
  std::size_t record_size_;
  long position_ = 0;
  long count_ = -1;         // record count as last taken; -1 until then
  long block_first_ = 0;    // record number of the block's first record
  long block_records_ = 0;  // whole records in the block; 0 for none
  bool run_ = false;        // reads go on from the last block: read ahead
  bool in_pass_ = false;
  off_t read_end_ = -1;  // in a pass: the file offset the last block read ended at
  off_t released_ = 0;   // in a pass: the front of the file let go of, [0, released_)
  struct BlockFree {
    void operator()(unsigned char* block) const;
  };
  using BlockMemory = std::unique_ptr<unsigned char[], BlockFree>;
  static BlockMemory NewBlock();
  // The block memory of the last record file closed, kept for the next
  // open: every open reads into the same pages, so the door's memory stays
  // that of one block however many accesses it makes (freed memory would be
  // carved up by other allocations, and the next block would touch new
  // pages). One per thread: opens in several threads at once (tests do
  // that) would otherwise hand one block to two files.
  static thread_local BlockMemory spare_block_;
  // A page, then the block, page-aligned; the records as they lie in the
  // file, left uninitialised (only what was read is looked at). On the
  // heap, where each open reuses the memory of the one before (on the
  // stack, every caller's depth would touch memory of its own).
  BlockMemory block_;
  const unsigned char* records_ = nullptr;  // the first record of the block, in block_
};
