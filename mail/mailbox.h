// Mailboxes: one text file per member, "dlog" + record number + ".dat",
// holding the message blocks sent since the owner last saw them (the format
// is mail/mailbox_format.h). Several
// doors may use one mailbox at once: every change is made under an
// exclusive lock on the whole file, every read under a shared one, and no
// lock is held while the caller is waited for. Record number 0 (a caller
// without a record) has no mailbox.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mail/mailbox_format.h"

// Appends the lines, each cut to 80 characters and ended by CR LF, as one
// piece (one write), creating the file when it is absent. The lines go in
// at the file's first Ctrl-Z, which ends a text file for every reader, and
// what lay after it is cut off. A write that fails
// part-way leaves the file as it was and ends with the run-time error 101.
void AppendToMailbox(std::int16_t member_no, const std::vector<std::string>& lines);
// Creates the mailbox empty, or cuts an existing one to length 0.
void ClearMailbox(std::int16_t member_no);
// Shows the mailbox as it reads it, block by block, and remembers what
// reached the caller's line: each message block whose closing line got
// there, and all of the text (up to a Ctrl-Z) once the display reached its
// end. Mail whose display the session did not finish (a hangup, the time
// limit, a stop key) does not count as shown.
void ShowMailbox(std::int16_t member_no);
// Removes from the mailbox what its last display showed, keeping everything
// after it (blocks appended since, blocks never shown); creates the mailbox
// when it is absent. A mailbox that no longer begins with what was shown
// (emptied or changed by another session meanwhile) is left as it is.
void RemoveShownMail(std::int16_t member_no);
// The caller's own mailbox under its heading, then the pause prompt.
void ShowNewMail();
