#include "mail/mailbox.h"

#include <fcntl.h>

#include <string>

#include "doorkit/door_session.h"
#include "doorkit/keyboard_input.h"
#include "doorkit/runtime_error.h"
#include "doorkit/text_file_display.h"
#include "doorkit/text_file_reader.h"
#include "mail/file_exists.h"
#include "members/door_state.h"

std::string MailboxFileName(std::int16_t member_no) {
  return "dlog" + IntToText(member_no) + ".dat";
}

void AppendToMailbox(std::int16_t member_no, std::string_view line) {
  if (line.size() > 80) line = line.substr(0, 80);
  const std::string name = MailboxFileName(member_no);
  CountedString<79> probe;
  probe.Assign(name);
  const int fd = FileExists(probe) ? OpenForAppend(name)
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
