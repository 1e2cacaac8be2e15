// "query.dat" as the input has it, through a session whose keys come from
// the input too.
// Every session is held to the properties of fuzz/session_checks.h.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunSessionTarget("question_file", data, size);
  return 0;
}
