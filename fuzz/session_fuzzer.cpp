// The caller's key stream through a whole session on a small board; the
// stream also moves the clock (fuzz_platform.h).
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const auto files = BoardFiles();
  RunSession(files, {reinterpret_cast<const char*>(data), size});
  return 0;
}
