// "people.dat": one self-contained access at a time, through the shared
// record file of the door kit (doorkit/record_file.h, which also says what
// each access locks). Every failure ends the program with the run-time
// error report.
#pragma once

#include <new>
#include <string>

#include "doorkit/record_file.h"
#include "members/person_record.h"

class MemberFile {
 public:
  // Opens the existing member file for reading and writing.
  MemberFile() : file_(kMemberFileName, kPersonRecordSize) {}

  // Whole records in the file, taken afresh.
  long RecordCount() { return file_.RecordCount(); }
  void Seek(long record_no) { file_.Seek(record_no); }
  // The record at the position, looked at where it lies in the read block
  // (RecordFile::Next); the position moves on by one. The reference stays
  // good until the next read, write or close.
  const PersonRecord& Next() {
    return *std::launder(reinterpret_cast<const PersonRecord*>(file_.Next()));
  }
  bool InBlock() const { return file_.InBlock(); }
  // Next, copied into `record`.
  void Read(PersonRecord& record) { record = Next(); }

  // A pass over all members (the lookup, the scoring pass): one shared
  // lock on the whole file from BeginPass to EndPass (or Close). Nothing
  // may wait for the caller in between, and nothing is written.
  void BeginPass() { file_.BeginPass(); }
  void EndPass() { file_.EndPass(); }

  // Writes the record at the position; it lands whole or the file stays as
  // it was (then run-time error 101).
  void Write(const PersonRecord& record) { file_.WriteRecord(&record); }
  // Write, unless the record stored at the position is a retired member's
  // (members/retired_member.h): a member whom the sysop retired while the
  // member's session ran stays retired. False when nothing was written.
  bool WriteUnlessRetired(const PersonRecord& record);
  // The end of a session's save: `record` is the session's copy, `as_read`
  // the record as the session read it at its start. Under the lock, when
  // the stored record is still `as_read`, `record` is written as it is;
  // when another session saved the member meanwhile, only the fields this
  // session changed itself (each answer on its own) are written over the
  // stored record, and the others keep the newer stored values
  // (MergeSessionChanges). A retired member stays retired (nothing is
  // written, false).
  bool SaveSession(const PersonRecord& record, const PersonRecord& as_read);
  // Registration (RecordFile::AppendRecord): `record` as the next record,
  // its number returned; 0 when the file already holds kMaxRecords
  // records.
  long AppendRecord(const PersonRecord& record, void (*before_write)(long number) = nullptr) {
    return file_.AppendRecord(&record, kMaxRecords, before_write);
  }
  void Close() { file_.Close(); }

 private:
  RecordFile file_;
};

// Creates (or empties) the member file and writes the header record.
void CreateMemberFile();

// What InitializeMemberFile found and did.
struct MemberFileInit {
  long Members = 0;       // member records the file held; a partial last one counts
  bool Replaced = false;  // the file now holds the header record alone
  std::string Backup;     // the name of the backup copy, when one was kept
};
// The initializer's start of a member file, under the exclusive lock on
// all of it: creates the file, or replaces one that holds no member
// records, with the header record alone. A file that holds members is left
// exactly as it is unless `replace_members`; then its bytes are first kept
// in a dated backup copy beside it (doorkit/backup_copy.h). A backup that
// cannot be written whole ends the program with the run-time error report
// (5 for a folder that cannot be written, 101 for a full disk) before the
// member file is touched.
MemberFileInit InitializeMemberFile(bool replace_members);
