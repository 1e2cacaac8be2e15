// A retired member: the sysop took the member out for good. The record
// keeps its number (nobody is renumbered), but its name is a marker that no
// caller's name can equal and its gender is blank, so no lookup finds it
// and no match list shows it; a later caller with the old name registers
// anew.
#pragma once

#include <string_view>

#include "members/person_record.h"

// "(retired member)" padded with spaces to the field's full 40 characters:
// the door keeps at most 25 characters of a caller's name, so no caller
// can have this one, and a profile shows just "(retired member)".
inline constexpr std::string_view kRetiredName = "(retired member)                        ";
static_assert(kRetiredName.size() == 40);

inline bool IsRetired(const PersonRecord& record) { return record.Name.View() == kRetiredName; }

// Empties every field (the personal info, the answers and the bytes left
// behind after the texts), then sets the marker and the blank gender.
inline void RetireRecord(PersonRecord& record) {
  record = PersonRecord{};
  record.Name.Assign(kRetiredName);
  record.Gender = ' ';
}
