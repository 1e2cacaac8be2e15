#include "mail/mailbox.h"

#include <fcntl.h>
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "doorkit/runtime_error.h"
#include "doorkit/text_file_display.h"
#include "mail/file_exists.h"
#include "members/door_state.h"

std::string MailboxFileName(std::int16_t member_no) { return "dlog" + IntToText(member_no) + ".dat"; }

namespace {

constexpr char kCtrlZ = 26;

// Opens an existing text file for appending. As with every text file the
// door appends to, a Ctrl-Z within the last 128 bytes marks the end of the
// text: the file is cut at the first such byte and the new text follows.
int OpenForAppending(const std::string& name) {
  const int fd = CheckedOpen(name, O_RDWR);
  const off_t size = CheckedFileSize(fd);
  off_t end = size;
  const off_t tail = size < 128 ? size : 128;
  if (tail > 0) {
    char bytes[128];
    CheckedSeek(fd, size - tail);
    CheckedReadExact(fd, bytes, static_cast<std::size_t>(tail));
    for (off_t i = 0; i < tail; ++i) {
      if (bytes[i] == kCtrlZ) {
        end = size - tail + i;
        CheckedTruncate(fd, end);
        break;
      }
    }
  }
  CheckedSeek(fd, end);
  return fd;
}

}  // namespace

void AppendToMailbox(std::int16_t member_no, std::string_view line) {
  if (line.size() > 80) line = line.substr(0, 80);
  const std::string name = MailboxFileName(member_no);
  CountedString<79> probe;
  probe.Assign(name);
  const int fd = FileExists(probe) ? OpenForAppending(name)
                                   : CheckedOpen(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::string bytes(line);
  bytes += "\r\n";
  CheckedWriteAll(fd, bytes.data(), bytes.size());
  CheckedClose(fd);
}

void ClearMailbox(std::int16_t member_no) {
  CheckedClose(CheckedOpen(MailboxFileName(member_no), O_WRONLY | O_CREAT | O_TRUNC, 0644));
}

void ShowMailbox(std::int16_t member_no) { ShowTextFile(MailboxFileName(member_no)); }

void ShowNewMail() {
  NewLine();
  WriteLine("Messages received since your last visit:");
  NewLine();
  ShowMailbox(CallerRecordNo);
  PausePrompt();
  NewLine();
}
