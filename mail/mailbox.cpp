#include "mail/mailbox.h"

#include <fcntl.h>

#include <string>

#include "doorkit/checked_file.h"
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/file_lock.h"
#include "doorkit/keyboard_input.h"
#include "doorkit/text_file_display.h"
#include "doorkit/text_file_open.h"
#include "doorkit/text_lines.h"
#include "doorkit/whole_write.h"
#include "members/door_state.h"

namespace {

// What the last display of a mailbox showed.
std::int16_t shown_member_no = 0;
std::string shown_text;

// The whole content of an open mailbox; the caller holds a lock on it.
std::string ReadWhole(int fd) {
  std::string bytes(static_cast<std::size_t>(CheckedFileSize(fd)), '\0');
  CheckedReadExactAt(fd, bytes.data(), bytes.size(), 0);
  return bytes;
}

}  // namespace

std::string MailboxFileName(std::int16_t member_no) {
  return "dlog" + IntToText(member_no) + ".dat";
}

std::vector<std::string> MessageBlock(std::string_view sender,
                                      const std::vector<std::string>& typed_lines) {
  const std::string hyphens(79, '-');
  std::vector<std::string> block = {hyphens, "Message from " + std::string(sender)};
  for (const std::string& line : typed_lines) {
    if (!line.empty()) block.push_back(std::string(10, ' ') + line);
  }
  block.push_back(hyphens);
  return block;
}

void AppendToMailbox(std::int16_t member_no, const std::vector<std::string>& lines) {
  std::string block;
  for (const std::string& line : lines) {
    block.append(line, 0, 80);
    block += "\r\n";
  }
  // A missing file is created, never emptied: another door may create it
  // and append its block at the same moment.
  const int fd = CheckedOpen(MailboxFileName(member_no), O_RDWR | O_CREAT);
  {
    FileLock lock(fd, LockKind::kExclusive, 0, 0);
    const std::string old = ReadWhole(fd);
    CheckedReplaceTail(fd, old, static_cast<off_t>(TextBeforeCtrlZ(old).size()), block);
  }
  CheckedClose(fd);
}

void ClearMailbox(std::int16_t member_no) {
  const int fd = CheckedOpen(MailboxFileName(member_no), O_WRONLY | O_CREAT);
  {
    FileLock lock(fd, LockKind::kExclusive, 0, 0);
    CheckedTruncate(fd, 0);
  }
  CheckedClose(fd);
}

void ShowMailbox(std::int16_t member_no) {
  shown_member_no = member_no;
  shown_text.clear();
  if (DoorSession.Aborted) return;  // nothing reaches the caller
  // Number 0 has no mailbox: it is shown as a missing one.
  const int fd = member_no < 1 ? -1 : TryOpenTextFile(MailboxFileName(member_no), O_RDONLY);
  if (fd < 0) {
    ShowFileNotFound();
    return;
  }
  {
    FileLock lock(fd, LockKind::kShared, 0, 0);
    shown_text = TextBeforeCtrlZ(ReadWhole(fd));
  }
  CheckedClose(fd);
  ShowText(shown_text);
}

void RemoveShownMail(std::int16_t member_no) {
  const int fd = CheckedOpen(MailboxFileName(member_no), O_RDWR | O_CREAT);
  {
    FileLock lock(fd, LockKind::kExclusive, 0, 0);
    const std::string now = ReadWhole(fd);
    const std::string_view seen = member_no == shown_member_no ? shown_text : std::string_view();
    if (now.starts_with(seen)) {
      // What follows the shown text, up to a Ctrl-Z, arrived since.
      const std::string_view rest = TextBeforeCtrlZ(std::string_view(now).substr(seen.size()));
      if (rest.size() < now.size()) CheckedReplaceTail(fd, now, 0, rest);
    }
  }
  CheckedClose(fd);
}

void ShowNewMail() {
  NewLine();
  WriteLine("Messages received since your last visit:");
  NewLine();
  ShowMailbox(CallerRecordNo);
  PausePrompt();
  NewLine();
}
