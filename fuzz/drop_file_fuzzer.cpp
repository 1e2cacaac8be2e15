// The drop file the board writes, in each layout the door reads: after the
// key stream, one byte picks the file's name (and with it the layout), the
// rest is the file.
// Every session is held to the properties of fuzz/session_checks.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunSessionTarget("drop_file", data, size);
  return 0;
}
