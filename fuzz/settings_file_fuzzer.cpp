// "pairloom.ini" as the input has it, on a board in a league of two (the
// other board's members in "league.dat"), through a session whose keys
// come from the input too: the screen's clear, the league's names and
// addresses, and what a bad file does.
// Every session is held to the properties of fuzz/session_checks.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunSessionTarget("settings_file", data, size);
  return 0;
}
