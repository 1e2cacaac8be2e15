// "people.dat": one self-contained access at a time. Open the existing
// file (never created here), take the record count, position, read or
// write whole 321-byte records, close. Every failure ends the program with
// the run-time error report.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <string>

#include "members/person_record.h"

inline constexpr const char* kMemberFileName = "people.dat";

class MemberFile {
 public:
  // Opens the existing member file for reading and writing.
  MemberFile();
  // Closes a file still open (a failing close ends the program from here,
  // as FileLock's destructor may).
  ~MemberFile() noexcept(false);
  MemberFile(const MemberFile&) = delete;
  MemberFile& operator=(const MemberFile&) = delete;

  // Whole records in the file, taken afresh; trailing bytes of a partial
  // record do not count.
  long RecordCount();
  void Seek(long record_no);
  // The record at the position, looked at where it lies in the read block;
  // the position moves on by one. The reference stays good until the next
  // read, write or close: a caller copies out only what it keeps.
  //
  // The first read after opening or positioning takes just that record;
  // reads that go on from there take whole records in blocks of 64 KiB at
  // most, so a run of reads from record 1 costs one read of the file per
  // block, and a single record costs no more than itself. The record
  // count is taken once per open and taken again only when the position
  // reaches it, so a file that grew meanwhile is still read to its end; a
  // read at or past the last whole record ends the program with error 100.
  const PersonRecord& Next();
  // True when Next is served from the block, without reading the file.
  bool InBlock() const {
    return position_ >= block_first_ && position_ < block_first_ + block_records_;
  }
  // Next, copied into `record`.
  void Read(PersonRecord& record);
  // Writes under an exclusive lock on the record; the record lands whole
  // or the file stays as it was (then run-time error 101).
  void Write(const PersonRecord& record);
  // Write, unless the record stored at the position is a retired member's
  // (members/retired_member.h): a member whom the sysop retired while the
  // member's session ran stays retired. False when nothing was written.
  bool WriteUnlessRetired(const PersonRecord& record);
  // Registration: under an exclusive lock on the end of the file, writes
  // `record` whole as the next record and returns its number (the record
  // count before it). Returns 0 and writes nothing when the file already
  // holds kMaxRecords records. Safe against other sessions appending at
  // the same time: each gets its own number. `before_write`, when given,
  // runs with that number under the same lock just before the record is
  // written, while no other session can know the number yet.
  long AppendRecord(const PersonRecord& record, void (*before_write)(long number) = nullptr);
  void Close();

 private:
  static constexpr long kBlockRecords = 65536 / kPersonRecordSize;  // 204 records

  bool WriteAtPosition(const PersonRecord& record, bool unless_retired);
  // Reads the block that starts at the position. The one place where the
  // file is read.
  void FillBlock();

  int fd_ = -1;
  long position_ = 0;
  long count_ = -1;         // record count as last taken; -1 until then
  long block_first_ = 0;    // record number of the block's first record
  long block_records_ = 0;  // whole records in the block; 0 for none
  bool run_ = false;        // reads go on from the last block: read ahead
  // Records as they lie in the file; left uninitialised, only what was read
  // is looked at. On the heap, where each open reuses the memory of the one
  // before (on the stack, every caller's depth would touch memory of its
  // own).
  std::unique_ptr<unsigned char[]> block_;
};

inline const PersonRecord& MemberFile::Next() {
  if (!InBlock()) FillBlock();
  const long index = position_++ - block_first_;
  return *std::launder(reinterpret_cast<const PersonRecord*>(
      block_.get() + index * static_cast<long>(kPersonRecordSize)));
}

// Creates (or empties) the member file and writes the header record.
void CreateMemberFile();
