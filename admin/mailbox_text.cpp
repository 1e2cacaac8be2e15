#include "admin/mailbox_text.h"

#include <charconv>

#include "admin/board_file.h"
#include "doorkit/text_lines.h"

namespace {

const std::string kHyphens(79, '-');
constexpr std::string_view kSenderPrefix = "Message from ";

}  // namespace

std::string MailboxName(long member_no) { return "dlog" + std::to_string(member_no) + ".dat"; }

std::optional<long> MailboxNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "dlog", kSuffix = ".dat";
  if (name.size() <= kPrefix.size() + kSuffix.size() || !name.starts_with(kPrefix) ||
      !name.ends_with(kSuffix)) {
    return std::nullopt;
  }
  const std::string_view digits =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - kSuffix.size());
  long n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (MailboxName(n) != name) return std::nullopt;  // "dlog07.dat", "dlog-1.dat"
  return n;
}

std::vector<std::string> MailboxLines(std::string_view bytes) {
  const std::vector<std::string_view> lines = SplitLines(TextBeforeCtrlZ(bytes));
  return {lines.begin(), lines.end()};
}

int CountMessages(std::string_view bytes) {
  const std::vector<std::string> lines = MailboxLines(bytes);
  int count = 0;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i - 1] == kHyphens && lines[i].starts_with(kSenderPrefix)) ++count;
  }
  return count;
}

std::string MessageBlock(std::string_view sender, const std::vector<std::string>& body) {
  std::string block = kHyphens + "\r\n" + std::string(kSenderPrefix) + std::string(sender) + "\r\n";
  for (const std::string& line : body) {
    if (!line.empty()) block += std::string(10, ' ') + line + "\r\n";
  }
  return block + kHyphens + "\r\n";
}

std::optional<std::string> ReadMailbox(long member_no) {
  const std::string name = MailboxName(member_no);
  if (!BoardFileExists(name)) return std::nullopt;
  BoardFile file(name, BoardFile::Access::kRead);
  BoardFile::Lock lock(file, LockKind::kShared);
  return file.ReadAt(0, static_cast<std::size_t>(file.Size()));
}

void EmptyMailbox(long member_no) {
  BoardFile file(MailboxName(member_no), BoardFile::Access::kOpenOrCreate);
  BoardFile::Lock lock(file, LockKind::kExclusive);
  file.Truncate(0);
}

std::string EmptyMailboxKeepingCopy(long member_no) {
  const std::string name = MailboxName(member_no);
  BoardFile file(name, BoardFile::Access::kOpenOrCreate);
  BoardFile::Lock lock(file, LockKind::kExclusive);
  const std::string bytes = file.ReadAt(0, static_cast<std::size_t>(file.Size()));
  const std::string backup = bytes.empty() ? std::string() : KeepBoardBackup(name, bytes);
  file.Truncate(0);
  return backup;
}

void AppendToMailboxWhole(long member_no, std::string_view block) {
  BoardFile file(MailboxName(member_no), BoardFile::Access::kOpenOrCreate);
  BoardFile::Lock lock(file, LockKind::kExclusive);
  off_t end = file.Size();
  const std::string text = file.ReadAt(0, static_cast<std::size_t>(end));
  const std::size_t ctrl_z = text.find(kCtrlZ);
  if (ctrl_z != std::string::npos) {
    end = static_cast<off_t>(ctrl_z);
    file.Truncate(end);
  }
  file.WriteWholeAt(end, block);
}
