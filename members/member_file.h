// "people.dat": one self-contained access at a time. Open the existing
// file (never created here), take the record count, position, read or
// write whole 321-byte records, close. Every failure ends the program with
// the run-time error report.
#pragma once

#include <cstdint>
#include <string>

#include "members/person_record.h"

inline constexpr const char* kMemberFileName = "people.dat";

class MemberFile {
 public:
  // Opens the existing member file for reading and writing.
  MemberFile();
  ~MemberFile();
  MemberFile(const MemberFile&) = delete;
  MemberFile& operator=(const MemberFile&) = delete;

  // Whole records in the file; trailing bytes of a partial record do not
  // count.
  long RecordCount();
  void Seek(long record_no);
  // Read or write one record at the position, which moves on by one.
  // Reads are served from a read-ahead block of up to 64 whole records, so
  // a run of reads from record 1 costs one system call per block; the file
  // is still read front to back once, and nothing beyond the block is held.
  void Read(PersonRecord& record);
  void Write(const PersonRecord& record);
  void Close();

 private:
  static constexpr long kBlockRecords = 64;

  void FillBlock();

  int fd_ = -1;
  long position_ = 0;
  long block_first_ = 0;    // record number of the block's first record
  long block_records_ = 0;  // whole records in the block; 0 for none
  char block_[kBlockRecords * kPersonRecordSize];
};

// Creates (or empties) the member file and writes the header record.
void CreateMemberFile();
