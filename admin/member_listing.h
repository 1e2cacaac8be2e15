// `pairadmin list`: the members as a table for the screen, or every field
// of every record as CSV or JSON, all text converted to UTF-8.
#pragma once

#include <ostream>

enum class ListFormat { kTable, kCsv, kJson };

// `gender` 'F' or 'M' lists only the members the door lists as such (the
// letter upper-cased); 0 lists every member.
void ListMembers(std::ostream& out, char gender, ListFormat format);
