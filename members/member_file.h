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
  void Read(PersonRecord& record);
  void Write(const PersonRecord& record);
  void Close();

 private:
  int fd_ = -1;
  long position_ = 0;
};

// Creates (or empties) the member file and writes the header record.
void CreateMemberFile();
