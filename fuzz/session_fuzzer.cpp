// The caller's key stream through a whole session on a small board; the
// stream also moves the clock and arms file faults (fuzz/fuzz_platform.h).
// Every session is held to the properties of fuzz/session_checks.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunSessionTarget("session", data, size);
  return 0;
}
