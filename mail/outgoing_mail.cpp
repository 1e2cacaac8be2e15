/*
 * Builds the fixed-size record of a message to another board and appends it to the queue file. The
 * record is written just as it lies in memory, so the struct's layout is the file's format.
 */
#include "mail/outgoing_mail.h"

#include <fcntl.h>

#include <cstring>

#include "doorkit/checked_file.h"
#include "doorkit/file_lock.h"
#include "doorkit/whole_write.h"

OutgoingMessage MakeOutgoingMessage(const RemoteMemberRecord& to, std::string_view from_name,
                                    const std::vector<std::string>& lines) {
  OutgoingMessage m{};
  std::memcpy(m.Magic, kOutgoingMagic.data(), sizeof m.Magic);
  std::memcpy(m.Zone, to.Zone, sizeof m.Zone);
  std::memcpy(m.Net, to.Net, sizeof m.Net);
  std::memcpy(m.Node, to.Node, sizeof m.Node);
  std::memcpy(m.ToNo, to.RemoteNo, sizeof m.ToNo);
  m.ToName.Assign(to.Person.Name.View());
  m.FromName.Assign(from_name);
  int count = 0;
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    // Tested before the store, so a sixth non-empty line cannot land past the end of Lines;
    // skipped empty lines use up no slot.
    if (count == kMaxMessageLines) break;
    m.Lines[count++].Assign(line);
  }
  m.LineCount = static_cast<std::uint8_t>(count);
  return m;
}

FtnAddress AddresseeBoard(const OutgoingMessage& message) {
  return ReadLe16Address(message.Zone, message.Net, message.Node);
}

void QueueOutgoingMessage(const OutgoingMessage& message) {
  // Messages between members are for nobody else on the machine; a group
  // that the door and pairnet share (with a umask of 002) may write it.
  const int fd = CheckedOpen(kOutgoingMailFileName, O_RDWR | O_CREAT, 0660);
  {
    FileLock lock(fd, LockKind::kExclusive, 0, 0);
    // The size is taken under the lock, so two sessions cannot pick the same place. The division
    // drops a partial record: 800 bytes make 2 whole ones, and the new one goes to offset 740.
    const off_t whole = CheckedFileSize(fd) / static_cast<off_t>(kOutgoingMessageSize);
    CheckedWriteWholeAt(fd, &message, sizeof message,
                        whole * static_cast<off_t>(kOutgoingMessageSize));
  }
  CheckedClose(fd);
}
