/*
 * Reads the fixed-size records of the outgoing mail file and marks those that were sent.
 * ReadOutgoingQueue hands out each waiting message with its record index, and MarkSent later takes
 * those indexes back. The indexes stay good between the two calls because the door only appends
 * and the file is emptied only in MarkSent, once nothing is left to send. Both work inside
 * WithDoorFile, so a run-time error of the checked operations comes out as a NetFileError.
 */
#include "net/outgoing_queue.h"

#include <fcntl.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "doorkit/checked_file.h"
#include "doorkit/cp437.h"
#include "doorkit/file_lock.h"
#include "doorkit/run_error.h"
#include "doorkit/whole_write.h"
#include "members/person_record.h"
#include "net/net_files.h"

namespace {

// A record export has put into a packet.
constexpr char kSent[4] = {'P', 'L', 'M', '0'};
constexpr off_t kRecordSize = sizeof(OutgoingMessage);

// Every whole record of the open file.
std::vector<OutgoingMessage> ReadRecords(int fd) {
  // The division drops an incomplete record at the end: a file of two and a half records yields
  // two.
  const off_t size = CheckedFileSize(fd);
  std::vector<OutgoingMessage> records(static_cast<std::size_t>(size / kRecordSize));
  if (!records.empty()) CheckedReadExactAt(fd, records.data(), records.size() * kRecordSize, 0);
  return records;
}

bool IsUnsent(const OutgoingMessage& r) {
  return std::memcmp(r.Magic, kOutgoingMagic.data(), 4) == 0;
}
bool IsSent(const OutgoingMessage& r) { return std::memcmp(r.Magic, kSent, 4) == 0; }

// Opens the queue when it exists; -1 when not.
int OpenQueue() {
  // A missing file is an empty queue; it is not created here.
  if (!PathExists(kOutgoingMailFileName)) return -1;
  return CheckedOpen(kOutgoingMailFileName, O_RDWR);
}

}  // namespace

std::optional<QueuedMessage> QueuedMessageOf(const OutgoingMessage& record, long index) {
  QueuedMessage queued;
  queued.Index = index;
  queued.To = AddresseeBoard(record);
  PacketMessage& m = queued.Message;
  m.ToNo = ReadLe16(record.ToNo);
  m.ToName = record.ToName.Text();
  m.FromName = record.FromName.Text();
  // The line count is checked before the loop below, which indexes the record's fixed array of
  // lines with it. The record number must be from 1 to kMaxRecords - 1, the range ReadMessage
  // accepts on the other side.
  if (queued.To.Zone == 0 || m.ToNo < 1 || m.ToNo >= kMaxRecords || m.ToName.empty() ||
      m.FromName.empty() || !IsPrintableCp437(m.ToName) || !IsPrintableCp437(m.FromName) ||
      record.LineCount > kMessageLinesLimit) {
    return std::nullopt;
  }
  for (int i = 0; i < record.LineCount; ++i) {
    m.Lines.push_back(record.Lines[i].Text());
    if (m.Lines.back().empty() || !IsPrintableCp437(m.Lines.back())) return std::nullopt;
  }
  return queued;
}

OutgoingQueue ReadOutgoingQueue() {
  OutgoingQueue queue;
  WithDoorFile(kOutgoingMailFileName, [&] {
    const int fd = OpenQueue();
    if (fd < 0) return;
    std::vector<OutgoingMessage> records;
    {
      FileLock lock(fd, LockKind::kExclusive, 0, 0);
      // Only the copy is made under the lock; the records are sorted out after it is released, so
      // a waiting door is not held up by that.
      records = ReadRecords(fd);
    }
    CheckedClose(fd);
    for (long i = 0; i < static_cast<long>(records.size()); ++i) {
      if (IsSent(records[i])) continue;
      std::optional<QueuedMessage> queued;
      // A record with neither magic, or one that is unsent but malformed, leaves `queued` empty
      // and is listed as damaged.
      if (IsUnsent(records[i])) queued = QueuedMessageOf(records[i], i);
      if (queued) {
        queue.Waiting.push_back(std::move(*queued));
      } else {
        queue.Damaged.push_back(i);
      }
    }
  });
  return queue;
}

void MarkSent(const std::vector<long>& indexes) {
  WithDoorFile(kOutgoingMailFileName, [&] {
    const int fd = OpenQueue();
    if (fd < 0) return;
    {
      FileLock lock(fd, LockKind::kExclusive, 0, 0);
      for (const long index : indexes) {
        // Overwrites just the four magic bytes at the start of the record, so index 3 writes at 3
        // * kRecordSize and the message text stays untouched.
        CheckedWriteWholeAt(fd, kSent, sizeof kSent, index * kRecordSize);
      }
      // The marks must reach the disk, or a crash could bring back records as unsent and send them
      // twice.
      if (CurrentFileSystem().Sync(fd) != 0) RunError(kDiskWriteError);
      // The file is read again under this same lock, since the door may have appended messages
      // after ReadOutgoingQueue let go; those keep the file from being emptied.
      const std::vector<OutgoingMessage> records = ReadRecords(fd);
      // Damaged records do not count as unsent here, so they go with the rest when the file is
      // emptied.
      const bool all_done = std::none_of(records.begin(), records.end(), [&](const auto& r) {
        const long i = &r - records.data();
        return IsUnsent(r) && QueuedMessageOf(r, i).has_value();
      });
      if (all_done) CheckedTruncate(fd, 0);
    }
    CheckedClose(fd);
  });
}
