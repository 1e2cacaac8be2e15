// `pairadmin show`: one member's whole record and mailbox, for reading.
#pragma once

#include <ostream>
#include <string>

// `which` is a record number, or a name, as stored in code page 437 or in
// UTF-8: the record the door's lookup would find for it (the first with
// exactly that name), else the only one whose name equals it without
// regard to case (of A to Z).
void ShowMember(std::ostream& out, const std::string& which);
