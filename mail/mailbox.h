// Mailboxes: one text file per member, "dlog" + record number + ".dat",
// holding the message blocks sent since the owner last saw them. Several
// doors may use one mailbox at once: every change is made under an
// exclusive lock on the whole file, every read under a shared one, and no
// lock is held while the caller is waited for. Record number 0 (a caller
// without a record) has no mailbox.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

std::string MailboxFileName(std::int16_t member_no);

// The lines of one message block as a mailbox holds them: 79 hyphens,
// "Message from " and the sender, each typed line after ten spaces (empty
// ones left out), 79 hyphens. The sender of a message from another board
// of the league is "Name@Board".
std::vector<std::string> MessageBlock(std::string_view sender,
                                      const std::vector<std::string>& typed_lines);

// Appends the lines, each cut to 80 characters and ended by CR LF, as one
// piece, creating the file when it is absent. The file is first cut at its
// first Ctrl-Z, which ends a text file for every reader. A write that fails
// part-way leaves the file as it was and ends with the run-time error 101.
void AppendToMailbox(std::int16_t member_no, const std::vector<std::string>& lines);
// Creates the mailbox empty, or cuts an existing one to length 0.
void ClearMailbox(std::int16_t member_no);
// Shows the mailbox and remembers what was shown: its text as it stood
// then, up to a Ctrl-Z.
void ShowMailbox(std::int16_t member_no);
// Removes from the mailbox what its last display showed, keeping the
// blocks appended since; creates the mailbox when it is absent. A mailbox
// that no longer begins with what was shown (emptied or changed by another
// session meanwhile) is left as it is.
void RemoveShownMail(std::int16_t member_no);
// The caller's own mailbox under its heading, then the pause prompt.
void ShowNewMail();
