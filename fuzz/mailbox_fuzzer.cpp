// A mailbox as the input has it: the caller's own (shown at the start and
// again from the menu) and another member's (a message from the caller is
// appended to it), through a session whose keys come from the input too.
// Every session is held to the properties of fuzz/session_checks.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunSessionTarget("mailbox", data, size);
  return 0;
}
