// The mailboxes as the sysop's tool reads and writes them, in the format
// the door writes (mail/mailbox_format.h), through the tool's own file
// layer (admin/board_file.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mail/mailbox_format.h"

// The text lines of a mailbox's bytes, up to its first Ctrl-Z; a line ends
// at CR (an LF right after it belongs to the line end) or at LF.
std::vector<std::string> MailboxLines(std::string_view bytes);
// The message blocks in a mailbox: sender lines right after a hyphen line.
int CountMessages(std::string_view bytes);

// A mailbox's bytes, read under a shared lock; none when the file is
// absent.
std::optional<std::string> ReadMailbox(long member_no);
// Creates the mailbox empty, or cuts it to length 0, under the exclusive
// lock.
void EmptyMailbox(long member_no);
// EmptyMailbox, with the messages kept in a dated backup copy first; gives
// the copy's name, or "" when the mailbox held nothing.
std::string EmptyMailboxKeepingCopy(long member_no);
// Appends the lines of a block (MessageBlock) as the door appends them,
// under the exclusive lock, creating the file when absent: the block goes
// where the shown text ends, at the first Ctrl-Z, and lands whole.
void AppendToMailboxWhole(long member_no, const std::vector<std::string>& lines);
