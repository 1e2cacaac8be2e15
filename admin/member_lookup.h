// Finding the member a sysop names on the command line, by record number
// or by name, for `show` and `retire` alike.
#pragma once

#include <string>

#include "admin/member_data.h"

// `which` is a record number, or a name, as stored in code page 437 or in
// UTF-8: the record the door's lookup would find for it (the first with
// exactly that name), else the only one whose name equals it without
// regard to case (of A to Z). A number outside the members, a name nobody
// has, and a name that several members have but for case throw a
// NotFoundError.
long FindMember(const MemberFileImage& image, const std::string& which);
