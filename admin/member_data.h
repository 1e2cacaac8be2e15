// "people.dat" as the sysop's tool reads and writes it: the whole file in
// memory as records, read in blocks under shared locks as the door reads
// it, and writes of whole records under the exclusive lock.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "admin/board_file.h"
#include "doorkit/record_file.h"
#include "members/person_record.h"

struct MemberFileImage {
  off_t Length = 0;
  std::vector<PersonRecord> Records;  // every whole record, the header first
  std::string Tail;                   // the bytes of a partial last record

  long Count() const { return static_cast<long>(Records.size()); }
};

// The exclusive lock on the whole member file for a command that writes
// it, taken as the door's writers take theirs: the writers' gate first
// (doorkit/record_file.h), so that door passes which follow one another
// without a break cannot keep the command waiting.
class MemberFileWriteLock {
 public:
  explicit MemberFileWriteLock(BoardFile& file)
      : gate_(file, LockKind::kExclusive, kWriterGate, 1), whole_(file, LockKind::kExclusive) {}

 private:
  BoardFile::Lock gate_;
  BoardFile::Lock whole_;
};

// Reads the whole file. With `lock_blocks` each block of records is read
// under its own shared lock, so the door's sessions are held up for one
// block at most; without, the caller holds the exclusive lock already.
MemberFileImage ReadMemberFile(BoardFile& file, bool lock_blocks);
// Opens people.dat for reading and reads it as above.
MemberFileImage ReadPeople();

std::string StoredBytes(const PersonRecord& record);
// The file's bytes as they were read: every record and the partial tail.
std::string FileBytes(const MemberFileImage& image);

// The questions of the questionnaire that the record answered (1 to 4) of
// the 47 that are asked.
int AnsweredCount(const PersonRecord& record);
