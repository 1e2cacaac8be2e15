// `pairadmin retire N`: takes a member out for good without renumbering
// anybody (see members/retired_member.h), and empties the mailbox.
#pragma once

#include <ostream>

void RetireMember(std::ostream& out, long member_no);
