// "query.dat" as the input has it, through a session whose keys come from
// the input too.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  RunSessionWithFile({"query.dat"}, data, size);
  return 0;
}
