// Words for the sysop, never for the caller: one line on standard error,
// which the board keeps in its log (or shows on its console), while the
// caller's line is standard output.
#pragma once

#include <string_view>

// Writes "<program>: <message>" and a line feed to standard error. A write
// that fails is dropped: nothing else may depend on it.
void TellSysop(std::string_view message);
