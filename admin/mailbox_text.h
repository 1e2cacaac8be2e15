// The mailboxes as the sysop's tool sees them: "dlog" + number + ".dat",
// text with CR LF line ends, a sequence of message blocks (79 hyphens, the
// sender line, up to five body lines, 79 hyphens); a Ctrl-Z ends the text.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char kCtrlZ = 26;

std::string MailboxName(long member_no);
// The member number a file name gives when it is a mailbox's name exactly
// as the door builds it (no leading zeros); none otherwise.
std::optional<long> MailboxNumber(std::string_view file_name);

// The text lines of a mailbox's bytes, up to its first Ctrl-Z; a line ends
// at CR (an LF right after it belongs to the line end) or at LF.
std::vector<std::string> MailboxLines(std::string_view bytes);
// The message blocks in a mailbox: sender lines right after a hyphen line.
int CountMessages(std::string_view bytes);

// One message block as the door writes it, CR LF after every line; empty
// body lines are left out, as the composer leaves them out.
std::string MessageBlock(std::string_view sender, const std::vector<std::string>& body);

// A mailbox's bytes, read under a shared lock; none when the file is
// absent.
std::optional<std::string> ReadMailbox(long member_no);
// Creates the mailbox empty, or cuts it to length 0, under the exclusive
// lock.
void EmptyMailbox(long member_no);
// EmptyMailbox, with the messages kept in a dated backup copy first; gives
// the copy's name, or "" when the mailbox held nothing.
std::string EmptyMailboxKeepingCopy(long member_no);
// Appends a whole block under the exclusive lock, creating the file when
// absent; the file is cut at its first Ctrl-Z first, so the block is shown.
void AppendToMailboxWhole(long member_no, std::string_view block);
