// The mailbox file format, the one copy that the door and the sysop's tool
// both write by. A mailbox is a text file per member, "dlog" + record number
// + ".dat", with CR LF line ends, read up to its first Ctrl-Z; it holds the
// message blocks sent since its owner last saw them, oldest first. Pure: no
// file is touched here.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr std::string_view kMailboxPrefix = "dlog";
inline constexpr std::string_view kMailboxSuffix = ".dat";

// "dlog" + the record number in decimal, without leading zeros, + ".dat".
std::string MailboxFileName(long member_no);
// The member number a file name gives when it is a mailbox's name exactly
// as MailboxFileName builds it; none otherwise ("dlog07.dat", "dlog-1.dat").
std::optional<long> MailboxNumber(std::string_view file_name);

// A message block: the rule line (79 hyphens), "Message from " and the
// sender, each typed line after ten spaces, the rule line again.
inline constexpr std::size_t kMessageRuleLength = 79;
inline constexpr std::string_view kSenderPrefix = "Message from ";
inline constexpr std::size_t kMessageIndent = 10;
// Every line is cut to this many characters when it is written.
inline constexpr std::size_t kMailboxLineLength = 80;

std::string MessageRule();
// The lines of one block; empty typed lines are left out. The sender of a
// message from another board of the league is "Name@Board".
std::vector<std::string> MessageBlock(std::string_view sender,
                                      const std::vector<std::string>& typed_lines);
// The bytes of `lines` as a mailbox stores them: each cut to 80 characters
// and ended by CR LF.
std::string MailboxBytes(const std::vector<std::string>& lines);

// Appending `block` to a mailbox that holds `old`: the block goes where the
// text a reader sees ends (the first Ctrl-Z, or the end), and the file is
// cut after the block when it was longer. A writer writes the block first
// and cuts after, so a write that fails can put every byte back.
struct MailboxAppend {
  std::size_t Offset = 0;  // where the block is written
  std::size_t Length = 0;  // the file's length afterwards
  bool Cut = false;        // the file must be cut to Length after the write
};
MailboxAppend PlanAppend(std::string_view old, std::size_t block_size);
