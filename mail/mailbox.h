// Mailboxes: one text file per member, "dlog" + record number + ".dat",
// holding the message blocks sent since the owner's last session ended.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

std::string MailboxFileName(std::int16_t member_no);

// Appends the line (cut to 80 characters) and CR LF, creating the file
// when it is absent.
void AppendToMailbox(std::int16_t member_no, std::string_view line);
// Creates the mailbox empty, or cuts an existing one to length 0.
void ClearMailbox(std::int16_t member_no);
void ShowMailbox(std::int16_t member_no);
// The caller's own mailbox under its heading, then the pause prompt.
void ShowNewMail();
