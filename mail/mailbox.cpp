#include "mail/mailbox.h"

#include <fcntl.h>

#include <string>

#include "doorkit/checked_file.h"
#include "doorkit/console_output.h"
#include "doorkit/door_session.h"
#include "doorkit/file_lock.h"
#include "doorkit/keyboard_input.h"
#include "doorkit/platform.h"
#include "doorkit/text_file_display.h"
#include "doorkit/text_file_open.h"
#include "doorkit/text_file_reader.h"
#include "doorkit/whole_write.h"
#include "mail/mailbox_blocks.h"
#include "members/door_state.h"

namespace {

// What the last display of a mailbox showed: the length of the text that
// reached the caller's line, and its checksum (not a copy: a mailbox may be
// large). Whole message blocks count, and everything once the display
// reached the end.
struct Shown {
  std::int16_t MemberNo = 0;
  off_t Length = 0;
  TextChecksum Checksum;
};
Shown shown;

// True once everything written so far for the caller has reached the line:
// the line output is pushed out, and the line is still there.
bool LineTookOutput() {
  if (DoorSession.Aborted) return false;
  CurrentPlatform().Flush();
  SendToCaller(std::string_view());
  return !DoorSession.Aborted;
}

// The next line of the text as the display reads it: at most 80
// characters of it (the rest is passed over), the line end at CR with an LF
// right after it, a Ctrl-Z as the end of the text. `hyphens` tells whether
// the whole line is 79 hyphens, the first and the last line of a message
// block.
std::string NextLine(MailboxBlocks& in, bool& hyphens) {
  std::string line;
  std::size_t length = 0;
  bool all_hyphens = true;
  for (int c = in.Peek(); c >= 0 && c != TextFileReader::kCtrlZ; c = in.Peek()) {
    in.Advance();
    if (c == '\r') {
      if (in.Peek() == '\n') in.Advance();
      break;
    }
    if (line.size() < 80) line.push_back(static_cast<char>(c));
    ++length;
    all_hyphens = all_hyphens && c == '-';
  }
  hyphens = length == 79 && all_hyphens;
  return line;
}

bool AtEnd(MailboxBlocks& in) {
  const int c = in.Peek();
  return c < 0 || c == TextFileReader::kCtrlZ;
}

}  // namespace

void AppendToMailbox(std::int16_t member_no, const std::vector<std::string>& lines) {
  const std::string block = MailboxBytes(lines);
  // A missing file is created, never emptied: another door may create it
  // and append its block at the same moment.
  const int fd = CheckedOpen(MailboxFileName(member_no), O_RDWR | O_CREAT);
  {
    // The block goes in with one write at the first Ctrl-Z (found block by
    // block), and whatever lay after that is cut off; a cut that fails puts
    // back what the block was written over.
    FileLock lock(fd, LockKind::kExclusive, 0, 0);
    CheckedReplaceTail(fd, FindCtrlZ(fd, 0), block);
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
  shown = {member_no, 0, TextChecksum()};
  if (DoorSession.Aborted) return;  // nothing reaches the caller
  // Number 0 has no mailbox: it is shown as a missing one.
  const int fd = member_no < 1 ? -1 : TryOpenTextFile(MailboxFileName(member_no), O_RDONLY);
  if (fd < 0) {
    ShowFileNotFound();
    return;
  }
  // Shown as it is read, block by block, each block under a shared lock of
  // its own: no lock is held while the caller's line takes the text. A
  // change made meanwhile by another session ends the display there.
  MailboxBlocks in(fd);
  DisplayStopped = false;
  bool in_block = false;
  while (!AtEnd(in) && !DisplayStopped) {
    bool hyphens = false;
    ShowTextLine(NextLine(in, hyphens));
    if (!hyphens) continue;
    in_block = !in_block;
    // A message block counts as shown once its closing line is on the line.
    if (!in_block && !DisplayStopped && LineTookOutput())
      shown = {member_no, in.Offset(), in.Checksum()};
  }
  const bool whole = !DisplayStopped && !in.Changed();
  CheckedClose(fd);
  NewLine();
  if (whole && LineTookOutput()) shown = {member_no, in.Offset(), in.Checksum()};
}

void RemoveShownMail(std::int16_t member_no) {
  const int fd = CheckedOpen(MailboxFileName(member_no), O_RDWR | O_CREAT);
  {
    FileLock lock(fd, LockKind::kExclusive, 0, 0);
    const off_t seen = member_no == shown.MemberNo ? shown.Length : 0;
    // What follows the shown text, up to a Ctrl-Z, arrived since (or was
    // never shown) and moves to the front; a mailbox that no longer begins
    // with the shown text is left as it is.
    if (seen == 0 || BeginsWith(fd, seen, shown.Checksum))
      MoveToFront(fd, seen, FindCtrlZ(fd, seen));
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
