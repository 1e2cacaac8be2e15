// `pairadmin show`: one member's whole record and mailbox, for reading.
#pragma once

#include <ostream>
#include <string>

// `which` names the member as FindMember (admin/member_lookup.h) takes it.
void ShowMember(std::ostream& out, const std::string& which);
