/*
 * Builds and recognises mailbox file names, and lays a message out as a mailbox stores it:
 * MessageBlock makes the lines, MailboxBytes cuts and ends them, and PlanAppend works out from a
 * block's size where it goes. Nothing is kept between calls.
 */
#include "mail/mailbox_format.h"

#include <charconv>

#include "doorkit/text_lines.h"

std::string MailboxFileName(long member_no) {
  return std::string(kMailboxPrefix) + std::to_string(member_no) + std::string(kMailboxSuffix);
}

std::optional<long> MailboxNumber(std::string_view name) {
  if (name.size() <= kMailboxPrefix.size() + kMailboxSuffix.size() ||
      !name.starts_with(kMailboxPrefix) || !name.ends_with(kMailboxSuffix)) {
    return std::nullopt;
  }
  const std::string_view digits = name.substr(
      kMailboxPrefix.size(), name.size() - kMailboxPrefix.size() - kMailboxSuffix.size());
  long n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // from_chars accepts leading zeros, so the name is built again from the number: "dlog07.dat"
  // gives 7, which builds "dlog7.dat", and is refused.
  if (MailboxFileName(n) != name) return std::nullopt;
  return n;
}

std::string MessageRule() { return std::string(kMessageRuleLength, '-'); }

std::vector<std::string> MessageBlock(std::string_view sender,
                                      const std::vector<std::string>& typed_lines) {
  std::vector<std::string> block = {MessageRule(), std::string(kSenderPrefix) + std::string(sender)};
  for (const std::string& line : typed_lines) {
    if (!line.empty()) block.push_back(std::string(kMessageIndent, ' ') + line);
  }
  block.push_back(MessageRule());
  return block;
}

std::string MailboxBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    bytes.append(line, 0, kMailboxLineLength);
    bytes += "\r\n";
  }
  return bytes;
}

MailboxAppend PlanAppend(std::string_view old, std::size_t block_size) {
  MailboxAppend plan;
  plan.Offset = TextBeforeCtrlZ(old).size();
  plan.Length = plan.Offset + block_size;
  // With 100 old bytes, a Ctrl-Z at offset 40 and a block of 30, Length is 70 and the 30 bytes
  // left behind it must go.
  plan.Cut = old.size() > plan.Length;
  return plan;
}
