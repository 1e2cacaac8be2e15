// `pairadmin retire N|NAME`: takes a member out for good without
// renumbering anybody (see members/retired_member.h), and empties the
// mailbox; what it changes is kept in dated backup copies first.
#pragma once

#include <ostream>
#include <string>

// `which` names the member as FindMember (admin/member_lookup.h) takes it.
void RetireMember(std::ostream& out, const std::string& which);
