/*
 * Fetches whole mailboxes through BoardFile and takes them apart in memory. Each function that
 * opens a file takes its lock before it asks for the size, so size and bytes belong together. The
 * lock is declared after the file and is therefore released before the file closes.
 */
#include "admin/mailbox_text.h"

#include "admin/board_file.h"
#include "doorkit/text_lines.h"

std::vector<std::string> MailboxLines(std::string_view bytes) {
  const std::vector<std::string_view> lines = SplitLines(TextBeforeCtrlZ(bytes));
  // Copied into strings, as the views point into the caller's bytes.
  return {lines.begin(), lines.end()};
}

int CountMessages(std::string_view bytes) {
  const std::vector<std::string> lines = MailboxLines(bytes);
  const std::string rule = MessageRule();
  int count = 0;
  // Starts at 1 because each line is judged with the one before it; a sender prefix inside a
  // message's text does not count.
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i - 1] == rule && lines[i].starts_with(kSenderPrefix)) ++count;
  }
  return count;
}

std::optional<std::string> ReadMailbox(long member_no) {
  const std::string name = MailboxFileName(member_no);
  // Opening with kRead throws for a missing file, but a member without a mailbox is no failure
  // here.
  if (!BoardFileExists(name)) return std::nullopt;
  BoardFile file(name, BoardFile::Access::kRead);
  BoardFile::Lock lock(file, LockKind::kShared);
  return file.ReadAt(0, static_cast<std::size_t>(file.Size()));
}

void EmptyMailbox(long member_no) {
  BoardFile file(MailboxFileName(member_no), BoardFile::Access::kOpenOrCreate);
  BoardFile::Lock lock(file, LockKind::kExclusive);
  file.Truncate(0);
}

std::string EmptyMailboxKeepingCopy(long member_no) {
  const std::string name = MailboxFileName(member_no);
  BoardFile file(name, BoardFile::Access::kOpenOrCreate);
  BoardFile::Lock lock(file, LockKind::kExclusive);
  const std::string bytes = file.ReadAt(0, static_cast<std::size_t>(file.Size()));
  // The copy comes before the cut: if it throws, the mailbox still holds its messages.
  const std::string backup = bytes.empty() ? std::string() : KeepBoardBackup(name, bytes);
  file.Truncate(0);
  return backup;
}

void AppendToMailboxWhole(long member_no, const std::vector<std::string>& lines) {
  const std::string block = MailboxBytes(lines);
  BoardFile file(MailboxFileName(member_no), BoardFile::Access::kOpenOrCreate);
  BoardFile::Lock lock(file, LockKind::kExclusive);
  const std::string old = file.ReadAt(0, static_cast<std::size_t>(file.Size()));
  const MailboxAppend plan = PlanAppend(old, block.size());
  file.WriteWholeAt(static_cast<off_t>(plan.Offset), block);
  // The cut comes last, so a failed write throws before anything is cut off.
  if (plan.Cut) file.Truncate(static_cast<off_t>(plan.Length));
}
